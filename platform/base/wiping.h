// Memory that carried what the user typed (a password's keys on their way
// from the host to the field) is wiped once its content is taken, not
// merely let go: a queue of events whose slots are zeroed as they leave
// it, the wiping of a vector of them, and the locking of a field's room
// out of swap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <string.h>
#include <type_traits>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

namespace platform {

inline void wipe_bytes(void* p, std::size_t n) {
    if (n) explicit_bzero(p, n);
}

// The elements wiped, then let go (the vector keeps its room, now zeros).
template <class T>
void wipe_all(std::vector<T>& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    wipe_bytes(v.data(), v.size() * sizeof(T));
    v.clear();
}

// Keeps memory out of swap where the system allows it (RLIMIT_MEMLOCK);
// false where it does not, which leaves it as it was.  The pages are never
// unlocked: they may hold another field's room too.
inline bool lock_in_memory(const void* p, std::size_t n) {
#ifdef __EMSCRIPTEN__
    (void)p;
    (void)n;
    return false;
#else
    return n && ::mlock(p, n) == 0;
#endif
}

// A first-in first-out queue whose every slot is zeroed as its element
// leaves: taken from the front, erased from the middle, or cleared.  A
// deque never moves its elements as it grows, so no copy is left behind
// in memory given back.
template <class T, class Allocator = std::allocator<T>>
class WipingDeque {
    static_assert(std::is_trivially_copyable_v<T>);
    using Deque = std::deque<T, Allocator>;

public:
    using iterator = typename Deque::iterator;
    using const_iterator = typename Deque::const_iterator;

    WipingDeque() = default;
    explicit WipingDeque(const Allocator& allocator) : q_(allocator) {}
    ~WipingDeque() { clear(); }
    WipingDeque(const WipingDeque&) = delete;
    WipingDeque& operator=(const WipingDeque&) = delete;

    bool empty() const { return q_.empty(); }
    std::size_t size() const { return q_.size(); }
    T& front() { return q_.front(); }
    const T& front() const { return q_.front(); }
    T& back() { return q_.back(); }
    const T& back() const { return q_.back(); }
    iterator begin() { return q_.begin(); }
    iterator end() { return q_.end(); }
    const_iterator begin() const { return q_.begin(); }
    const_iterator end() const { return q_.end(); }

    void push_back(const T& value) { q_.push_back(value); }
    template <class It>
    void append(It first, It last) {
        q_.insert(q_.end(), first, last);
    }
    void pop_front() {
        wipe_bytes(std::addressof(q_.front()), sizeof(T));
        q_.pop_front();
    }
    // One element out, the others in their order: the ones before it move
    // up a slot each (every slot they pass holds a live element), and the
    // front slot, now the erased one's, is wiped.
    void erase(iterator it) {
        std::rotate(q_.begin(), it, std::next(it));
        pop_front();
    }
    template <class Pred>
    void erase_if(Pred pred) {
        iterator gone = std::remove_if(q_.begin(), q_.end(), pred);
        for (iterator i = gone; i != q_.end(); ++i) wipe_bytes(std::addressof(*i), sizeof(T));
        q_.erase(gone, q_.end());
    }
    void clear() {
        for (T& v : q_) wipe_bytes(std::addressof(v), sizeof(T));
        q_.clear();
    }

private:
    Deque q_;
};

}  // namespace platform
