// The profile file's text: what a read finds, and what a write changes.
#include "profile/inifile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::profile::find_value;
using platform::profile::key_names;
using platform::profile::read_number;
using platform::profile::remove_section;
using platform::profile::set_value;

namespace {

struct FindRow {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniFind, RowsOfFilesAndKeys) {
    const FindRow rows[] = {
        {"[A]\nk=1\n", "A", "k", "1"},
        {"[a]\nK=1\n", "A", "k", "1"},                              // names without regard to case
        {"  [ A ]  \n  k  =  1  \n", "A", "k", "1"},                // blanks around names and value
        {"[A]\r\nk=1\r\n", "A", "k", "1"},                          // CR LF
        {"[A]\nk=1", "A", "k", "1"},                                // no final line feed
        {"[A]\nk=\"=x[]\"\n", "A", "k", "\"=x[]\""},                // quotes and brackets stay
        {"[A]\nk=;v;\n", "A", "k", ";v;"},                          // a value may begin with ';'
        {"[A]\nk=\n", "A", "k", ""},                                // empty value
        {"[A]\n;k=1\n", "A", "k", std::nullopt},                    // a comment
        {"[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},                    // the key of its own section
        {"[A]\nj=1\n[B]\nk=2\n", "A", "k", std::nullopt},           // not another section's
        {"[A]\nk=1\n[A]\nk=2\n", "A", "k", "1"},                    // the first section of a name
        {"k=1\n[A]\n", "A", "k", std::nullopt},                     // keys before any section
        {"[ScreenSaver.ZEMBRAST]\nPause at bottom=0\n", "screensaver.zembrast", "pause AT bottom", "0"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const FindRow& r = rows[i];
        EXPECT_EQ(find_value(r.text, r.section, r.key), r.expected) << "row " << i << ": " << r.text;
    }
}

TEST(IniFind, BinaryBytesAndNulBytesAreReadWithoutHarm) {
    const char bytes[] = "[A]\n\x01\xfe\x00\x00junk\nk=1\n\x00\x00";
    std::string text(bytes, sizeof bytes - 1);
    EXPECT_EQ(find_value(text, "A", "k"), "1");
    std::string long_line = "[A]\n" + std::string(1 << 20, 'x') + "\nk=2\n";
    EXPECT_EQ(find_value(long_line, "A", "k"), "2");
}

struct SetRow {
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniSet, AWriteChangesOnlyItsOwnLine) {
    const SetRow rows[] = {
        {"", "A", "k", "1", "[A]\nk=1\n"},
        {"[A]\nk=1\n", "A", "k", "2", "[A]\nk=2\n"},
        {"[A]\r\nk = 1\r\n", "a", "K", "2", "[A]\r\nk = 2\r\n"},               // its spelling and ending stay
        {"; top\n[A]\nj=1\n\n[B]\nx=y\n", "A", "k", "2", "; top\n[A]\nj=1\nk=2\n\n[B]\nx=y\n"},
        {"[A]\nj=1", "A", "k", "2", "[A]\nj=1\nk=2\n"},                        // the last line gets its end
        {"[A]\nj=1\n", "B", "k", "2", "[A]\nj=1\n\n[B]\nk=2\n"},              // a new section at the end
        {"[A]\r\nj=1\r\n", "B", "k", "2", "[A]\r\nj=1\r\n\r\n[B]\r\nk=2\r\n"},  // in the file's own endings
        {"[A]\nk=1\nj=2\n", "A", "k", "", "[A]\nk=\nj=2\n"},                   // an empty value stays a key
        {"[A\t\r", "A", "k", "1", "[A\t\r\nk=1\r\n"},                          // a last CR gets its LF
        {"[A]\nk=1\n", "A", "k", " 2", "[A]\nk=\" 2\"\n"},                      // blanks of its own: quoted
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SetRow& r = rows[i];
        EXPECT_EQ(set_value(r.before, r.section, r.key, std::string_view(r.value)), r.after) << "row " << i;
    }
}

// Whatever the file looked like, a write then a read gives what was written,
// and the same write again changes nothing.
TEST(IniSet, AValueReadsBackAsWrittenAndWritingItAgainChangesNothing) {
    const char* files[] = {"", "[A]\nk=1\n", "[A\t\r", "[A]\r\nj=1", "[A]\nk = \" q \" \n", "x\r"};
    const char* values[] = {"v", "", "  lead", "trail  ", " both ", "\"q\"", "\" q\"", "\"\"", "\"", "\"\"q\"\"",
                            "\ta", "=[;]", "\" \"a\" \""};
    for (const char* file : files)
        for (const char* v : values) {
            std::string once = set_value(file, "A", "k", std::string_view(v));
            EXPECT_EQ(find_value(once, "A", "k"), v) << "file \"" << file << "\", value \"" << v << "\": " << once;
            EXPECT_EQ(set_value(once, "A", "k", std::string_view(v)), once) << "file \"" << file << "\", value \"" << v << "\"";
        }
}

TEST(IniFind, QuotesAreTakenOffOnlyAroundAValueThatNeedsThem) {
    EXPECT_EQ(find_value("[A]\nk=\"AB\"\n", "A", "k"), "\"AB\"");     // a stored password may look so
    EXPECT_EQ(find_value("[A]\nk=\"\"\n", "A", "k"), "\"\"");
    EXPECT_EQ(find_value("[A]\nk=\" AB\"\n", "A", "k"), " AB");
    EXPECT_EQ(find_value("[A]\nk=\"\"AB\"\"\n", "A", "k"), "\"AB\"");
}

TEST(IniNames, TheKeysOfASectionAndTheSectionRemoved) {
    std::string text = "; c\n[A]\nk=1\n;x=2\n Two = 2\nnot a key\n\n[B]\nb=3\n";
    EXPECT_EQ(key_names(text, "a"), std::string("k\0Two\0", 6));
    EXPECT_EQ(key_names("[A]\n", "A"), "");
    EXPECT_EQ(key_names(text, "C"), std::nullopt);
    EXPECT_EQ(remove_section(text, "A"), "; c\n[B]\nb=3\n");
    EXPECT_EQ(remove_section(text, "b"), "; c\n[A]\nk=1\n;x=2\n Two = 2\nnot a key\n\n");
    EXPECT_EQ(remove_section(text, "C"), text);
}

TEST(IniSet, EveryOtherByteOfABrokenFileStays) {
    std::string junk("\x01\xff\x00 not an ini \x00\r\r\n", 19);
    std::string before = junk + "[A]\nk=old\n" + junk + std::string(100000, 'z');
    std::string after = set_value(before, "A", "k", std::string_view("new"));
    EXPECT_EQ(after, junk + "[A]\nk=new\n" + junk + std::string(100000, 'z'));
}

TEST(IniSet, RemovingAKeyTakesItsLine) {
    EXPECT_EQ(set_value("[A]\nk=1\nj=2\n", "A", "k", std::nullopt), "[A]\nj=2\n");
    EXPECT_EQ(set_value("[A]\nj=2\n", "A", "k", std::nullopt), "[A]\nj=2\n");
}

TEST(IniNumber, LeadingDigitsModulo65536) {
    const std::pair<const char*, unsigned> rows[] = {
        {"0", 0},     {"50", 50},       {"65426", 65426}, {"65535", 65535}, {"65536", 0},
        {"70000", 4464}, {"12abc", 12}, {"abc", 0},       {"-5", 0},        {"", 0},
        {" 7 ", 7},   {"0x10", 0},      {"99999999999999999999", 65535},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(read_number(text), expected) << "\"" << text << "\"";
}

}  // namespace
