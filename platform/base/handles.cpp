#include "base/handles.h"

#include <algorithm>
#include <cassert>

namespace platform {

WORD HandleTable::allocate(HandleKind kind, void* object) {
    assert(object);
    if (used_ >= 0xFFFF) return 0;
    // Values are never reused while the run lasts unless all others are
    // taken, so that a stale handle does not name a new object.
    while (next_ == 0 || (next_ < entries_.size() && entries_[next_].object)) next_ = static_cast<WORD>(next_ + 1);
    WORD value = next_;
    next_ = static_cast<WORD>(next_ + 1);
    if (value >= entries_.size())
        entries_.resize(std::min<std::size_t>(0x10000, std::max<std::size_t>(value + 1, entries_.size() * 2)));
    entries_[value] = Entry{object, kind};
    ++used_;
    return value;
}

void HandleTable::release(WORD value) {
    if (value >= entries_.size() || !entries_[value].object) return;
    entries_[value] = Entry{};
    --used_;
}

}  // namespace platform
