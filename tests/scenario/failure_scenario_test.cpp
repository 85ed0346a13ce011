// What a user meets when a save cannot be made, from outside: the settings'
// OK on a full disk, a read-only file system, a Windows directory that is a
// file or below one, a name too long, a read-only control.ini, a folder where
// the temporary file goes.  Each row says once, on stderr, what failed and
// why, leaves control.ini as it was and leaves no folder behind; "locked"
// only when a lock is held.  Then the run's other files and settings: a bad
// TMPDIR, a trace that cannot be written, control characters in a setting,
// a help file that is a FIFO, a font that cannot be used.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <functional>

using namespace testsupport;

namespace {

int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

ProcessResult run_with(Scenario& s, const std::vector<std::string>& args, const std::string& script) {
    ProcessResult r = s.run(args, script);
    EXPECT_FALSE(r.timed_out) << "the run hung";
    return r;
}

// OK, and Enter for each box that says what failed (one that a read failed,
// one that the writes did); what is left when the dialog has ended is not
// used.
constexpr const char* kOk = "at 100 key Enter\nat 200 key Enter\nat 300 key Enter\n";

// Each line on stderr was shown in a system-modal box with the same words,
// in front of the dialog, and no other box was.
void expect_each_line_in_a_box(const ProcessResult& r, const Scenario& s) {
    std::vector<std::string> boxes = s.calls("MessageBox");
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(boxes.size(), lines.size()) << r.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].rfind("zembrast: ", 0), 0u) << lines[i];
        std::string words = lines[i].substr(10);
        EXPECT_NE(boxes[i].find(" \"" + words + "\" \"\" 4144 -> 1"), std::string::npos)
            << "line: " << words << "\nbox:  " << boxes[i];
    }
}
const std::string kIni = "[ScreenSaver.ZEMBRAST]\nSpeed=70\n";

// A file system of the test's own, mounted over the folder; none (with the
// reason) where the machine allows no mount.
struct Mount {
    std::filesystem::path at;
    bool mounted = false;
    Mount(const std::filesystem::path& dir, const char* options) : at(dir) {
        std::filesystem::create_directories(dir);
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
    }
    bool read_only() { return ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    ~Mount() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
};

struct Row {
    const char* name;
    // Makes the failure; the Windows directory the run is then given.  An
    // empty result skips the row (with the reason in why).
    std::function<std::filesystem::path(Scenario&, std::unique_ptr<Mount>&, std::string& why)> make;
    const char* reason;  // in the line on stderr
    bool ini_there;      // control.ini was there before, and stays as it was
    bool read_fails = false;  // its reads fail too, and say so first
};

std::filesystem::path full_disk(Scenario& s, std::unique_ptr<Mount>& m, std::string& why) {
    m = std::make_unique<Mount>(s.path("small"), "size=64k,mode=0700");
    if (!m->mounted) {
        why = "no tmpfs can be mounted here: the full-disk row skips";
        return {};
    }
    write_file(m->at / "control.ini", kIni);
    std::ofstream(m->at / "filler", std::ios::binary) << std::string(1 << 20, 'x');  // as much as goes
    return m->at;
}

std::filesystem::path read_only_file_system(Scenario& s, std::unique_ptr<Mount>& m, std::string& why) {
    m = std::make_unique<Mount>(s.path("ro"), "size=1m,mode=0700");
    if (!m->mounted) {
        why = "no tmpfs can be mounted here: the read-only row skips";
        return {};
    }
    write_file(m->at / "control.ini", kIni);
    if (!m->read_only()) {
        why = "the tmpfs cannot be made read-only here: the row skips";
        return {};
    }
    return m->at;
}

std::filesystem::path windows_dir_a_file(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    write_file(s.path("afile"), "not a folder\n");
    return s.path("afile");
}

std::filesystem::path below_a_file(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    write_file(s.path("afile"), "not a folder\n");
    return s.path("afile") / "windows";
}

std::filesystem::path name_too_long(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    std::filesystem::path p = s.path("long");
    for (int i = 0; i < 27; ++i) p /= std::string(200, 'd');
    return p;
}

std::filesystem::path read_only_ini(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    write_file(s.path("windows/control.ini"), kIni);
    ::chmod(s.path("windows/control.ini").c_str(), 0400);
    return s.path("windows");
}

std::filesystem::path folder_for_the_temporary_file(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    write_file(s.path("windows/control.ini"), kIni);
    std::filesystem::create_directories(s.path("windows/.control.ini.tmp/inside"));
    return s.path("windows");
}

std::filesystem::path link_into_a_missing_folder(Scenario& s, std::unique_ptr<Mount>&, std::string&) {
    std::filesystem::create_directories(s.path("windows"));
    std::filesystem::create_symlink(s.path("nowhere/control.ini"), s.path("windows/control.ini"));
    return s.path("windows");
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FailedSave : public ::testing::TestWithParam<Row> {};

TEST_P(FailedSave, SaysOnceWhatFailedAndWhyAndLosesNothing) {
    const Row& row = GetParam();
    Scenario s;
    std::unique_ptr<Mount> mount;
    std::string why;
    std::filesystem::path windir = row.make(s, mount, why);
    if (windir.empty()) GTEST_SKIP() << why;
    s.env["ZEMBRAST_WINDIR"] = windir.string();
    std::string before = row.ini_there ? read_file(windir / "control.ini") : "";
    auto r = run_with(s, {"/c"}, kOk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), row.read_fails ? 2 : 1) << r.err;
    if (row.read_fails) {
        EXPECT_EQ(r.err.rfind("zembrast: control.ini cannot be read (", 0), 0u) << r.err;
    }
    EXPECT_NE(r.err.find("zembrast: control.ini cannot be written ("), std::string::npos) << r.err;
    expect_each_line_in_a_box(r, s);
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("locked"), std::string::npos) << r.err;
    if (row.ini_there) {
        EXPECT_EQ(read_file(windir / "control.ini"), before);
    }
    // No folder of the run's own is left where the write failed.
    EXPECT_FALSE(std::filesystem::exists(s.path("long"))) << "the folders made for the write were left";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FailedSave,
    ::testing::Values(Row{"DiskFull", full_disk, "the disk is full", true},
                      Row{"ReadOnlyFileSystem", read_only_file_system, "the file system is read-only", true},
                      Row{"WindowsDirectoryIsAFile", windows_dir_a_file, "a part of the path is not a folder", false},
                      Row{"WindowsDirectoryBelowAFile", below_a_file, "a part of the path is not a folder", false},
                      Row{"NameTooLong", name_too_long, "the name is too long", false, true},
                      Row{"ReadOnlyControlIni", read_only_ini, "the file is read-only", true},
                      Row{"AFolderWhereTheTemporaryFileGoes", folder_for_the_temporary_file, "it is a folder", true},
                      Row{"ALinkIntoAMissingFolder", link_into_a_missing_folder, "a folder of the path is not there",
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailedSave, AReadOnlyControlIniKeepsItsMode) {
    Scenario s;
    s.write_ini(kIni);
    ::chmod(s.path("windows/control.ini").c_str(), 0400);
    run_with(s, {"/c"}, kOk);
    struct stat st;
    ASSERT_EQ(::stat(s.path("windows/control.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(s.ini(), kIni);
}

TEST(FailedSave, XdgConfigHomeThatIsNoFolderIsSaid) {
    Scenario s;
    s.env["ZEMBRAST_WINDIR"] = "";
    s.env["XDG_CONFIG_HOME"] = "/dev/null";
    auto r = run_with(s, {"/c"}, kOk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("(/dev/null: a part of the path is not a folder)"), std::string::npos) << r.err;
}

// control.ini at the largest size a read takes, and one byte more: read and
// rewritten, or left whole and read as nothing.
TEST(FailedSave, ControlIniAtItsLargestSizeAndOneByteMore) {
    for (std::size_t extra : {0u, 1u}) {
        Scenario s;
        std::string head = "[ScreenSaver.ZEMBRAST]\nSpeed=70\n";
        std::string text = head + std::string((64u << 20) - head.size() - 1 + extra, ';') + "\n";
        s.write_ini(text);
        auto r = run_with(s, {"/s"}, "at 100 key A\n");
        EXPECT_EQ(r.status, 0) << extra;
        std::vector<std::string> timers = s.calls("SetTimer");
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_NE(timers[0].find(extra ? " 200 50 " : " 200 70 "), std::string::npos) << extra << ": " << timers[0];
        EXPECT_EQ(std::filesystem::file_size(s.path("windows/control.ini")), text.size());
    }
}

TEST(FailedSave, AFifoNamedControlIniIsStillAFifoAfterOk) {
    Scenario s;
    std::filesystem::create_directories(s.path("windows"));
    ASSERT_EQ(::mkfifo(s.path("windows/control.ini").c_str(), 0600), 0);
    auto r = run_with(s, {"/c"}, kOk);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::filesystem::is_fifo(s.path("windows/control.ini")));
    EXPECT_NE(r.err.find("it is not a file"), std::string::npos) << r.err;
    expect_each_line_in_a_box(r, s);
}

// A save killed half-way leaves its temporary file; the next start removes
// it, but only a regular file, beside a writer's lock file, while nobody
// holds that lock.
TEST(KilledSave, TheNextStartRemovesItsTemporaryFileAndNothingElse) {
    struct Row {
        const char* name;
        bool lock_file;  // the writers' lock file is there
        bool held;       // and another program holds it
        bool folder;     // the temporary file's name is a folder
        bool stays;
    } rows[] = {
        {"left by a killed save", true, false, false, false},
        {"while a writer holds the lock", true, true, false, true},
        {"without a writer's lock file", false, false, false, true},
        {"a folder of that name", true, false, true, true},
    };
    for (const Row& row : rows) {
        Scenario s;
        s.write_ini(kIni);
        std::filesystem::path tmp = s.path("windows/.control.ini.tmp");
        if (row.folder) std::filesystem::create_directories(tmp / "inside");
        else write_file(tmp, "[ScreenSaver.ZEMBRAST]\nSpe");
        int held = -1;
        if (row.lock_file) held = ::open(s.path("windows/.control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
        if (row.held) {
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        auto r = run_with(s, {"/s"}, "at 100 key A\n");
        if (held >= 0) ::close(held);
        EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
        EXPECT_EQ(std::filesystem::exists(tmp), row.stays) << row.name;
        EXPECT_EQ(s.ini(), kIni) << row.name;
    }
}

// ---------------------------------------------------------------------------
// The run's other files and settings

TEST(RunFiles, ABadTmpdirWithoutARuntimeDirectoryStillRuns) {
    for (const char* tmpdir : {"/nonexistent/tmp", "relative/tmp", "/etc/passwd"}) {
        Scenario s;
        s.env["XDG_RUNTIME_DIR"] = "";
        s.env["TMPDIR"] = tmpdir;
        auto r = run_with(s, {"/s"}, "at 100 key A\n");
        EXPECT_EQ(r.status, 0) << tmpdir << ": " << r.err;
    }
}

// stderr a pipe nobody reads: the line of a failed save is lost, the run is
// not (no SIGPIPE).
TEST(RunFiles, AClosedStderrEndsNoRun) {
    Scenario s;
    write_file(s.path("afile"), "not a folder\n");
    s.env["ZEMBRAST_WINDIR"] = s.path("afile").string();
    write_file(s.path("script.txt"), kOk);
    ProcessOptions o;
    o.env = s.env;
    ProcessResult r = run_process(
        {"/bin/bash", "-c", "exec 3>&1; \"$0\" /c 2>&1 >/dev/null | true; echo \"${PIPESTATUS[0]}\" >&3",
         zembrast_binary()},
        o);
    EXPECT_EQ(r.out, "1\n") << r.err;
}

TEST(RunFiles, ATraceThatCannotBeWrittenIsSaidAndEndsWithTwo) {
    Scenario s;
    s.env["ZEMBRAST_TRACE"] = "/dev/full";
    auto r = run_with(s, {"/s"}, "at 100 key A\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zembrast: the trace could not be written to /dev/full\n");
}

TEST(RunFiles, ControlCharactersOfASettingAreShownEscaped) {
    Scenario s;
    s.env["ZEMBRAST_SCALE"] = "2\x1b[2J";
    auto r = run_with(s, {"/s"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zembrast: ZEMBRAST_SCALE is \"2\\x1B[2J\"; it takes 1, 2, 3 or auto\n");
}

// F1 where the help file cannot be had: said in a line and in a box, and a
// help file of the Windows directory that cannot be read gives way to the
// bundled one, said too.  A FIFO in its place blocks nothing.
TEST(RunFiles, HelpThatCannotBeHadIsSaid) {
    struct Row {
        const char* name;
        const char* in_windows;  // the Windows directory's zembrast.hlp: "", "fifo" or "huge"
        bool bundled;            // the program's own help file is beside it
        const char* said;        // the line after "zembrast: ", WINDIR and BIN for the folders
        const char* help;        // WinHelp's result
    } rows[] = {
        {"a FIFO", "fifo", true,
         "the help file WINDIR/zembrast.hlp cannot be read (it is not a file): the topic is shown from BIN/zembrast.hlp",
         "1"},
        {"over 1 MiB", "huge", true,
         "the help file WINDIR/zembrast.hlp cannot be read (it is larger than a help file can be, 1 MiB): the topic is "
         "shown from BIN/zembrast.hlp",
         "1"},
        {"over 1 MiB and none bundled", "huge", false,
         "no help: the help file WINDIR/zembrast.hlp cannot be read (it is larger than a help file can be, 1 MiB)", "0"},
        {"none anywhere", "", false, "no help: the help file zembrast.hlp is in none of WINDIR, BIN, ", "0"},
    };
    for (const Row& row : rows) {
        Scenario s;
        std::filesystem::path windir = s.path("windows");
        std::filesystem::create_directories(windir);
        if (std::string(row.in_windows) == "fifo") {
            ASSERT_EQ(::mkfifo((windir / "zembrast.hlp").c_str(), 0600), 0);
        }
        if (std::string(row.in_windows) == "huge") write_file(windir / "zembrast.hlp", std::string((1 << 20) + 1, 'x'));
        // A copy of the program in a folder of its own has no help beside it.
        std::filesystem::path program = zembrast_binary();
        if (!row.bundled) {
            std::filesystem::create_directories(s.path("bin"));
            std::error_code linked;
            std::filesystem::create_hard_link(program, s.path("bin/zembrast"), linked);
            if (linked) std::filesystem::copy_file(program, s.path("bin/zembrast"));
            program = s.path("bin/zembrast");
        }
        write_file(s.path("script.txt"), "at 100 key F1\nat 200 key Enter\nat 300 key Escape\nat 400 key Escape\n");
        ProcessOptions o;
        o.env = s.env;
        o.timeout = std::chrono::seconds(30);
        ProcessResult r = run_process({program.string(), "/c"}, o);
        EXPECT_FALSE(r.timed_out) << row.name;
        EXPECT_EQ(r.status, 1) << row.name << ": " << r.err;
        std::string said = row.said;
        for (auto [name, dir] : {std::pair<std::string, std::string>{"WINDIR", windir.string()},
                                 {"BIN", program.parent_path().string()}})
            for (std::size_t at; (at = said.find(name)) != std::string::npos;) said.replace(at, name.size(), dir);
        EXPECT_EQ(r.err.rfind("zembrast: " + said, 0), 0u) << row.name << ": " << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << row.name << ": " << r.err;
        expect_each_line_in_a_box(r, s);
        std::vector<std::string> help = s.calls("WinHelp");
        ASSERT_EQ(help.size(), 1u) << row.name;
        EXPECT_EQ(help[0].substr(help[0].size() - 1), row.help) << row.name << ": " << help[0];
    }
}

TEST(RunFiles, AFontThatCannotBeUsedGivesWayToTheSystems) {
    Scenario s;
    std::filesystem::path fonts = s.path("fonts");
    std::filesystem::create_directories(fonts);
    std::string font = read_file(std::filesystem::path(s.env["ZEMBRAST_FONT_DIR"]) / "LiberationSans-Bold.ttf");
    ASSERT_GT(font.size(), 4096u);
    write_file(fonts / "LiberationSans-Bold.ttf", font.substr(0, 4096));  // cut short
    s.env["ZEMBRAST_FONT_DIR"] = fonts.string();
    auto r = run_with(s, {"/c"}, "at 100 snapshot dialog.png\nat 200 key Escape\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "") << "the dialog had no font";
}

// With few descriptors left to the program, the line says so, not that the
// font is broken.
TEST(RunFiles, NoDescriptorLeftIsSaidAsItIs) {
    if (ZEMBRAST_SANITIZED) GTEST_SKIP() << "the sanitizers need descriptors of their own: this runs in the normal build";
    Scenario s;
    s.env["ZEMBRAST_TRACE"] = "";
    write_file(s.path("script.txt"), "at 100 key Escape\n");
    ProcessOptions o;
    o.env = s.env;
    // Only the standard three open, and room for one more.
    ProcessResult r = run_process({"/bin/bash", "-c",
                                   "for fd in /proc/$$/fd/*; do n=${fd##*/}; ((n > 2)) && eval \"exec $n>&-\"; done; "
                                   "ulimit -n 4 && exec \"$0\" /c",
                                   zembrast_binary()},
                                  o);
    EXPECT_NE(r.err.find("the program has no file descriptor left (its limit, ulimit -n, is reached)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("draws nothing"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
