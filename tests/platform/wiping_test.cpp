// What carried a password's keys leaves no copy of them in memory: the
// queues of events wipe each slot as its element leaves, a password field
// wipes the text it is given in place of its own, and its room is kept out
// of swap.
#include "base/wiping.h"
#include "support/platform_test.h"
#include "support/windows.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// An allocator whose blocks stay readable after they are given back, so
// that a test sees what was left in them.
struct Blocks {
    std::vector<std::vector<char>*> all;
    ~Blocks() {
        for (auto* b : all) delete b;
    }
    bool hold(const char* text) const {
        std::size_t n = std::strlen(text);
        for (const auto* b : all)
            if (std::search(b->begin(), b->end(), text, text + n) != b->end()) return true;
        return false;
    }
};

template <class T>
struct Keeping {
    using value_type = T;
    Blocks* blocks;
    explicit Keeping(Blocks* b) : blocks(b) {}
    template <class U>
    Keeping(const Keeping<U>& other) : blocks(other.blocks) {}
    T* allocate(std::size_t n) {
        auto* b = new std::vector<char>(n * sizeof(T));
        blocks->all.push_back(b);
        return reinterpret_cast<T*>(b->data());
    }
    void deallocate(T*, std::size_t) {}
    template <class U>
    bool operator==(const Keeping<U>& other) const { return blocks == other.blocks; }
};

struct Key {
    char text[8];
};

Key key(const char* text) {
    Key k{};
    std::strncpy(k.text, text, sizeof k.text - 1);
    return k;
}

TEST(Wiping, AQueueLeavesNoCopyOfWhatLeftIt) {
    using Queue = platform::WipingDeque<Key, Keeping<Key>>;
    struct Case {
        const char* how;
        void (*take)(Queue&);
        std::vector<const char*> gone;
        std::vector<const char*> kept;  // in order
    };
    const Case cases[] = {
        {"taken from the front", [](Queue& q) { q.pop_front(); }, {"k0"}, {"k1", "k2", "k3", "k4"}},
        {"erased from the middle", [](Queue& q) { q.erase(q.begin() + 2); }, {"k2"}, {"k0", "k1", "k3", "k4"}},
        {"erased where they match",
         [](Queue& q) { q.erase_if([](const Key& k) { return k.text[1] == '1' || k.text[1] == '3'; }); },
         {"k1", "k3"},
         {"k0", "k2", "k4"}},
        {"cleared", [](Queue& q) { q.clear(); }, {"k0", "k1", "k2", "k3", "k4"}, {}},
    };
    for (const Case& c : cases) {
        Blocks blocks;
        {
            Queue q{Keeping<Key>(&blocks)};
            for (const char* t : {"k0", "k1", "k2", "k3", "k4"}) q.push_back(key(t));
            c.take(q);
            std::vector<std::string> left;
            for (const Key& k : q) left.push_back(k.text);
            EXPECT_EQ(left, std::vector<std::string>(c.kept.begin(), c.kept.end())) << c.how;
            for (const char* t : c.gone) EXPECT_FALSE(blocks.hold(t)) << t << " is still in memory, " << c.how;
            for (const char* t : c.kept) EXPECT_TRUE(blocks.hold(t)) << t << ", " << c.how;
        }
        for (const char* t : {"k0", "k1", "k2", "k3", "k4"})
            EXPECT_FALSE(blocks.hold(t)) << t << " is still in memory once the queue is gone, " << c.how;
    }
    // Taken one by one, many, across the deque's blocks.
    Blocks blocks;
    Queue q{Keeping<Key>(&blocks)};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) q.push_back(key(("s" + std::to_string(i)).c_str()));
        while (!q.empty()) q.pop_front();
    }
    EXPECT_FALSE(blocks.hold("s1"));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long locked_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class PasswordField : public PlatformTest {};

TEST_F(PasswordField, TextGivenInPlaceOfTheTypedIsAllThatIsLeftOfIt) {
    Start();
    register_recorder();
    HWND parent = make_window(0, WS_POPUP, 0, 0, 200, 100);
    long before = locked_kb();
    HWND field = CreateWindow("edit", "", WS_CHILD | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0, 150, 12, parent, (HMENU)1,
                              NULL, NULL);
    ASSERT_TRUE(field);
    // AddressSanitizer makes mlock a call that does nothing.
    rlimit limit{};
    if (!kSanitized && ::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 64 * 1024 && before >= 0) {
        EXPECT_GT(locked_kb(), before) << "the field's room is not locked in memory";
    }
    for (char c : std::string("q7Zx")) SendMessage(field, WM_CHAR, static_cast<BYTE>(c), 1);
    platform::user::Window* w = session->windows.get(field);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->text, "q7Zx");
    const char* room = w->text.data();
    std::size_t size = w->text.capacity();
    SetWindowText(field, "");
    ASSERT_EQ(w->text.data(), room) << "the text moved";
    std::string left(room, size);
    EXPECT_EQ(left.find('q'), std::string::npos);
    EXPECT_EQ(left.find("7Zx"), std::string::npos);
}

}  // namespace
