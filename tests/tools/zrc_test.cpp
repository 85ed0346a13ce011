// The resource compiler: a malformed line fails the build with its file
// and line; a good module comes out whole.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::read_file;
using testsupport::run_process;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Valid on its own, so a row that pairs it with a bad resource script has one faulty file only.
// The good script below serves the bad definition files in the same way.
const char* kGoodDef =
    "NAME T\nDESCRIPTION 'SCRNSAVE :T'\nEXETYPE WINDOWS 3.1\nHEAPSIZE 10\nSTACKSIZE 20\nEXPORTS\n    Proc @1\n";
const char* kGoodRc = "STRINGTABLE\nBEGIN\n 1, \"a\"\nEND\n";

// Writes both inputs under fixed names and compiles them to out.cpp in the same directory. The
// rows count on those names: some give m.def as a bitmap, icon or sound, a file that exists but
// has the wrong content.
testsupport::ProcessResult zrc(const TempDir& dir, const std::string& rc, const std::string& def) {
    write_file(dir / "m.rc", rc);
    write_file(dir / "m.def", def);
    return run_process({ZRC_BINARY, "--rc", (dir / "m.rc").string(), "--def", (dir / "m.def").string(), "-o",
                        (dir / "out.cpp").string()},
                       {});
}

TEST(Zrc, MalformedLinesAreReportedWithFileAndLine) {
    // The first two fields are the contents of m.rc and m.def; the file is the one the report must
    // name, relative to the temporary directory. Lines count from 1, and 0 stands for a file that
    // could not be read at all.
    struct Row {
        std::string rc, def;
        std::string file;
        int line;
        std::string message;
    } rows[] = {
        {"STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", kGoodDef, "m.rc", 4, "string 1 is defined twice"},
        {"STRINGTABLE\nBEGIN\n 1, \"unterminated\nEND\n", kGoodDef, "m.rc", 3, "string without its closing quote"},
        {"STRINGTABLE\nBEGIN\n NOTDEFINED, \"a\"\nEND\n", kGoodDef, "m.rc", 3, "a string id: \"NOTDEFINED\" is not defined"},
        {"STRINGTABLE\nBEGIN\n 70000, \"a\"\nEND\n", kGoodDef, "m.rc", 3, "a string id out of range 0-65535"},
        {"\n\napp MENU\n", kGoodDef, "m.rc", 3, "MENU resources are not supported"},
        {"pic BITMAP \"none.bmp\"\n", kGoodDef, "m.rc", 1, "cannot read " + std::string("DIR/none.bmp")},
        {"pic BITMAP \"m.def\"\n", kGoodDef, "m.rc", 1, "m.def is not a bitmap file"},
        {"1 ICON \"m.def\"\n", kGoodDef, "m.rc", 1, "m.def is not an icon file"},
        {"a WAVE \"m.def\"\nA wave \"m.def\"\n", kGoodDef, "m.rc", 2, "WAVE resource A is defined twice"},
        {"#pragma once\n", kGoodDef, "m.rc", 1, "unknown directive #pragma"},
        {"#include \"missing.h\"\n", kGoodDef, "missing.h", 0, "cannot read this file"},
        {kGoodRc, "NAME T\nEXPORTS\n    Proc\n", "m.def", 3, "export Proc has no ordinal"},
        {kGoodRc, "NAME T\nEXPORTS\n    A @1\n    B @1\n", "m.def", 4, "ordinal 1 is used twice"},
        {kGoodRc, "NAME T\nHEAPSIZE lots\n", "m.def", 2, "HEAPSIZE takes a number from 0 to 65535"},
        {kGoodRc, "NAME T\nSEGMENTS\n", "m.def", 2, "unknown statement SEGMENTS"},
        // Hostile inputs: none may take the stack, abort or pass unnoticed.
        {"#define A A\nSTRINGTABLE\nBEGIN\n A, \"a\"\nEND\n", kGoodDef, "m.rc", 4, "A is defined in terms of itself"},
        {"#define A B\n#define B A\n\nA\n", kGoodDef, "m.rc", 4, "A is defined in terms of itself"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE " + std::string(20000, '(') + "1" + std::string(20000, ')') + "\nBEGIN\nEND\n",
         kGoodDef, "m.rc", 2, "an expression nested more than 100 deep"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE " + std::string(300000, '-') + "1\nBEGIN\nEND\n", kGoodDef, "m.rc", 2,
         "an expression nested more than 100 deep"},
        {"pic BITMAP \"sub\"\n", kGoodDef, "m.rc", 1, "cannot read DIR/sub: not a file"},
        {"STRINGTABLE\nBEGIN\n/* never closed\n 1, \"a\"\nEND\n", kGoodDef, "m.rc", 3, "a /* comment without its */"},
        {kGoodRc, "NAME T\nEXETYPE WINDOWS 3.-5\n", "m.def", 2, "malformed Windows version 3.-5"},
        {kGoodRc, "NAME T\nEXETYPE WINDOWS 3.1 extra\n", "m.def", 2, "malformed Windows version 3.1"},
    };
    // Each row gets a fresh directory, so the check for a missing out.cpp cannot be misled by
    // another row.
    for (const Row& r : rows) {
        TempDir dir;
        // Gives the row that names "sub" as its bitmap something that exists but is no regular
        // file.
        std::filesystem::create_directory(dir / "sub");
        auto result = zrc(dir, r.rc, r.def);
        std::string message = r.message;
        // The directory is known only at run time, so a row writes DIR/ and these four characters
        // are replaced here.
        if (auto at = message.find("DIR/"); at != std::string::npos) message.replace(at, 4, dir.path().string() + "/");
        EXPECT_EQ(result.status, 1) << message;
        // Both sides are cut to 400 characters, which keeps a failure readable when the output is
        // huge. Shorter reports are compared whole, down to the newline, so a second message would
        // fail the test.
        EXPECT_EQ(result.err.substr(0, 400), ((dir / r.file).string() + ":" + std::to_string(r.line) + ": " + message + "\n").substr(0, 400));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp"));
    }
}

// A dialog of controls: the last count taken and the first refused.
std::string dialog_of(int controls) {
    std::string rc = "1 DIALOG 0, 0, 100, 100\nBEGIN\n";
    // One control a line, after two lines of heading: the control with id i stands on line i + 3.
    for (int i = 0; i < controls; ++i) rc += "  LTEXT \"a\", " + std::to_string(i) + ", 0, 0, 10, 10\n";
    return rc + "END\n";
}

TEST(Zrc, ADialogTakes255ControlsAndNoMore) {
    TempDir dir;
    auto taken = zrc(dir, dialog_of(255), kGoodDef);
    EXPECT_EQ(taken.status, 0) << taken.err;
    // A second directory is needed because the first run leaves its out.cpp behind, and the last
    // check wants none.
    TempDir other;
    auto refused = zrc(other, dialog_of(256), kGoodDef);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, (other / "m.rc").string() + ":258: a dialog holds at most 255 controls\n");
    EXPECT_FALSE(std::filesystem::exists(other / "out.cpp"));
}

TEST(Zrc, AGoodModuleComesOutWhole) {
    TempDir dir;
    // The include guard, and a comment after the macro's value, must not end up in the string's
    // id.
    write_file(dir / "ids.h", "#ifndef IDS\n#define IDS\n#define idsHello 7 /* a comment */\n#endif\n");
    auto result = zrc(dir, "#include \"ids.h\"\n// a comment\nSTRINGTABLE PRELOAD\n{\n idsHello \"Tab\\tLF\\nQuote\"\"\\101\"\n}\n",
                      kGoodDef);
    // Stops the test here on failure, since the checks below read the file that a successful run
    // writes.
    ASSERT_EQ(result.status, 0) << result.err;
    std::string out = read_file(dir / "out.cpp");
    // The id comes from the included header. Tab and line feed come out as the octal escapes 011
    // and 012, the doubled quote as one escaped quote, and octal 101 as the letter A.
    EXPECT_NE(out.find("{7, \"Tab\\011LF\\012Quote\\\"A\"}"), std::string::npos) << out;
    // The exported name is in capitals while the procedure keeps its own case.
    EXPECT_NE(out.find("{1, \"PROC\", (FARPROC)Proc}"), std::string::npos) << out;
    // Version 3.1 is stored as major 3 and minor 10, and 3 * 256 + 10 = 778. The 10 and 20 after
    // it are the heap and stack sizes.
    EXPECT_NE(out.find("\"T\",\n    \"SCRNSAVE :T\",\n    778, 10, 20,"), std::string::npos) << out;
}

}  // namespace
