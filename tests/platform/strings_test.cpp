// The platform's text routines: one upper-case mapping of the ANSI set,
// comparisons without regard to case, wsprintf's 16-bit arguments.
#include "support/platform_test.h"

#include <cstring>
#include <functional>

namespace {

// These tests call the text routines directly, with no session started, and compare bytes, signs
// and lengths. Characters above 0x7F are written as escapes, so the results do not depend on the
// encoding of the source.
TEST(Strings, AnsiUpperMapsTheWholeAnsiSetOneWay) {
    // Most accented letters drop by 0x20, as 0xE9 to 0xC9, but 0xFF goes to 0x9F and 0x9A to 0x8A.
    // The division sign 0xF7 lies among the letters and must stay, as must 0xDF and 0xB5, which
    // have no capital in the set.
    char text[] = "abc xyz \xE9\xE0\xFE\xF7\xFF\x9A\xDF\xB5 123";
    AnsiUpper(text);
    EXPECT_STREQ(text, "ABC XYZ \xC9\xC0\xDE\xF7\x9F\x8A\xDF\xB5 123");
}

TEST(Strings, LstrcmpiIgnoresCaseAcrossTheSet) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    const Row rows[] = {
        {"ScreenSaver", "SCREENSAVER", 0}, {"\xE9t\xE9", "\xC9T\xC9", 0}, {"a", "b", -1},
        {"b", "A", 1},                     {"", "", 0},                 {"abc", "ab", 1},
    };
    for (const Row& r : rows) {
        int got = lstrcmpi(r.a, r.b);
        // Only the sign of the result is compared, so its size may be anything.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " / " << r.b;
    }
    EXPECT_EQ(lstrlen("Quorvane"), 8);
}

TEST(Strings, WsprintfReadsSixteenBitArgumentsUnlessTold) {
    struct Row {
        const char* expected;
        std::function<INT(char*)> format;
    };
    // Without the l a number is cut to 16 bits: -110 becomes 65536 - 110 = 65426 under %u, and
    // 65426 becomes -110 again under %d.
    const Row rows[] = {
        {"65426", [](char* b) { return wsprintf(b, "%u", (INT)-110); }},
        {"-110", [](char* b) { return wsprintf(b, "%d", (UINT)65426); }},
        {"65535", [](char* b) { return wsprintf(b, "%u", (INT)-1); }},
        {"0", [](char* b) { return wsprintf(b, "%u", 0); }},
        {"-70000", [](char* b) { return wsprintf(b, "%ld", (LONG)-70000); }},
        {"ff|00FF|  ab|ab  ", [](char* b) { return wsprintf(b, "%x|%04X|%4s|%-4s", 255, 255, "ab", "ab"); }},
        {"100%", [](char* b) { return wsprintf(b, "%d%%", 100); }},
    };
    for (const Row& r : rows) {
        char buf[64];
        INT n = r.format(buf);
        EXPECT_STREQ(buf, r.expected);
        EXPECT_EQ(n, static_cast<INT>(std::strlen(r.expected)));
    }
    std::string big(3000, 'x');
    std::vector<char> out(4096);
    // Output stops at 1023 characters however long the argument; the buffer is larger, so its size
    // is not what cuts it.
    EXPECT_EQ(wsprintf(out.data(), "%s", big.c_str()), 1023);
}

}  // namespace
