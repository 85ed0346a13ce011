// The run's settings and their errors: one line on stderr, exit status 2;
// the script's end; snapshots; a second instance; no display; the route of
// an event in the trace.
#include "support/scenario.h"
#include "support/trace_file.h"

#include <gtest/gtest.h>

#include <thread>

using testsupport::read_file;
using testsupport::ReadsInOrder;
using testsupport::Scenario;

namespace {

// The tests start the real program through a Scenario, which holds the environment, a temporary
// folder and the recorded trace, and judge it only from outside by exit status, stderr and the
// files it leaves. Environment entries have to be set before run() is called, since the program
// sees them at its start. The statuses tell the endings apart: 0 for a saver that ended normally,
// 1 for a closed settings dialog, 2 for an error, 3 for a script that ran out. Lines are counted
// by their newlines, so a message without a final newline counts as none.
int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(RunSettings, BadSettingsAreOneLineAndStatusTwo) {
    struct Row {
        const char* variable;
        const char* value;
        const char* message;
    } rows[] = {
        {"ZEMBRAST_SCREEN", "640", "zembrast: ZEMBRAST_SCREEN is \"640\"; it takes a size such as 640x480\n"},
        {"ZEMBRAST_SCREEN", "0x480", "zembrast: ZEMBRAST_SCREEN is \"0x480\"; it takes a size such as 640x480\n"},
        {"ZEMBRAST_SCREEN", "640x480x", "zembrast: ZEMBRAST_SCREEN is \"640x480x\"; it takes a size such as 640x480\n"},
        {"ZEMBRAST_BACKEND", "vga", "zembrast: ZEMBRAST_BACKEND is \"vga\"; it takes wayland, x11 or headless\n"},
        {"ZEMBRAST_DETACH", "yes", "zembrast: ZEMBRAST_DETACH is \"yes\"; it takes 0 or 1\n"},
        {"ZEMBRAST_SCRIPT", "/nonexistent/script.txt", "zembrast: cannot read the script /nonexistent/script.txt\n"},
        {"ZEMBRAST_TRACE", "/nonexistent/trace.txt", "zembrast: cannot write the trace file /nonexistent/trace.txt\n"},
        {"ZEMBRAST_TRACE_LEVEL", "all", "zembrast: ZEMBRAST_TRACE_LEVEL is \"all\"; it takes calls or route\n"},
        {"ZEMBRAST_WINDIR", "windows", "zembrast: ZEMBRAST_WINDIR is \"windows\"; it takes an absolute path\n"},
    };
    for (const Row& r : rows) {
        Scenario s;
        s.env[r.variable] = r.value;
        auto result = s.run({"/s"}, "at 10 key A\n");
        EXPECT_EQ(result.status, 2) << r.variable << "=" << r.value;
        EXPECT_EQ(result.err, r.message);
    }
    // A level with no file to write the trace to would trace nothing, unseen.
    Scenario s;
    s.env["ZEMBRAST_TRACE"] = "";
    s.env["ZEMBRAST_TRACE_LEVEL"] = "route";
    auto result = s.run({"/s"}, "at 10 key A\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zembrast: ZEMBRAST_TRACE_LEVEL is set without ZEMBRAST_TRACE, the file the trace goes to\n");
}

// A relative XDG_CONFIG_HOME or HOME names no folder: the run started in
// another folder uses the file of the next one that is absolute, and makes
// nothing where it was started.
TEST(RunSettings, ARelativeConfigFolderIsPassedOver) {
    struct Row {
        const char* xdg;   // XDG_CONFIG_HOME, or "" for none
        const char* home;  // HOME: "ABS" for the scenario's own, absolute
        const char* file;  // the control.ini written, below the scenario's folder; "" for none
        const char* err;
    } rows[] = {
        {"config", "ABS", "home/.config/zembrast/control.ini", ""},
        {"./config", "ABS", "home/.config/zembrast/control.ini", ""},
        {"ABS", "home", "home/zembrast/control.ini", ""},
        {"", "home", "", "zembrast: no Windows directory: set ZEMBRAST_WINDIR or HOME to an absolute path\n"},
    };
    for (const Row& row : rows) {
        Scenario s;
        std::filesystem::create_directories(s.path("started_here"));
        auto value = [&](const char* v, const char* abs) {
            return std::string(v) == "ABS" ? s.path(abs).string() : std::string(v);
        };
        s.env["ZEMBRAST_WINDIR"] = "";
        s.env["XDG_CONFIG_HOME"] = value(row.xdg, "home");
        s.env["HOME"] = value(row.home, "home");
        testsupport::write_file(s.path("script.txt"), "at 100 key Enter\n");
        testsupport::ProcessOptions o;
        o.env = s.env;
        auto r = testsupport::run_process({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" /c", testsupport::zembrast_binary(),
                                           s.path("started_here").string()},
                                          o);
        EXPECT_EQ(r.status, *row.file ? 1 : 2) << row.xdg << " " << row.home << ": " << r.err;
        EXPECT_EQ(r.err, row.err) << row.xdg << " " << row.home;
        if (*row.file) {
            EXPECT_TRUE(std::filesystem::exists(s.path(row.file))) << row.xdg << " " << row.home;
        }
        EXPECT_TRUE(std::filesystem::is_empty(s.path("started_here"))) << row.xdg << " " << row.home;
    }
}

TEST(RunSettings, AScriptThatIsADirectoryCannotBeRead) {
    Scenario s;
    // The path exists and a directory can be opened for reading on Linux, so the failure comes
    // only when it is read, unlike the missing path in the table above.
    s.env["ZEMBRAST_SCRIPT"] = s.tmp.path().string();
    auto result = s.run({"/s"}, "");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
}

TEST(RunSettings, ABadScriptLineIsRefusedBeforeTheRunWithItsNumber) {
    Scenario s;
    auto result = s.run({"/s"}, "at 10 move 1 1\nat 20 wiggle\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zembrast: " + s.path("script.txt").string() + ":2: unknown event \"wiggle\"\n");
    // The first script line is valid, so an empty trace shows that the script is checked whole
    // before its first event is played.
    EXPECT_EQ(read_file(s.path("trace.txt")), "") << "the run started";
}

TEST(RunSettings, AScriptUsedUpWhileTheModuleRunsEndsTheRunWithThree) {
    Scenario s;
    auto result = s.run({"/s"}, "# nothing happens\n");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "script ended\n");
}

TEST(RunSettings, ASnapshotIsAPngOfTheScreen) {
    Scenario s;
    s.env["ZEMBRAST_SCREEN"] = "320x200";
    std::string png = s.path("shot.png").string();
    auto result = s.run({"/s"}, "at 100 snapshot " + png + "\nat 200 key A\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string bytes = read_file(png);
    // The height field takes up bytes 20 to 23, so the reads below stay inside the string.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // PNG stores its numbers with the high byte first. The casts matter where char is signed: the
    // height 200 is the byte 0xC8, which would otherwise be widened to -56.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    // The width follows the 8 byte signature and the first chunk's 4 byte length and 4 byte type,
    // 16 bytes in all; the height comes 4 bytes later.
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 200);
}

TEST(RunSettings, ASnapshotThatCannotBeWrittenStopsTheRun) {
    Scenario s;
    // The key at 200 would end the run with 0, so status 2 shows that the failed snapshot ended it
    // first.
    auto result = s.run({"/s"}, "at 100 snapshot /nonexistent/dir/shot.png\nat 200 key A\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zembrast: cannot write the snapshot /nonexistent/dir/shot.png\n");
}

TEST(RunSettings, WithoutADisplayTheX11BackendSaysSoInOneLine) {
    // None named, and one named that is not there.
    for (const char* display : {"", ":4711"}) {
        Scenario s;
        s.env["ZEMBRAST_BACKEND"] = "x11";
        s.env["DISPLAY"] = display;
        s.env["WAYLAND_DISPLAY"] = "";
        auto result = s.run({"/s"}, "");
        EXPECT_EQ(result.status, 2) << display;
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("ZEMBRAST_BACKEND=headless"), std::string::npos) << result.err;
    }
    // Whatever was typed, the line without a display names the switches; a
    // Wayland display that is not there is named.
    struct Case {
        const char* wayland;
        const char* says;
    };
    for (const Case& c : {Case{"", "(/s) or its settings (/c)"}, Case{"nowhere-0", "Wayland compositor nowhere-0"}}) {
        Scenario s;
        s.env["ZEMBRAST_BACKEND"] = "";
        s.env["DISPLAY"] = "";
        s.env["WAYLAND_DISPLAY"] = c.wayland;
        auto result = s.run({"--help"}, "");
        EXPECT_EQ(result.status, 2) << c.wayland;
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// What the Wayland library says of a connection it cannot make (here: no
// runtime directory to find a relative socket in) is why; it stays part of
// the one line.
TEST(RunSettings, AWaylandConnectionNotMadeSaysTheLibrarysReasonInOneLine) {
    Scenario s;
    s.env["ZEMBRAST_BACKEND"] = "wayland";
    s.env["DISPLAY"] = "";
    s.env["WAYLAND_DISPLAY"] = "wayland-0";
    s.env["XDG_RUNTIME_DIR"] = "";
    auto result = s.run({"/s"}, "");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("cannot connect to the Wayland compositor wayland-0"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("XDG_RUNTIME_DIR"), std::string::npos) << result.err;
}

TEST(RunSettings, WithoutZembrastWindirTheWindowsDirectoryIsTheUsersConfigurationsOwn) {
    struct Row {
        const char* xdg_config_home;  // relative to the scenario, or none
        const char* home;
        const char* file;
    } rows[] = {
        {"cfg", "home", "cfg/zembrast/control.ini"},
        {nullptr, "home", "home/.config/zembrast/control.ini"},
    };
    for (const Row& r : rows) {
        Scenario s;
        s.env["ZEMBRAST_WINDIR"] = "";
        // The null row must not reach path(). HOME is set in both rows, so the first also shows
        // that XDG_CONFIG_HOME goes before it.
        s.env["XDG_CONFIG_HOME"] = r.xdg_config_home ? s.path(r.xdg_config_home).string() : "";
        s.env["HOME"] = s.path(r.home).string();
        auto result = s.run({"/c"}, "at 100 key Enter\n");  // OK writes the settings
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_TRUE(std::filesystem::exists(s.path(r.file))) << r.file;
    }
}

TEST(RunSettings, TheTraceTellsTheTimeOfEachCallOnTheRunsClock) {
    Scenario s;
    auto result = s.run({"/s"}, "at 1000 key A\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // The timer from the start, the first bounce at tick 16 of 50 ms, the end
    // at the key.
    std::vector<std::string> lines;
    // Only the time and the name are kept, so a change in a call's arguments does not break the
    // test.
    for (const std::string& l : s.trace())
        for (const char* f : {" SetTimer", " sndPlaySound", " PostQuitMessage"})
            if (l.find(f) != std::string::npos) lines.push_back(l.substr(0, l.find(' ')) + f);
    // 16 ticks of 50 ms give 800. Two calls share the time 1000, and the list also fixes their
    // order: the sound call comes before the quit.
    EXPECT_EQ(lines, (std::vector<std::string>{"0 SetTimer", "800 sndPlaySound", "1000 sndPlaySound",
                                               "1000 PostQuitMessage"}));
}

TEST(SecondInstance, ASecondSaverReturnsZeroAndTheSettingsStillOpen) {
    Scenario s;
    std::string said;
    auto first = testsupport::hold_instance(s.env["ZEMBRAST_WINDIR"], s.tmp / "zembrast", said);
    // Unless the holder really is the first instance, the runs below would prove nothing about a
    // second one.
    ASSERT_EQ(said, "first");

    auto saver = s.run({"/s"}, "at 10 key A\n");
    EXPECT_EQ(saver.status, 0) << saver.err;
    // Status 0 is also what a normal run returns; that no window class was registered is what
    // shows the saver never started.
    EXPECT_TRUE(s.calls("RegisterClass").empty());
    EXPECT_TRUE(first->running());

    auto config = s.run({"/c"}, "at 100 key Escape\n");
    EXPECT_EQ(config.status, 1);
    EXPECT_EQ(s.calls("DialogBox").size(), 1u);
}

TEST(Route, EachEventReadsFromBackendToProcedureBeforeTheCallsItCaused) {
    struct Row {
        const char* what;
        const char* run;  // the module's switch
        const char* script;
        std::vector<std::string> route;
    } rows[] = {
        {"a key", "/s", "at 100 key A\n",
         {"100 > event key-down 65", "100 > message _ WM_KEYDOWN 65 0x001E0001",
          "100 > window _ \"WindowsScreenSaverClass\" WM_KEYDOWN 65 0x001E0001",
          "100 GetPrivateProfileInt \"ScreenSaver.ZEMBRAST\" \"PWProtected\" ...", "100 PostMessage _ 16 0 0 -> 1",
          "100 > message _ WM_CLOSE 0 0x00000000", "100 PostQuitMessage 0"}},
        // The sixteenth tick of 50 ms is the emblem's first bounce.
        {"a timer tick", "/s", "at 1000 key A\n",
         {"800 > event tick _ 200 due 800", "800 > message _ WM_TIMER 200 0x00000000",
          "800 > window _ \"WindowsScreenSaverClass\" WM_TIMER 200 0x00000000", "800 sndPlaySound ..."}},
        // A movement: the window under the pointer is asked where it is hit
        // and for its shape, then hears of it.  The saver takes the first
        // for where the pointer is, and ends at the second.
        {"a movement", "/s", "at 100 move 300 300\nat 200 move 10 10\n",
         {"200 > event move 10 10", "200 > window _ \"WindowsScreenSaverClass\" WM_NCHITTEST 0 0x000A000A",
          "200 > window _ \"WindowsScreenSaverClass\" WM_SETCURSOR ...", "200 > message _ WM_MOUSEMOVE 0 0x000A000A",
          "200 > window _ \"WindowsScreenSaverClass\" WM_MOUSEMOVE 0 0x000A000A", "200 PostMessage _ 16 0 0 -> 1"}},
        {"a button", "/s", "at 100 click 300 200\n",
         {"100 > event button-down left 300 200", "100 > message _ WM_LBUTTONDOWN 1 0x00C8012C",
          "100 > window _ \"WindowsScreenSaverClass\" WM_LBUTTONDOWN 1 0x00C8012C", "100 PostMessage _ 16 0 0 -> 1"}},
        // In the settings the module's message filter sees the key first;
        // the dialog's keyboard makes Cancel of it.
        {"a key in a dialog", "/c", "at 100 key Escape\n",
         {"100 > event key-down 27", "100 > message _ WM_KEYDOWN 27 ...",
          "100 > filter MSGF_DIALOGBOX _ WM_KEYDOWN 27 ...",
          "100 > dialog _ 2003 WM_COMMAND 2 ...", "100 EndDialog _ 0", "100 DialogBox _ 2003 _ -> 0"}},
        // F1 the filter takes: it posts the module's help message, which the
        // dialog takes from the queue, and it opens the help.
        {"F1 in a dialog", "/c", "at 100 key F1\n",
         {"100 > filter MSGF_DIALOGBOX _ WM_KEYDOWN 112 0x003B0001", "100 PostMessage _ 49152 0 0 -> 1",
          "100 > filter MSGF_DIALOGBOX took it", "100 > message _ \"ScreenSaver.ZEMBRAST\" 0 0x00000000",
          "100 > dialog _ 2003 \"ScreenSaver.ZEMBRAST\" 0 0x00000000", "100 WinHelp ..."}},
    };
    for (const Row& r : rows) {
        Scenario s;
        s.env["ZEMBRAST_TRACE_LEVEL"] = "route";
        auto result = s.run({r.run}, r.script);
        EXPECT_NE(result.status, 2) << r.what << ": " << result.err;
        EXPECT_TRUE(ReadsInOrder(s.trace(), r.route)) << r.what;
    }
}

TEST(Route, ATraceOfCallsAloneHasNoRoute) {
    for (const char* level : {"", "calls"}) {
        Scenario s;
        s.env["ZEMBRAST_TRACE_LEVEL"] = level;
        auto result = s.run({"/s"}, "at 100 key A\n");
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> trace = s.trace();
        EXPECT_FALSE(trace.empty());
        for (const std::string& l : trace) EXPECT_EQ(l.find(" > "), std::string::npos) << level << ": " << l;
    }
}

TEST(Route, WhatIsTypedIntoAPasswordFieldShowsThatAKeyWentThereNeverWhich) {
    // The prompt of a protected saver, and the password typed a character
    // at a time: a lower-case letter, a capital (with Shift), a digit.
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=q+d6d+\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");  // "Zorro9" scrambled
    s.env["ZEMBRAST_TRACE_LEVEL"] = "route";
    auto result = s.run({"/s"}, "at 100 key A\nat 200 type z\nat 300 type o\nat 400 type R\nat 500 type r\n"
                                "at 600 type o\nat 700 type 9\nat 800 key Enter\n");
    ASSERT_EQ(result.status, 0) << result.err;
    auto at = [&](const char* time) {
        std::vector<std::string> lines;
        for (const std::string& l : s.trace())
            if (l.rfind(std::string(time) + " ", 0) == 0 && l.find(" > event tick ") == std::string::npos &&
                l.find(" WM_TIMER ") == std::string::npos)
                lines.push_back(l.substr(l.find(' ')));
        return lines;
    };
    std::vector<std::string> o = at("300");
    ASSERT_FALSE(o.empty());
    EXPECT_TRUE(
        ReadsInOrder(o, {"> event key-down ***", "> message _ WM_KEYDOWN *** ***", "> message _ WM_CHAR *** ***"}));
    for (const std::string& l : o) {
        bool keyish = l.find("event key") != std::string::npos || l.find("event char") != std::string::npos ||
                      l.find(" WM_KEY") != std::string::npos || l.find(" WM_CHAR ") != std::string::npos ||
                      l.find(" WM_GETDLGCODE ") != std::string::npos;
        EXPECT_TRUE(!keyish || l.substr(l.size() - 3) == "***") << l;
    }
    // A capital and a digit read as a small letter does.
    EXPECT_EQ(at("400"), o);
    EXPECT_EQ(at("700"), o);
}

}  // namespace
