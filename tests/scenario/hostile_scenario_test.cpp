// The program against hostile files and careless settings, from outside: a
// FIFO where control.ini should be, a lock another program holds for good,
// scripts that never end or hide control characters, a trace or a script
// that is a FIFO nobody opens, signals to a headless
// run, a check box given a state it does not have, a lock directory others
// can write to, F1 in the help viewer, a help topic of thousands of words.
// Each ends as a user expects, quickly and with nothing lost.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

using testsupport::read_file;
using testsupport::Scenario;
using testsupport::write_file;

namespace {

int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// A run of the program that should end soon; a run that hangs is a failure,
// not a wait for ever.
testsupport::ProcessResult run_soon(Scenario& s, const std::vector<std::string>& args, const std::string& script) {
    s.env["ZEMBRAST_SCRIPT"] = s.path("script.txt").string();
    write_file(s.path("script.txt"), script);
    std::vector<std::string> argv{testsupport::zembrast_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProcessOptions o;
    o.env = s.env;
    o.timeout = std::chrono::seconds(30);
    return testsupport::run_process(argv, o);
}

TEST(HostileFiles, AFifoNamedControlIniReadsAsDefaultsAndHangsNothing) {
    Scenario s;
    std::filesystem::create_directories(s.path("windows"));
    ASSERT_EQ(::mkfifo(s.path("windows/control.ini").c_str(), 0600), 0);
    auto r = run_soon(s, {"/s"}, "at 100 key A\n");
    EXPECT_FALSE(r.timed_out) << "the run hung on the FIFO";
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> timers = s.calls("SetTimer");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_NE(timers[0].find(" 200 50 -> 200"), std::string::npos) << "not the default Speed: " << timers[0];
    // Said once, on stderr alone: a saver's screen is not held up by a box.
    EXPECT_EQ(r.err, "zembrast: control.ini cannot be read (" + s.path("windows/control.ini").string() +
                         ": it is not a file): its values read as the defaults, and it is not written in this run\n");
    EXPECT_TRUE(s.calls("MessageBox").empty());
}

TEST(HostileFiles, ALockHeldForGoodCostsOkASecondAndOneLine) {
    Scenario s;
    s.write_ini("[ScreenSaver.ZEMBRAST]\nSpeed=70\n");
    int held = ::open(s.path("windows/.control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // OK, and Enter for the box that says so.
    auto r = run_soon(s, {"/c"}, "at 100 key Enter\nat 200 key Enter\n");
    ::close(held);
    EXPECT_FALSE(r.timed_out) << "OK froze the dialog";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("zembrast: control.ini is locked by another program: the key ", 0), 0) << r.err;
    EXPECT_EQ(s.ini(), "[ScreenSaver.ZEMBRAST]\nSpeed=70\n");
}

TEST(HostileFiles, ACheckStateThatIsNeitherOnNorOffIsTakenAsOn) {
    // 2, whose low bit is 0, as well as 65535, whose low bit is 1.
    for (const char* state : {"65535", "2"}) {
        Scenario s;
        s.write_ini(std::string("[ScreenSaver.ZEMBRAST]\nPWProtected=") + state + "\n");
        auto r = run_soon(s, {"/c"}, "at 100 key Enter\n");
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_NE(s.ini().find("PWProtected=1\n"), std::string::npos) << state << ": " << s.ini();
    }
}

// The box of any nonzero stored flag is checked, and one click on it unchecks
// it: OK writes 0, whatever bits the stored value had.
TEST(HostileFiles, AClickUnchecksTheBoxOfAnyStoredFlag) {
    for (const char* state : {"1", "2", "3", "65535"}) {
        Scenario s;
        s.write_ini(std::string("[ScreenSaver.ZEMBRAST]\nPWProtected=") + state + "\n");
        // The box's centre on the 640 x 480 screen (9, 96, 78 x 10 dialog
        // units in the client area at (34, 32)), then OK.
        auto r = run_soon(s, {"/c"}, "at 100 click 142 199 left\nat 200 key Enter\n");
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_NE(s.ini().find("PWProtected=0\n"), std::string::npos) << state << ": " << s.ini();
    }
}

// Root runs in a Windows directory another user can write (sudo -E): a
// control.ini that user made a symbolic link is not followed, to a file
// that is there or one that is not, for reads or for OK's writes; a link of
// root's own is.
TEST(HostileFiles, ASymbolicLinkAnotherUserMadeIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root follows another user's links here";
    std::string why;
    std::optional<std::string> user = testsupport::throwaway_user(why);
    if (!user) GTEST_SKIP() << why;
    struct passwd* pw = ::getpwnam(user->c_str());
    ASSERT_NE(pw, nullptr);
    struct Row {
        const char* name;
        bool target_there;
        bool others;  // the link is the other user's
    } rows[] = {
        {"to a file", true, true},
        {"to no file", false, true},
        {"of root's own", true, false},
    };
    const std::string kTarget = "[ScreenSaver.ZEMBRAST]\nSpeed=70\n";
    for (const Row& row : rows) {
        Scenario s;
        std::filesystem::create_directories(s.path("windows"));
        std::filesystem::path target = s.path("victim.ini"), link = s.path("windows/control.ini");
        if (row.target_there) write_file(target, kTarget);
        std::filesystem::create_symlink(target, link);
        if (row.others) {
            ASSERT_EQ(::lchown(link.c_str(), pw->pw_uid, pw->pw_gid), 0);
        }
        // The saver reads; then the settings read and OK writes.
        auto saver = run_soon(s, {"/s"}, "at 100 key A\n");
        EXPECT_EQ(saver.status, 0) << row.name << ": " << saver.err;
        std::vector<std::string> timers = s.calls("SetTimer");
        ASSERT_EQ(timers.size(), 1u) << row.name;
        bool read = row.target_there && !row.others;
        EXPECT_NE(timers[0].find(read ? " 200 70 " : " 200 50 "), std::string::npos) << row.name << ": " << timers[0];
        auto settings = run_soon(s, {"/c"}, "at 100 key Enter\nat 200 key Enter\nat 300 key Enter\n");
        EXPECT_EQ(settings.status, 1) << row.name << ": " << settings.err;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << row.name;
        if (row.others) {
            EXPECT_EQ(std::filesystem::exists(target), row.target_there) << row.name;
            if (row.target_there) {
                EXPECT_EQ(read_file(target), kTarget) << row.name;
            }
            std::string said = link.string() + ": it is a symbolic link another user made, not followed";
            EXPECT_NE(saver.err.find(said), std::string::npos) << row.name << ": " << saver.err;
            EXPECT_NE(settings.err.find("control.ini cannot be written (" + said), std::string::npos)
                << row.name << ": " << settings.err;
        } else {
            EXPECT_EQ(settings.err, "") << row.name;
            EXPECT_NE(read_file(target).find("PWProtected=0\n"), std::string::npos) << row.name;
        }
    }
}

TEST(HostileScripts, AScriptWithoutEndOrWithAControlCharacterIsRefusedBeforeTheRun) {
    struct Row {
        std::string script;  // or, beginning with '/', a file to read
        std::string message;
    } rows[] = {
        {"/dev/zero", "zembrast: the script /dev/zero is longer than 16 MB: no script is\n"},
        {"at 10 move 1 1\nat 100 snapshot a\rb.png\n", "SCRIPT:2: a control character (0x0D) in the line\n"},
        {"at 100 key\x01 A\n", "SCRIPT:1: a control character (0x01) in the line\n"},
        {std::string("at 100 key A\0\n", 14), "SCRIPT:1: a control character (0x00) in the line\n"},
    };
    for (const Row& row : rows) {
        Scenario s;
        auto r = row.script[0] == '/' ? (s.env["ZEMBRAST_SCRIPT"] = row.script, s.run({"/s"}, ""))
                                      : run_soon(s, {"/s"}, row.script);
        std::string message = row.message;
        if (message.rfind("SCRIPT", 0) == 0) message.replace(0, 6, "zembrast: " + s.path("script.txt").string());
        EXPECT_EQ(r.status, 2) << row.message;
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(read_file(s.path("trace.txt")), "") << "the run started";
    }
}

// A trace or a script that is a FIFO with nobody at its other end: the run
// is not stuck in its open, with SIGTERM held back.  The trace is refused at
// once; the script is waited for, and SIGTERM ends the wait.
TEST(HostileScripts, AFifoWithNobodyAtTheOtherEndIsNoWaitForEver) {
    struct Row {
        const char* variable;
        bool sigterm;        // sent after 300 ms, whatever the run does by then
        const char* status;  // of the run
        const char* err;     // after the FIFO's name
    } rows[] = {
        {"ZEMBRAST_TRACE", false, "2\n", ": it is a FIFO that nothing reads\n"},
        {"ZEMBRAST_SCRIPT", true, "143\n", ""},
    };
    for (const Row& row : rows) {
        Scenario s;
        std::filesystem::path fifo = s.path("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        write_file(s.path("script.txt"), "at 100 key A\n");
        s.env[row.variable] = fifo.string();
        testsupport::ProcessOptions o;
        o.env = s.env;
        o.timeout = std::chrono::seconds(10);
        std::string kill = row.sigterm ? "sleep 0.3; kill -TERM $! 2>/dev/null; " : "";
        auto r = testsupport::run_process(
            {"/bin/sh", "-c", "\"$0\" /s & " + kill + "wait $! 2>/dev/null; echo $?", testsupport::zembrast_binary()},
            o);
        // A run stuck in its open is let go, so that no test leaves it behind.
        ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
        EXPECT_FALSE(r.timed_out) << row.variable << ": the run hung in its open";
        EXPECT_EQ(r.out, row.status) << row.variable << ": " << r.err;
        if (*row.err) {
            EXPECT_EQ(r.err, "zembrast: cannot write the trace file " + fifo.string() + row.err);
        } else {
            EXPECT_EQ(r.err, "") << row.variable;
        }
    }
}

// Nothing ever written to the FIFO: the wait for its lines is bounded.
TEST(HostileScripts, AScriptFifoNobodyWritesToEndsTheStartAfterFiveSeconds) {
    Scenario s;
    std::filesystem::path fifo = s.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    s.env["ZEMBRAST_SCRIPT"] = fifo.string();
    testsupport::ProcessOptions o;
    o.env = s.env;
    o.timeout = std::chrono::seconds(20);
    auto r = testsupport::run_process({testsupport::zembrast_binary(), "/s"}, o);
    ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zembrast: the script " + fifo.string() + " gave nothing for 5 seconds: nothing writes to it\n");
}

TEST(Signals, SigtermEndsAHeadlessSaverWithZeroAndATerminatedSettingsRunWithOne) {
    // SIGHUP (the terminal gone) ends a run as SIGTERM does; so does one
    // that comes as the run starts (its trace open, its backend not yet
    // listening).
    for (int signal : {SIGTERM, SIGHUP}) {
        for (bool early : {false, true}) {
            Scenario s;
            write_file(s.path("script.txt"), "at 100000000 key A\n");  // a day of ticks
            testsupport::ProcessOptions o;
            o.env = s.env;
            testsupport::Child saver({testsupport::zembrast_binary(), "/s"}, o);
            // Under way: its timer has started; or only its trace opened.
            for (int i = 0; i < 500 && !std::filesystem::exists(s.path("trace.txt")); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = 0; !early && i < 500 && read_file(s.path("trace.txt")).find("SetTimer") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            saver.kill(signal);
            EXPECT_EQ(saver.wait_for(std::chrono::seconds(10)), 0) << strsignal(signal) << (early ? ", early" : "");
            if (!early) {
                EXPECT_EQ(s.calls("PostQuitMessage"), (std::vector<std::string>{"PostQuitMessage 0"})) << strsignal(signal);
            }
        }
    }
    Scenario s;
    auto settings = s.run({"/c"}, "at 100 terminate\n");
    EXPECT_EQ(settings.status, 1) << settings.err;
}

TEST(InstanceLock, ALockDirectoryOthersCanWriteToGivesWayToTheWindowsDirectory) {
    Scenario s;
    std::filesystem::path lock_dir = s.path("zembrast");
    std::filesystem::create_directories(lock_dir);
    ::chmod(lock_dir.c_str(), 0777);
    std::string said;
    auto first = testsupport::hold_instance(s.env["ZEMBRAST_WINDIR"], lock_dir, said);
    ASSERT_EQ(said, "first");
    auto second = s.run({"/s"}, "at 10 key A\n");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(s.calls("RegisterClass").empty()) << "a second saver ran beside the first";
    // Nothing of the lock in the directory others can write to.
    EXPECT_TRUE(std::filesystem::is_empty(lock_dir));
    bool in_windows_dir = false;
    for (const auto& e : std::filesystem::directory_iterator(s.path("windows")))
        in_windows_dir |= e.path().filename().string().rfind("ZEMBRAST-", 0) == 0;
    EXPECT_TRUE(in_windows_dir) << "no lock in the Windows directory";
}

TEST(HelpViewer, F1InTheViewerIsTheViewersAndTheDialogIsNotAskedAgain) {
    Scenario s;
    auto r = s.run({"/c"}, "at 100 key F1\nat 200 key F1\nat 300 key Escape\nat 400 key Escape\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(s.calls("WinHelp").size(), 1u);
    // The first F1 asks the dialog; the second is the viewer's own.
    EXPECT_EQ(s.calls("PostMessage").size(), 1u) << "the dialog's filter took F1 from the viewer";
}

TEST(HelpViewer, ATopicOfThousandsOfWordsOpensAtOnce) {
    Scenario s;
    std::string words;
    for (int i = 0; i < 8000; ++i) words += (i ? " " : "") + std::string("word") + std::to_string(i % 97);
    write_file(s.path("windows/zembrast.hlp"), "[100] Long\n" + words + "\n");
    auto r = run_soon(s, {"/c"}, "at 100 key F1\nat 200 snapshot " + s.path("help.png").string() +
                                     "\nat 300 key Escape\nat 400 key Escape\n");
    EXPECT_FALSE(r.timed_out) << "wrapping the topic took too long";
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<std::string> help = s.calls("WinHelp");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_NE(help[0].find("-> 1"), std::string::npos) << help[0];
}

}  // namespace
