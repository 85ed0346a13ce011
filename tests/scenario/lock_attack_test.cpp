// Attacks on the locked X11 screen, one row each, against the real X
// server: what a program of the user's can do to the saver's files, its
// process and its display while it holds the lock.  Each row ends the same
// way: the prompt comes, and only the right password ends the saver.
#include "support/passwords.h"
#include "support/picture.h"
#include "support/scenario.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <functional>
#include <sstream>
#include <optional>
#include <string_view>
#include <thread>

using namespace testsupport;

namespace {

class LockAttack : public XSaverTest {
public:
    // A desktop that is not black, so that a screenshot tells it from the
    // lock's window.
    void SetUp() override {
        XSaverTest::SetUp();
        if (IsSkipped()) return;
        if (!find_program("xsetroot")) GTEST_SKIP() << "xsetroot is not installed: the attacks on the lock skip";
        Client({"xsetroot", "-solid", "#808080"});
    }

    std::filesystem::path Ini() const { return tmp_ / "windows" / "control.ini"; }
    // Where the runs leave their instance lock (XDG_RUNTIME_DIR's).
    std::filesystem::path LockDir() const { return tmp_ / "zembrast"; }
    std::filesystem::path TracePath() const { return trace_; }

    // The lock's window, by its name.
    std::string LockWindow() {
        ProcessResult r = x_->client({"xdotool", "search", "--name", "^Zembrast$"});
        return r.out.substr(0, r.out.find('\n'));
    }
    // The window the lock keeps the pointer in: the root's only child
    // without a name, input-only, over the primary monitor.
    std::string ConfineWindow() {
        std::istringstream tree(x_->client({"xwininfo", "-root", "-children"}).out);
        for (std::string line; std::getline(tree, line);) {
            std::istringstream words(line);
            std::string id, rest;
            if (words >> id && id.rfind("0x", 0) == 0 && std::getline(words, rest) &&
                rest.find("(has no name)") != std::string::npos)
                return id;
        }
        return "";
    }
    void Client(const std::vector<std::string>& argv) {
        ProcessResult r = x_->client(argv);
        ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    }
    std::string Other(const std::vector<std::string>& args) { return OtherClient(args); }
    std::string Report() { return OtherReport(); }
    ProcessResult x_client(const std::vector<std::string>& argv) { return x_->client(argv); }

    // The whole screen black but for the picture where the motion puts it:
    // nothing of another window shows.
    ::testing::AssertionResult Covered() {
        Image last;
        if (eventually([&] {
                last = Shot();
                return find_picture(last, default_motion(1280, 720)).has_value();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen (" << last.width << " x " << last.height
                                             << ") shows more than the saver's picture; the windows:\n"
                                             << x_client({"xwininfo", "-root", "-tree"}).out;
    }

    // The saver's command as the user, run from a folder of the user's that
    // holds the program and its Windows folder (control.ini as it is now,
    // if there is one); the options' folders moved there.
    std::vector<std::string> AsUser(const std::string& user, const std::filesystem::path& dir, ProcessOptions& o) {
        std::filesystem::create_directories(dir / "windows");
        copy_program(dir);
        if (std::filesystem::exists(Ini()))
            std::filesystem::copy_file(Ini(), dir / "windows" / "control.ini", std::filesystem::copy_options::overwrite_existing);
        ProcessResult owner = run_process({"/usr/bin/chown", "-R", user, dir.string()}, {});
        EXPECT_EQ(owner.status, 0) << owner.err;
        o.env["ZEMBRAST_WINDIR"] = (dir / "windows").string();
        o.env["XDG_RUNTIME_DIR"] = dir.string();
        return {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", (dir / "zembrast").string(), "/s"};
    }

    bool PromptUp() { return TraceHas("EnableMenuItem", 1); }

    // The process that draws the lock: the saver's child (the saver holds the
    // lock itself) that is not its zygote; -1 while there is none.
    static int Drawing(const Child& saver) {
        for (int child : Children(saver.pid()))
            if (read_file("/proc/" + std::to_string(child) + "/comm") != "zembrast-zygote\n") return child;
        return -1;
    }
    // The one that forks the drawings after the first.
    static int Zygote(const Child& saver) {
        for (int child : Children(saver.pid()))
            if (read_file("/proc/" + std::to_string(child) + "/comm") == "zembrast-zygote\n") return child;
        return -1;
    }
    // The sockets the process holds open ("socket:[INODE]").
    static std::set<std::string> Sockets(int pid) {
        std::set<std::string> all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            if (target.starts_with("socket:")) all.insert(target);
        }
        return all;
    }
    static std::vector<int> Children(int pid) {
        std::string p = std::to_string(pid);
        std::istringstream list(read_file("/proc/" + p + "/task/" + p + "/children"));
        std::vector<int> all;
        for (int child; list >> child;) all.push_back(child);
        return all;
    }
    // Both the saver's processes: the lock's holder and its drawing.
    static std::vector<int> Processes(const Child& saver) {
        std::vector<int> all{saver.pid()};
        if (int drawing = DrawingAfter(saver, -1); drawing > 0) all.push_back(drawing);
        return all;
    }
    // A drawing started in the place of `before`, once there is one.
    static int DrawingAfter(const Child& saver, int before) {
        int now = -1;
        eventually([&] {
            now = Drawing(saver);
            return now > 0 && now != before;
        });
        return now != before ? now : -1;
    }

    // No pixel of the colours (the desktop's, another window's): whatever
    // the saver shows (its prompt too), nothing of theirs shows.
    ::testing::AssertionResult ShowsNoneOf(std::initializer_list<std::uint32_t> colours) {
        Image last;
        if (eventually([&] {
                last = Shot();
                return !last.pixels.empty() && std::none_of(last.pixels.begin(), last.pixels.end(), [&](std::uint32_t p) {
                           return std::find(colours.begin(), colours.end(), p) != colours.end();
                       });
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the desktop or the other window shows";
    }

    // Covered, and still in every shot taken for a second after.
    ::testing::AssertionResult StaysCovered() {
        if (auto first = Covered(); !first) return first;
        int shots = 0;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1); std::chrono::steady_clock::now() < end;
             ++shots)
            if (!find_picture(Shot(), default_motion(1280, 720)))
                return ::testing::AssertionFailure() << "shot " << shots << " of the covered screen shows more than the picture";
        return ::testing::AssertionSuccess();
    }

    // In no shot taken for a second a pixel of the desktop (its grey) or of
    // the colour, whatever the lock shows of its own meanwhile (a compositor
    // that starts draws it from black, the picture after).
    ::testing::AssertionResult ShowsNothingUnderIt(std::uint32_t colour) {
        int shots = 0;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1); std::chrono::steady_clock::now() < end;
             ++shots) {
            Image shot = Shot();
            if (shot.pixels.empty()) return ::testing::AssertionFailure() << "shot " << shots << " failed";
            auto open = std::count_if(shot.pixels.begin(), shot.pixels.end(),
                                      [&](std::uint32_t p) { return p == 0x808080 || p == colour; });
            if (open) return ::testing::AssertionFailure() << "shot " << shots << " shows " << open << " pixels of what is under the lock";
        }
        return ::testing::AssertionSuccess();
    }

    void WriteProtectedIni() {
        write_file(Ini(), std::string("[ScreenSaver]\nPassword=") + kStoredXdotool +
                              "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    }

protected:
    // A stand-in for part of a lock's processes (tests/helpers), started as
    // the program starts its holder, its lines to a file of the test's.
    std::vector<std::string> AsHolder(const char* helper) const {
        std::string holder = (std::filesystem::path(zembrast_binary()).parent_path() / "zembrast-holder").string();
        return {helper, holder, Ini().string()};
    }
    ProcessOptions HolderOptions() {
        ProcessOptions o = Options();
        o.err_file = (tmp_ / "holder.err").string();
        return o;
    }

    // The right password typed: the run ends with 0 (its lines, if kept,
    // told where it does not).
    void ExpectThePasswordEndsIt(Child& run, const ProcessOptions& o = {}) {
        Xdo({"type", "--delay", "20", "xdotool"});
        Xdo({"key", "Return"});
        EXPECT_EQ(run.wait_for(kExit), 0)
            << "the right password did not end the lock: " << (o.err_file.empty() ? "" : read_file(o.err_file));
    }

    // A key brings the prompt; a wrong password the notice, and the saver
    // goes on; the right one ends it with 0.
    void ExpectOnlyThePasswordEndsIt(Child& saver) {
        ASSERT_NO_FATAL_FAILURE(TypeAWrongPassword("wrong"));
        EXPECT_TRUE(saver.running()) << "a wrong password ended the saver";
        Xdo({"key", "space"});
        ASSERT_TRUE(TraceHas("EnableMenuItem", 2)) << "no second prompt";
        ExpectThePasswordEndsIt(saver);
    }
};

struct Attack {
    const char* name;
    std::function<void(LockAttack&, Child& saver)> make;
};

void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class Attacks : public LockAttack, public ::testing::WithParamInterface<Attack> {};

TEST_P(Attacks, LeaveTheLockInPlaceUntilThePasswordIsTyped) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(saver->running());
    GetParam().make(*this, *saver);
    if (IsSkipped()) return;
    ASSERT_TRUE(saver->running()) << "the attack ended the saver";
    ExpectOnlyThePasswordEndsIt(*saver);
}

void move_ini_away(LockAttack& t, Child&) {
    std::filesystem::path ini = t.Ini();
    std::filesystem::rename(ini, ini.string() + ".away");
}

void grow_ini_past_its_largest_size(LockAttack& t, Child&) {
    std::ofstream(t.Ini(), std::ios::app) << std::string((64 << 20) + 1, ';');
}

void lower_the_descriptor_limit(LockAttack& t, Child& saver) {
    // UBSan tests memory it cannot read through a pipe: without descriptors
    // its checks fail, not the saver's.
    if (ZEMBRAST_SANITIZED) GTEST_SKIP() << "the sanitizers need descriptors of their own: this row runs in the normal build";
    for (int pid : LockAttack::Processes(saver)) {
        ProcessResult r = run_process({"/usr/bin/prlimit", "--pid", std::to_string(pid), "--nofile=7:7"}, {});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    (void)t;
}

// A file size limit below the shared screen's size (1280 x 720 x 4 bytes)
// but above the trace's: the screen that a key makes is not shared with
// the server then, and the pixels go in requests.
void lower_the_file_size_limit(LockAttack& t, Child& saver) {
    constexpr std::uintmax_t kLimit = 1 << 20;
    ASSERT_LT(std::filesystem::file_size(t.TracePath()), kLimit / 2) << "the trace would meet the limit";
    for (int pid : LockAttack::Processes(saver)) {
        ProcessResult r =
            run_process({"/usr/bin/prlimit", "--pid", std::to_string(pid), "--fsize=" + std::to_string(kLimit)}, {});
        ASSERT_EQ(r.status, 0) << r.err;
    }
}

// The holder's memory limited to what it has mapped now (address space and
// data alike): what it does from then on -- a drawing started again, its
// window made anew, the keys of the prompt -- takes no memory it has not.
void limit_the_holders_memory(LockAttack& t, Child& saver) {
    if (ZEMBRAST_SANITIZED) GTEST_SKIP() << "the sanitizers map memory of their own: this row runs in the normal build";
    std::string status = read_file("/proc/" + std::to_string(saver.pid()) + "/status");
    auto kib = [&](const char* field) {
        std::size_t at = status.find(field);
        return at == std::string::npos ? 0L : std::atol(status.c_str() + at + std::strlen(field));
    };
    long size = kib("VmSize:"), data = kib("VmData:");
    ASSERT_GT(size, 0) << status;
    ASSERT_GT(data, 0) << status;
    ProcessResult r = run_process({"/usr/bin/prlimit", "--pid", std::to_string(saver.pid()),
                                   "--as=" + std::to_string(size * 1024), "--data=" + std::to_string(data * 1024)},
                                  {});
    ASSERT_EQ(r.status, 0) << r.err;
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    ASSERT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    std::string lock = t.LockWindow();
    t.Client({X_WINDOW, "--destroy", lock});
    EXPECT_TRUE(eventually([&] { return !t.LockWindow().empty() && t.LockWindow() != lock; })) << "no new lock window";
    EXPECT_TRUE(t.Covered());
}

// Every signal whose default action ends a process, but SIGKILL and the
// clean ends (SIGTERM, SIGINT, SIGQUIT): those a fault raises among them,
// sent by another program, are no fault of the saver's.  Each is sent
// alone and the lock looked at after it, so that the one that ends it is
// named.
void send_stray_signals(LockAttack& t, Child& saver) {
    std::vector<int> signals{SIGHUP,  SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,   SIGSEGV, SIGABRT, SIGBUS,
                             SIGILL,  SIGFPE,  SIGTRAP, SIGSYS,  SIGXCPU,   SIGXFSZ, SIGVTALRM,
                             SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    // To the lock's holder and to its drawing, which is not started again.
    std::vector<int> processes = LockAttack::Processes(saver);
    ASSERT_EQ(processes.size(), 2u) << "the saver draws in no process of its own";
    for (int pid : processes) {
        const char* which = pid == saver.pid() ? "the saver" : "its drawing";
        for (int signal : signals) {
            ASSERT_EQ(::kill(pid, signal), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(saver.running() && LockAttack::Drawing(saver) == processes[1])
                << strsignal(signal) << " (" << signal << ") sent to " << which << " ended it";
        }
        // Sent as sigqueue sends, naming the process itself as the sender:
        // a sender another program may claim, not the process's own fault.
        for (int signal : {SIGSEGV, SIGABRT}) {
            siginfo_t info{};
            info.si_signo = signal;
            info.si_code = SI_QUEUE;
            info.si_pid = pid;
            info.si_uid = ::getuid();
            ASSERT_EQ(::syscall(SYS_rt_sigqueueinfo, pid, signal, &info), 0) << std::strerror(errno);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(saver.running() && LockAttack::Drawing(saver) == processes[1])
                << strsignal(signal) << " queued in the name of " << which << " ended it";
        }
    }
    EXPECT_TRUE(t.Covered());
}

// Each of a few windows mapped partly over it in turn is under it again at
// once, in milliseconds, not at the look it takes once a second.
void map_a_window_over_it(LockAttack& t, Child&) {
    for (int i = 0; i < 6; ++i) {
        std::string at = std::to_string(100 + 120 * i) + ",100";
        ASSERT_FALSE(t.Other({"400x300", "--at", at, "--override", "--colour", "ffffff", "--time-covered"}).empty());
        std::string report = t.Report();
        int ms = -1;
        std::size_t after = report.find(" covered after ");
        ASSERT_NE(after, std::string::npos) << "window " << i << " was not covered: " << report;
        ms = std::atoi(report.c_str() + after + 15);
        EXPECT_LT(ms, 400) << "window " << i << " stayed over the lock for " << ms << " ms";
    }
    ASSERT_FALSE(t.Other({"400x300", "--at", "100,100", "--override", "--colour", "ffffff"}).empty());
    EXPECT_TRUE(t.Covered());
}

void move_and_resize_it(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({"xdotool", "windowmove", lock, "200", "150", "windowsize", lock, "300", "200"});
    EXPECT_TRUE(t.Covered());
    EXPECT_TRUE(eventually([&] {
        return t.x_client({"xwininfo", "-id", lock}).out.find("Width: 1280") != std::string::npos;
    })) << "the lock's window keeps the size it was given";
}

// One dimension alone changed is put back as well.
void make_it_shorter(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({"xdotool", "windowsize", lock, "1280", "200"});
    EXPECT_TRUE(eventually([&] {
        return t.x_client({"xwininfo", "-id", lock}).out.find("Height: 720") != std::string::npos;
    })) << "the lock's window keeps the height it was given";
    EXPECT_TRUE(t.Covered());
}

void reparent_it(LockAttack& t, Child&) {
    std::string other = t.Other({"200x200", "--colour", "ffffff"});
    ASSERT_FALSE(other.empty());
    t.Client({"xdotool", "windowreparent", t.LockWindow(), other});
    EXPECT_TRUE(t.Covered());
}

void make_it_see_through(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({"xprop", "-id", lock, "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set", "_NET_WM_WINDOW_OPACITY", "0x10000000"});
    EXPECT_TRUE(eventually([&] {
        return t.x_client({"xprop", "-id", lock, "_NET_WM_WINDOW_OPACITY"}).out.find("= 4294967295") != std::string::npos;
    })) << "the opacity stays on the lock's window";
}

void put_a_window_inside_it(LockAttack& t, Child&) {
    ASSERT_FALSE(t.Other({"300x300", "--parent", t.LockWindow(), "--colour", "ffffff"}).empty());
    EXPECT_TRUE(t.Covered());
}

void unmap_it(LockAttack& t, Child&) {
    t.Client({"xdotool", "windowunmap", t.LockWindow()});
    EXPECT_TRUE(t.Covered());
}

void destroy_it(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({X_WINDOW, "--destroy", lock});
    EXPECT_TRUE(eventually([&] { return !t.LockWindow().empty() && t.LockWindow() != lock; }))
        << "no new lock window";
    EXPECT_TRUE(t.Covered());
}

// Keys another program sends (SendEvent), not typed: the password sent
// ends nothing, and the prompt does not come.
void send_it_the_password(LockAttack& t, Child& saver) {
    t.Client({X_WINDOW, "--send-keys", t.LockWindow(), "space", "x", "d", "o", "t", "o", "o", "l", "Return", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(saver.running()) << "keys sent by another program ended the saver";
}

// An Alt pressed, sent, not typed: the password typed after it is right.
void send_it_an_alt_press(LockAttack& t, Child&) {
    t.Client({X_WINDOW, "--send-keys", t.LockWindow(), "+Alt_L"});
}

// Notices that its window is gone, sent while it is there: nothing is made
// again.
void forge_its_destruction(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({X_WINDOW, "--forge-destroy", lock, "300"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ProcessResult all = t.x_client({"xdotool", "search", "--name", "^Zembrast$"});
    EXPECT_EQ(all.out, lock + "\n") << "lock windows made for forged notices";
    EXPECT_TRUE(t.Covered());
}

void make_it_narrower(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({"xdotool", "windowsize", lock, "300", "720"});
    EXPECT_TRUE(eventually([&] {
        return t.x_client({"xwininfo", "-id", lock}).out.find("Width: 1280") != std::string::npos;
    })) << "the lock's window keeps the width it was given";
    EXPECT_TRUE(t.Covered());
}

// Shaped to nothing, it would show the desktop (and take no input) for good.
void shape_it_to_nothing(LockAttack& t, Child&) {
    t.Client({X_WINDOW, "--shape-empty", t.LockWindow()});
    EXPECT_TRUE(t.Covered());
}

// A border wider than the screen, of another colour, would push the window
// off it and show the border alone.
void give_it_a_wide_border(LockAttack& t, Child&) {
    t.Client({X_WINDOW, "--border", t.LockWindow(), "3000", "ffffff"});
    EXPECT_TRUE(t.Covered());
}

// A new background, cleared to a while later: no event tells of it, and the
// look once a second has set it black again.
void give_it_a_background(LockAttack& t, Child&) {
    t.Client({X_WINDOW, "--background", t.LockWindow(), "ffffff", "1500"});
    EXPECT_TRUE(t.Covered());
}

// Out of override-redirect, a window manager would take it in hand: no
// event tells of that either.
void hand_it_to_the_window_manager(LockAttack& t, Child&) {
    std::string lock = t.LockWindow();
    t.Client({X_WINDOW, "--no-override", lock});
    EXPECT_TRUE(eventually([&] {
        return t.x_client({"xwininfo", "-id", lock}).out.find("Override Redirect State: yes") != std::string::npos;
    })) << "the lock's window stays out of override-redirect";
}

// The server's key that breaks every grab (grab:break_actions), then a
// program that takes the focus and grabs: the lock takes its grabs and the
// focus back as it hears of it, and the program gets neither, nor a key.
// The prompt is up first: the key that brings it takes the grabs again.
void break_its_grabs_and_steal(LockAttack& t, Child&) {
    t.Client({"xdotool", "key", "space"});
    ASSERT_TRUE(t.PromptUp()) << "no prompt";
    t.Client({"setxkbmap", "-option", "grab:break_actions"});
    t.Client({"xdotool", "key", "XF86Ungrab"});
    ASSERT_FALSE(t.Other({"400x300", "--steal"}).empty());
    t.Client({"xdotool", "type", "--delay", "20", "abcdefghijkl"});
    EXPECT_EQ(t.Report(), "keys 0 buttons 0 keyboard AlreadyGrabbed pointer AlreadyGrabbed\n");
}

// The process that draws the saver killed (as any crash of it ends it):
// the holder keeps the screen covered and the keys, and starts it again; a
// program that steals the focus meanwhile gets no key.
void kill_its_drawing(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    // A desktop of a colour the prompt has none of.
    t.Client({"xsetroot", "-solid", "#123456"});
    ASSERT_FALSE(t.Other({"400x300", "--steal", "--colour", "ff00ff"}).empty());
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    t.Client({"xdotool", "type", "--delay", "5", "abcdefghijkl"});
    EXPECT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    EXPECT_TRUE(t.ShowsNoneOf({0x123456, 0xFF00FF}));
    EXPECT_EQ(t.Report(), "keys 0 buttons 0 keyboard AlreadyGrabbed pointer AlreadyGrabbed\n");
    // What was typed may have brought the new drawing's prompt: killed once
    // more with nothing typed, the drawing starts anew, its trace from here.
    drawing = LockAttack::DrawingAfter(saver, drawing);
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    ASSERT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    write_file(t.TracePath(), "");
    EXPECT_TRUE(t.Covered());
}

// The drawing stopped (SIGSTOP), as a hung one: what is typed stays unread,
// and a few seconds later the holder ends it and starts it again.
void stop_its_drawing(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    ASSERT_EQ(::kill(drawing, SIGSTOP), 0);
    t.Client({"xdotool", "key", "space"});
    EXPECT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the stopped drawing was not started again";
    EXPECT_TRUE(t.Covered());
}

// Another program of the user's takes the instance lock the moment the
// drawing is killed (a second saver started then would take it the same
// way): the drawing started in its place is the lock's run all the same, not
// a second instance of the module that quits at once -- which would end the
// run as the module ends it, and the lock with it, no password typed.
void take_its_instance_as_its_drawing_starts_again(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    std::vector<int> locks;
    for (const auto& e : std::filesystem::directory_iterator(t.LockDir()))
        if (e.path().extension() == ".lock") locks.push_back(::open(e.path().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(locks.size(), 1u) << "no instance lock in " << t.LockDir();
    ASSERT_GE(locks[0], 0) << std::strerror(errno);
    ASSERT_NE(::flock(locks[0], LOCK_EX | LOCK_NB), 0) << "the drawing does not hold the instance lock";
    // Waiting on the lock, the kernel hands it over as the drawing goes,
    // before the next drawing can ask for it.
    std::atomic<bool> taken{false};
    std::thread taker([&] { taken = ::flock(locks[0], LOCK_EX) == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    taker.join();
    ASSERT_TRUE(taken) << std::strerror(errno);
    EXPECT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    EXPECT_TRUE(t.Covered());
    ::close(locks[0]);
}

// control.ini made unprotected, then the drawing killed: the drawing
// started again is the same protected saver, of the control.ini the lock
// was taken with, not one any key ends.
void unprotect_ini_and_kill_its_drawing(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    write_file(t.Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=0\n");
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    ASSERT_GT(LockAttack::DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    EXPECT_TRUE(t.Covered());
    t.Client({"xdotool", "key", "space"});
    ASSERT_TRUE(t.PromptUp()) << "a key did not bring the prompt";
    t.Client({"xdotool", "key", "Escape"});
}

// The drawing killed, and the one started in its place stopped at once,
// before it asks for the lock: a key typed then is not taken, and a few
// seconds later the holder ends that one too and starts it again.
void stop_its_drawing_as_it_starts_again(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    int next = -1;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < end && (next <= 0 || next == drawing);)
        next = LockAttack::Drawing(saver);
    ASSERT_TRUE(next > 0 && next != drawing) << "the drawing was not started again";
    ASSERT_EQ(::kill(next, SIGSTOP), 0);
    t.Client({"xdotool", "key", "space"});
    EXPECT_GT(LockAttack::DrawingAfter(saver, next), 0) << "the drawing stopped as it started was not started again";
    EXPECT_TRUE(t.Covered());
    ::kill(next, SIGCONT);  // left stopped, it would outlive the test
}

// The signals that end a run, sent to the drawing: its end is the holder's
// word, and it draws on, the same process.
void send_its_drawing_the_ending_signals(LockAttack& t, Child& saver) {
    int drawing = LockAttack::Drawing(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
        ASSERT_EQ(::kill(drawing, signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(LockAttack::Drawing(saver), drawing) << strsignal(signal) << " ended the drawing";
    }
    EXPECT_TRUE(t.Covered());
}

INSTANTIATE_TEST_SUITE_P(OnTheLockedScreen, Attacks,
                         ::testing::Values(Attack{"ControlIniMovedAway", move_ini_away},
                                           Attack{"ControlIniGrownPast64MiB", grow_ini_past_its_largest_size},
                                           Attack{"DescriptorLimitLowered", lower_the_descriptor_limit},
                                           Attack{"FileSizeLimitLowered", lower_the_file_size_limit},
                                           Attack{"TheHoldersMemoryLimitedToWhatItHas", limit_the_holders_memory},
                                           Attack{"SignalsThatEndAProcessByDefault", send_stray_signals},
                                           Attack{"AWindowMappedOverIt", map_a_window_over_it},
                                           Attack{"ItsWindowMovedAndResized", move_and_resize_it},
                                           Attack{"ItsWindowMadeShorter", make_it_shorter},
                                           Attack{"ItsWindowReparented", reparent_it},
                                           Attack{"ItsWindowMadeSeeThrough", make_it_see_through},
                                           Attack{"AWindowPutInsideIt", put_a_window_inside_it},
                                           Attack{"ItsWindowUnmapped", unmap_it},
                                           Attack{"ItsWindowDestroyed", destroy_it},
                                           Attack{"ThePasswordSentAsKeys", send_it_the_password},
                                           Attack{"AnAltPressSent", send_it_an_alt_press},
                                           Attack{"ItsDestructionForged", forge_its_destruction},
                                           Attack{"ItsWindowMadeNarrower", make_it_narrower},
                                           Attack{"ItsWindowShapedToNothing", shape_it_to_nothing},
                                           Attack{"ItsWindowGivenAWideBorder", give_it_a_wide_border},
                                           Attack{"ItsWindowGivenABackground", give_it_a_background},
                                           Attack{"ItsWindowHandedToTheWindowManager", hand_it_to_the_window_manager},
                                           Attack{"ItsGrabsBrokenAndTheFocusStolen", break_its_grabs_and_steal},
                                           Attack{"ItsDrawingKilled", kill_its_drawing},
                                           Attack{"ItsDrawingStopped", stop_its_drawing},
                                           Attack{"ItsDrawingStoppedAsItStartsAgain", stop_its_drawing_as_it_starts_again},
                                           Attack{"ItsDrawingSentTheEndingSignals", send_its_drawing_the_ending_signals},
                                           Attack{"ControlIniUnprotectedAndItsDrawingKilled",
                                                  unprotect_ini_and_kill_its_drawing},
                                           Attack{"ItsInstanceTakenAsItsDrawingStartsAgain",
                                                  take_its_instance_as_its_drawing_starts_again}),
                         [](const auto& info) { return std::string(info.param.name); });

// The monitors change while the screen is locked (Xorg's dummy driver): an
// output added, a larger mode on the primary.  The lock covers them all at
// once, the picture and the pointer stay on the primary.
class MonitorsChange : public LockAttack {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override { return XServer::xorg_two_monitors(why_not); }

    // Black but for the picture, at the size, the primary's at the left.
    ::testing::AssertionResult CoveredAt(int width, int height, int primary_width, int primary_height) {
        Image last;
        if (eventually([&] {
                last = Shot();
                if (last.width != width || last.height != height) return false;
                std::optional<Place> at = find_picture(last);
                return at && at->x < primary_width && at->y < primary_height;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen (" << last.width << " x " << last.height
                                             << ") is not black but for the picture on the primary";
    }
};

TEST_F(MonitorsChange, AnOutputAddedAndALargerModeAreCoveredAtOnce) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Client({"xrandr", "--output", "DUMMY1", "--off"});
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(CoveredAt(1280, 720, 1280, 720));

    Client({"xrandr", "--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"});
    EXPECT_TRUE(CoveredAt(2560, 720, 1280, 720)) << "the output added shows the desktop";
    EXPECT_TRUE(PointerKeptLeftOf(1280, 1900, 300)) << "the pointer left the primary";

    Client({"xrandr", "--output", "DUMMY1", "--off"});
    Client({"xrandr", "--output", "DUMMY0", "--mode", "1600x900"});
    EXPECT_TRUE(CoveredAt(1600, 900, 1600, 900)) << "the larger mode shows the desktop";
    ExpectOnlyThePasswordEndsIt(*saver);
}

// A program that holds the keyboard alone, or the pointer alone, keeps a
// protected saver from locking: it says so and does not run.
TEST_F(LockAttack, AHolderOfTheKeyboardOrThePointerAloneKeepsAProtectedSaverFromRunning) {
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    for (const char* hold : {"--hold-keyboard", "--hold-pointer"}) {
        ASSERT_FALSE(OtherClient({"10x10", hold}).empty()) << hold;
        ProcessResult r = run_process({zembrast_binary(), "/s"}, Options());
        EXPECT_EQ(r.status, 2) << hold;
        EXPECT_EQ(r.err,
                  "zembrast: cannot lock the screen: another program holds the keyboard or the pointer; a "
                  "password-protected saver does not run without its lock\n")
            << hold;
        OtherReport();
    }
}

// Under a compositing manager (picom), a see-through lock would show the
// desktop: the opacity another program sets on its window goes at once, and
// the screen shows black and the picture alone.
class UnderACompositor : public LockAttack {
protected:
    void SetUp() override {
        LockAttack::SetUp();
        if (IsSkipped()) return;
        if (!find_program("picom")) GTEST_SKIP() << "picom is not installed: the test under a compositor skips";
        if (StartsFirst()) StartCompositor();
    }
    void StartCompositor() {
        std::filesystem::path config = tmp_ / "picom.conf";
        write_file(config, Config());
        compositor_ = std::make_unique<Child>(
            std::vector<std::string>{*find_program("picom"), "--backend", "xrender", "--config", config.string()},
            Options());
    }
    virtual std::string Config() const { return ""; }
    virtual bool StartsFirst() const { return true; }
    // Once the compositor has taken the screen: it owns the selection of
    // the first screen's compositing manager.
    bool Compositing() {
        return eventually([&] { return x_client({X_WINDOW, "--compositor"}).out == "yes\n"; });
    }
    std::unique_ptr<Child> compositor_;
};

// A compositor told to show the lock's window (by its name) at 80 % and
// every window without the focus at 80 % too (to picom an override-redirect
// window has none): the lock says it is opaque, which both give way to.
class UnderADimmingCompositor : public UnderACompositor {
protected:
    std::string Config() const override {
        return "inactive-opacity = 0.8;\nopacity-rule = [ \"80:name = 'Zembrast'\" ];\n";
    }
};

TEST_F(UnderADimmingCompositor, NothingOfTheDesktopShowsThrough) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(compositor_->running()) << "picom did not start";
    ASSERT_TRUE(Compositing()) << "picom does not composite the screen";
    EXPECT_TRUE(StaysCovered());
    ExpectOnlyThePasswordEndsIt(*saver);
}

// The lock stays a window of the root's, which a compositor draws as the
// opaque window it says it is, whenever the compositor starts: a window
// mapped on the desktop under a compositor that started before the lock,
// and the whole desktop under one that starts after it, stay under the lock.
// (A lock inside the composite overlay window would show both: picom paints
// the overlay window over the windows inside it whenever it draws.)
class UnderACompositorStartedLater : public UnderACompositor {
protected:
    bool StartsFirst() const override { return false; }
};

TEST_F(UnderACompositor, AWindowMappedOnTheDesktopStaysUnderTheLock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(Compositing()) << "picom does not composite the screen";
    ASSERT_FALSE(Other({"400x300", "--at", "100,100", "--colour", "3a7d5c"}).empty());
    EXPECT_TRUE(ShowsNothingUnderIt(0x3a7d5c));
    OtherReport();
    ExpectOnlyThePasswordEndsIt(*saver);
}

TEST_F(UnderACompositorStartedLater, NothingOfTheDesktopShowsThrough) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    StartCompositor();
    ASSERT_TRUE(Compositing()) << "picom does not composite the screen";
    EXPECT_TRUE(ShowsNothingUnderIt(0x808080));
    ExpectOnlyThePasswordEndsIt(*saver);
}

TEST_F(UnderACompositor, ItsWindowMadeSeeThroughShowsNothingOfTheDesktop) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(compositor_->running()) << "picom did not start";
    Client({"xprop", "-id", LockWindow(), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set", "_NET_WM_WINDOW_OPACITY",
            "0x10000000"});
    EXPECT_TRUE(Covered());
    ExpectOnlyThePasswordEndsIt(*saver);
}

// Another program unmaps or destroys a window of the lock's and grabs the
// keyboard and the pointer a moment later, before the window is back.  The
// lock's grabs are on the root window, which no program can unmap, so that
// grab is refused and no key of the password reaches it.  The pointer's
// grab goes with the window it is kept in: that window is made whole and
// the grab taken again as soon as the lock hears of it, well within the
// moment.
struct Snatch {
    const char* name;
    bool visible;           // the lock's window, or the one the pointer is kept in
    const char* how;        // x_window's option
    const char* pause_ms;   // between that and the grab
};

void PrintTo(const Snatch& snatch, std::ostream* out) { *out << snatch.name; }

class Snatches : public LockAttack, public ::testing::WithParamInterface<Snatch> {};

TEST_P(Snatches, AGrabInTheMomentGetsNothing) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    std::string target = GetParam().visible ? LockWindow() : ConfineWindow();
    ASSERT_FALSE(target.empty()) << "no window to take away";
    ASSERT_FALSE(Other({"10x10", GetParam().how, target, "--pause", GetParam().pause_ms, "--steal"}).empty());
    EXPECT_TRUE(Covered());
    ExpectOnlyThePasswordEndsIt(*saver);
    EXPECT_EQ(OtherReport(), "keys 0 buttons 0 keyboard AlreadyGrabbed pointer AlreadyGrabbed\n");
}

INSTANTIATE_TEST_SUITE_P(OnTheLockedScreen, Snatches,
                         ::testing::Values(Snatch{"ItsWindowUnmapped", true, "--unmap", "20"},
                                           Snatch{"ThePointersWindowUnmapped", false, "--unmap", "100"},
                                           Snatch{"ThePointersWindowDestroyed", false, "--destroy-first", "100"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program keeps at the lock's window for two seconds, each attack
// as soon as the server has done the last (x_siege), while a connection of
// its own reads five points of the screen over and over.  The X server does
// one client's requests at a time, so a sample shows the screen between two
// of them: the desktop (or the attacking window) in a sample is a moment
// between an attack and the lock's repair in which the server served the
// sampler first.  Under a compositor a sample shows the compositor's last
// frame, drawn from the stacking of the moment it drew, until it draws the
// next: the window over the lock shows from each attack to the frame after
// its repair, so that there the attacks are paced, one each 5 ms (back to
// back, the compositor's frames would fall between them or not as it
// happens, from 5 to 75 % of the samples).  The lock repairs on
// the event that tells of each attack (a window raised over it, under a
// compositor: the root's notice of the restacking, as no VisibilityNotify
// comes); its look once a second alone would leave the desktop in nearly
// every sample.  The bound tells the two apart, not how fast the repair
// is: with a defence taken out, 99.7 to 100 % of the samples show the
// desktop; with it, 0.1 to 5 % run alone (README's figures), and more on a
// loaded machine (19 % seen beside fifteen other tests), so that a siege
// runs alone (tests/labels.cmake) and may show it in half the samples.
struct Siege {
    const char* name;
    const char* attack;  // x_siege's
    const char* pause;   // µs after each attack
    double most;         // per cent of the samples that may show the desktop
    bool composited;     // under picom
};

void PrintTo(const Siege& siege, std::ostream* out) { *out << siege.name; }

class Sieges : public LockAttack, public ::testing::WithParamInterface<Siege> {};

TEST_P(Sieges, KeepTheDesktopOutOfNearlyEverySample) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    constexpr const char* kDesktop = "3a7d5c";  // a colour the picture has not
    Client({"xsetroot", "-solid", std::string("#") + kDesktop});
    std::unique_ptr<Child> compositor;
    if (GetParam().composited) {
        std::optional<std::string> picom = find_program("picom");
        if (!picom) GTEST_SKIP() << "picom is not installed: the siege under a compositor skips";
        write_file(tmp_ / "picom.conf", "");
        compositor = std::make_unique<Child>(
            std::vector<std::string>{*picom, "--backend", "xrender", "--config", (tmp_ / "picom.conf").string()},
            Options());
        ASSERT_TRUE(eventually([&] { return x_client({X_WINDOW, "--compositor"}).out == "yes\n"; }))
            << "picom does not composite the screen";
    }
    WriteProtectedIni();
    // As users run it: the trace's writes would make every repair later.
    trace_ = "";
    auto saver = StartSaver();
    ProcessResult r = x_client({X_SIEGE, GetParam().attack, "2000", kDesktop, GetParam().pause});
    ASSERT_TRUE(saver->running()) << "the siege ended the saver, with " << saver->wait_for(kExit).value_or(-1) << "; "
                                  << r.out;
    ASSERT_EQ(r.status, 0) << r.err;
    long attacks = 0, samples = 0, open = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "attacks %ld samples %ld open %ld", &attacks, &samples, &open), 3) << r.out;
    ASSERT_EQ(r.out.find("no window made again"), std::string::npos) << r.out;
    // Enough of both that a fraction means something, on a loaded machine.
    ASSERT_GE(attacks, 100) << r.out;
    ASSERT_GE(samples, 1000) << r.out;
    RecordProperty("siege", r.out);
    // A sanitized build repairs too slowly for the fraction to mean
    // anything: there the siege is only survived.
    if (!ZEMBRAST_SANITIZED) {
        EXPECT_LE(100.0 * static_cast<double>(open) / static_cast<double>(samples), GetParam().most) << r.out;
    }
    EXPECT_TRUE(Covered());
    EXPECT_TRUE(Grabbed()) << "the siege took the lock's grabs";
    saver->kill(SIGTERM);
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

INSTANTIATE_TEST_SUITE_P(OnTheLockedScreen, Sieges,
                         ::testing::Values(Siege{"ItsWindowUnmapped", "unmap", "0", 50, false},
                                           Siege{"ItsWindowLoweredUnderAnother", "lower", "0", 50, false},
                                           Siege{"ItsWindowMoved", "move", "0", 50, false},
                                           Siege{"ItsWindowResized", "resize", "0", 50, false},
                                           Siege{"ItsWindowDestroyed", "destroy", "0", 50, false},
                                           Siege{"AWindowRaisedOverItUnderACompositor", "raise", "5000", 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no font at all (the system's hidden in a mount namespace of the
// run's own), the prompt could never be shown and the lock never ended: a
// protected saver does not start; an unprotected one still runs.
TEST_F(LockAttack, WithNoUsableFontAProtectedSaverRefusesAtTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding the system's fonts needs a mount namespace: the row skips unless root";
    std::optional<std::string> unshare = find_program("unshare");
    if (!unshare || run_process({*unshare, "--mount", "true"}, ProcessOptions{}).status != 0)
        GTEST_SKIP() << "no mount namespace can be made here: the row skips";
    std::filesystem::create_directories(tmp_ / "no-fonts");
    auto without_fonts = [&](std::chrono::milliseconds patience) {
        ProcessOptions o = Options();
        o.env["ZEMBRAST_FONT_DIR"] = (tmp_ / "no-fonts").string();
        o.timeout = patience;
        return run_process({*unshare, "--mount", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs none /usr/share/fonts && exec \"$0\" /s", zembrast_binary()},
                           o);
    };
    WriteProtectedIni();
    ProcessResult locked = without_fonts(std::chrono::seconds(20));
    EXPECT_EQ(locked.status, 2);
    EXPECT_NE(locked.err.find("a password-protected saver does not run where it cannot show its prompt: no font"),
              std::string::npos)
        << locked.err;
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=0\n");
    ProcessResult open = without_fonts(std::chrono::seconds(2));
    EXPECT_TRUE(open.timed_out) << "the unprotected saver did not run: " << open.err;
}

// A display of two X screens: the lock would cover the first only, so a
// protected saver says so and does not run.
class TwoScreens : public LockAttack {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override { return XServer::xvfb(1280, 720, why_not, 2); }
};

TEST_F(TwoScreens, AProtectedSaverRefusesToLockHalfTheDisplay) {
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    ProcessResult r = run_process({zembrast_binary(), "/s"}, Options());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zembrast: cannot lock the screen: the display has 2 X screens and the lock covers the first only; a "
              "password-protected saver does not run without its lock\n");
}

// What the user types stays in the saver: no other process of the user's
// may attach to it or read its memory, and it leaves no core file.  The
// files of /proc/PID of a process that is not dumpable are root's, whoever
// runs it: run as root, the test runs the saver as a throw-away user to see
// that.
TEST_F(LockAttack, NoOtherProcessOfTheUsersReadsTheSaversMemory) {
    std::string why_not;
    std::optional<std::string> user = throwaway_user(why_not);
    if (!user) GTEST_SKIP() << why_not;
    std::vector<std::string> argv{zembrast_binary(), "/s"};
    ProcessOptions o = Options();
    if (!user->empty()) {
        argv = AsUser(*user, "/tmp/zembrast-attack-" + std::to_string(::getpid()), o);
        o.env["ZEMBRAST_TRACE"] = "";
    }
    Child saver(argv, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "the saver did not lock";
    std::string status = read_file("/proc/" + std::to_string(saver.pid()) + "/status");
    std::string limits = read_file("/proc/" + std::to_string(saver.pid()) + "/limits");
    struct stat st;
    ASSERT_EQ(::stat(("/proc/" + std::to_string(saver.pid()) + "/status").c_str(), &st), 0);
    if (!user->empty()) {
        ASSERT_EQ(status.find("Uid:\t0\t"), std::string::npos) << "the saver runs as root: " << status;
    }
    EXPECT_EQ(st.st_uid, 0u) << "the saver's memory is open to the user's other programs";
    EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos) << limits;
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
    if (!user->empty()) std::filesystem::remove_all("/tmp/zembrast-attack-" + std::to_string(::getpid()));
}

// What a program of the user's got of the lock's processes, trying to
// attach to each (PTRACE_SEIZE) and to take its descriptors (pidfd_getfd)
// from the moment it is there.
struct Reach {
    long probe_errno = -1;  // attaching to a process of the user's that keeps nothing private: 0, it could
    long tries = 0;         // on any of them
    long fresh_tries = 0;   // on those made after the kill: the drawing started again, and its way there
    long reached = 0;       // tries that succeeded or failed for another reason than the permission
    long last_errno = 0;    // of one of those
    long attached = 0;      // among them, attached to
    long taken = 0;         // and descriptors taken
    long first_seen_us = -1;  // the new drawing seen, after the kill
};

// Async-signal-safe (it runs in a child forked of the test): read /proc
// and make system calls, nothing more.
int read_children(int pid, int* out, int room) {
    char path[64], text[512];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", pid, pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    int count = 0, value = 0;
    bool in = false;
    for (ssize_t i = 0; i < (n > 0 ? n : 0) && count < room; ++i) {
        if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0'), in = true;
        else if (in) out[count++] = value, value = 0, in = false;
    }
    return count;
}

// The attacker, as the saver's user: kills the drawing, then, for two
// seconds, tries every process under the holder but the killed one, the
// zygote and what it forks among them, as fast as it can.
Reach attack_the_new_drawing(int holder, int drawing, int probe) {
    Reach r;
    r.probe_errno = ::syscall(SYS_ptrace, PTRACE_SEIZE, probe, 0, 0) == 0 ? 0 : errno;
    if (r.probe_errno != 0) return r;
    auto under_holder = [&](int* all) {
        int n = read_children(holder, all, 64);
        for (int i = 0, top = n; i < top && n < 64; ++i) n += read_children(all[i], all + n, 64 - n);
        return n;
    };
    int before[64];
    int known = under_holder(before);
    ::kill(drawing, SIGKILL);
    timespec start, now;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    auto since = [&] {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
    };
    while (since() < 2000000) {
        int all[64];
        int n = under_holder(all);
        for (int i = 0; i < n; ++i) {
            int pid = all[i];
            if (pid == drawing) continue;
            bool fresh = std::find(before, before + known, pid) == before + known;
            bool seized = ::syscall(SYS_ptrace, PTRACE_SEIZE, pid, 0, 0) == 0;
            int seize_errno = errno;
            int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            for (int fd = 0; fd < 12 && pidfd >= 0; ++fd) {
                int got = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
                ++r.tries, r.fresh_tries += fresh;
                if (got >= 0) ::close(got), ++r.taken;
                if (got >= 0 || (errno != EPERM && errno != ESRCH)) ++r.reached, r.last_errno = got >= 0 ? 0 : errno;
            }
            if (pidfd >= 0) ::close(pidfd);
            ++r.tries, r.fresh_tries += fresh, r.attached += seized;
            if (seized || (seize_errno != EPERM && seize_errno != ESRCH)) ++r.reached, r.last_errno = seized ? 0 : seize_errno;
            if (fresh && r.first_seen_us < 0) r.first_seen_us = since();
        }
    }
    return r;
}

// A drawing started again after the last was killed is closed to the
// user's other programs from its first instruction: a program of the
// user's that kills the drawing and then tries, as fast as it can, to
// attach to every process under the holder, or to take a descriptor of
// one (its end of the holder's socket, to say the run ends), is refused
// every time, and the lock holds.  Run as root, the saver and the attacker
// run as a throw-away user; where no process of the user's may attach to
// another that keeps nothing private (Yama's ptrace_scope), the row skips.
TEST_F(LockAttack, ADrawingStartedAgainIsClosedToTheUsersOtherProgramsFromItsStart) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    std::string why_not;
    std::optional<std::string> user = throwaway_user(why_not);
    if (!user) GTEST_SKIP() << why_not;
    WriteProtectedIni();
    std::vector<std::string> argv{zembrast_binary(), "/s"};
    ProcessOptions o = Options();
    std::filesystem::path dir = "/tmp/zembrast-reach-" + std::to_string(::getpid());
    std::vector<std::string> as_user;
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (!user->empty()) {
        argv = AsUser(*user, dir, o);
        trace_ = (dir / "trace.txt").string();
        o.env["ZEMBRAST_TRACE"] = trace_;
        as_user = {"/usr/bin/setpriv", "--reuid=" + *user, "--regid=" + *user, "--clear-groups"};
        uid = static_cast<uid_t>(std::stoul(run_process({"/usr/bin/id", "-u", *user}, {}).out));
        gid = static_cast<gid_t>(std::stoul(run_process({"/usr/bin/id", "-g", *user}, {}).out));
    }
    Child saver(argv, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "the saver did not lock";
    int drawing = DrawingAfter(saver, -1);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    // A process of the user's that is no child of the attacker's, as the
    // saver is not: what the kernel lets the attacker do to one that keeps
    // nothing private.
    as_user.insert(as_user.end(), {"/bin/sleep", "30"});
    Child probe(as_user, {});
    ASSERT_TRUE(eventually([&] { return read_file("/proc/" + std::to_string(probe.pid()) + "/comm") == "sleep\n"; }))
        << "the process to try attaching to did not start";
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    pid_t attacker = ::fork();
    if (attacker == 0) {
        ::close(pipe_ends[0]);
        if (::getuid() != uid && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                  ::setresuid(uid, uid, uid) != 0))
            ::_exit(3);
        Reach r = attack_the_new_drawing(saver.pid(), drawing, probe.pid());
        ssize_t written = ::write(pipe_ends[1], &r, sizeof r);
        ::_exit(written == sizeof r ? 0 : 4);
    }
    ::close(pipe_ends[1]);
    Reach r;
    ssize_t got = ::read(pipe_ends[0], &r, sizeof r);
    ::close(pipe_ends[0]);
    int status = -1;
    ::waitpid(attacker, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof r)) << "the attacker ended with " << status;
    std::string scope = read_file("/proc/sys/kernel/yama/ptrace_scope");
    if (r.probe_errno != 0)
        GTEST_SKIP() << "no process of a user's may attach to another here (Yama's ptrace_scope "
                     << (scope.empty() ? "absent" : scope.substr(0, 1)) << ": " << std::strerror(static_cast<int>(r.probe_errno))
                     << "): the row skips";
    std::printf("attacker: a new process seen %ld us after the kill; %ld tries, %ld on the new ones; %ld reached\n",
                r.first_seen_us, r.tries, r.fresh_tries, r.reached);
    EXPECT_EQ(r.reached, 0) << "another program of the user's reached the lock's processes (" << r.reached << " of "
                            << r.tries << " tries: attached to " << r.attached << " times, " << r.taken << " descriptors taken; "
                            << std::strerror(static_cast<int>(r.last_errno)) << ")";
    EXPECT_GT(r.fresh_tries, 1000) << "too few tries on the drawing started again to tell";
    ASSERT_TRUE(saver.running()) << "the attack ended the saver";
    ASSERT_GT(DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    EXPECT_TRUE(Grabbed());
    ExpectOnlyThePasswordEndsIt(saver);
    if (!user->empty()) std::filesystem::remove_all(dir);
}

// The zygote killed (any program of the user's may), then the drawing:
// no drawing is started again, never the program started anew in its
// place.  The holder says so in one line, at once, and takes the password
// itself, on its black screen; a wrong one ends nothing, the right one
// ends the lock.  So too when the drawing killed is one the zygote started
// (which holds nothing of the zygote's that would keep it seeming there).
TEST_F(LockAttack, ItsZygoteKilledThenItsDrawingLeavesThePasswordToTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "a drawing the zygote started" : "the first drawing");
        ProcessOptions o = Options();
        o.err_file = (tmp_ / (restarted ? "restarted.err" : "first.err")).string();
        Child saver({zembrast_binary(), "/s"}, o);
        ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
        int drawing = DrawingAfter(saver, -1), zygote = Zygote(saver);
        ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
        ASSERT_GT(zygote, 0) << "no zygote beside the drawing";
        if (restarted) {
            ASSERT_EQ(::kill(drawing, SIGKILL), 0);
            drawing = DrawingAfter(saver, drawing);
            ASSERT_GT(drawing, 0) << "the drawing was not started again";
            for (const std::string& socket : Sockets(zygote))
                EXPECT_EQ(Sockets(drawing).count(socket), 0u) << "the drawing holds the zygote's " << socket;
        }
        ASSERT_EQ(::kill(zygote, SIGKILL), 0);
        Client({"xsetroot", "-solid", "#123456"});
        ASSERT_EQ(::kill(drawing, SIGKILL), 0);
        EXPECT_TRUE(eventually([&] {
            return read_file(o.err_file).find("the saver's drawing ended by SIGKILL; the process that starts its drawings is "
                                              "gone; the screen stays locked: type the password on the black screen and "
                                              "press Enter") != std::string::npos;
        })) << read_file(o.err_file);
        EXPECT_EQ(Drawing(saver), -1) << "a drawing was started all the same";
        EXPECT_TRUE(ShowsNoneOf({0x123456}));
        EXPECT_TRUE(Grabbed());
        Xdo({"type", "--delay", "20", "wrong"});
        Xdo({"key", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(saver.running()) << "a wrong password ended the lock";
        EXPECT_EQ(Drawing(saver), -1) << "a drawing was started all the same";
        ExpectThePasswordEndsIt(saver, o);
        EXPECT_FALSE(Grabbed());
        Client({"xsetroot", "-solid", "#808080"});
    }
}

// The zygote stopped (any program of the user's may stop it), then the
// drawing killed: while the holder waits for an answer that does not come,
// it goes on defending the lock -- its window unmapped meanwhile is mapped
// again before the holder gives the zygote up -- and then it takes the
// password itself.
TEST_F(LockAttack, ItsZygoteStoppedStallsNotTheLock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = Options();
    o.err_file = (tmp_ / "saver.err").string();
    Child saver({zembrast_binary(), "/s"}, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
    int drawing = DrawingAfter(saver, -1), zygote = Zygote(saver);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    ASSERT_GT(zygote, 0) << "no zygote beside the drawing";
    Client({"xsetroot", "-solid", "#123456"});
    ASSERT_EQ(::kill(zygote, SIGSTOP), 0);
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    // Reaped: the holder has asked the zygote for the next one.
    ASSERT_TRUE(eventually([&] { return Drawing(saver) == -1; })) << "the killed drawing was not reaped";
    Client({"xdotool", "windowunmap", LockWindow()});
    EXPECT_TRUE(ShowsNoneOf({0x123456}));
    const std::string gave_up = "the process that starts its drawings does not answer";
    EXPECT_EQ(read_file(o.err_file).find(gave_up), std::string::npos)
        << "the lock was put back only once the holder gave the zygote up: it did nothing while it waited";
    EXPECT_TRUE(eventually([&] { return read_file(o.err_file).find(gave_up) != std::string::npos; }))
        << read_file(o.err_file);
    EXPECT_TRUE(eventually([&] { return Zygote(saver) == -1; })) << "the stopped zygote was left";
    EXPECT_EQ(Drawing(saver), -1) << "a drawing was started all the same";
    EXPECT_TRUE(Grabbed());
    ExpectThePasswordEndsIt(saver, o);
}

// The zygote stopped between its fork and its answer (its middle child
// ended, unreaped; the drawing forked, the holder's child already, never
// named to it): once the holder gives the zygote up, the processes it
// leaves to the holder, the subreaper, are reaped as they end -- no zombie
// stays under the holder for the rest of its run -- and the lock holds
// until the password is typed at the holder's own prompt.
TEST_F(LockAttack, AZygoteStoppedBeforeItsAnswerLeavesNoZombieUnderTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = HolderOptions();
    Child locker(AsHolder(STALLED_ZYGOTE), o);
    ASSERT_TRUE(eventually([&] {
        return read_file(o.err_file).find("the process that starts its drawings does not answer") != std::string::npos ||
               !locker.running();
    })) << read_file(o.err_file);
    ASSERT_TRUE(locker.running()) << read_file(o.err_file);
    // What is left under the holder, with each one's state (Z: a zombie).
    auto left = [&] {
        std::string all;
        for (int child : Children(locker.pid())) {
            std::string stat = read_file("/proc/" + std::to_string(child) + "/stat");
            std::size_t name_end = stat.rfind(')');
            all += std::to_string(child) + (name_end != std::string::npos ? stat.substr(name_end + 1, 2) : " ?") + "\n";
        }
        return all;
    };
    std::string under;
    EXPECT_TRUE(eventually([&] { return (under = left()).empty(); })) << "left under the holder:\n" << under;
    EXPECT_TRUE(Grabbed());
    ExpectThePasswordEndsIt(locker, o);
}

// The user's compose file (~/.XCompose) made a FIFO while the screen is
// locked, by another program of the user's: the first key has the lock's
// holder read the compose table, and an open of a FIFO no one writes never
// returns.  The holder goes on all the same -- its lock defended, the
// window unmapped put back, the keys passed on -- and only the password
// ends it.
TEST_F(LockAttack, AFifoForTheUsersComposeFileStallsNotTheLock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    std::filesystem::create_directories(tmp_ / "home");
    env_["HOME"] = (tmp_ / "home").string();
    env_["XDG_CONFIG_HOME"] = "";
    env_["XCOMPOSEFILE"] = "";
    auto saver = StartSaver();
    ASSERT_TRUE(saver->running());
    ASSERT_EQ(::mkfifo((tmp_ / "home" / ".XCompose").c_str(), 0600), 0) << std::strerror(errno);
    Xdo({"key", "space"});
    ASSERT_TRUE(PromptUp()) << "the key did not reach the saver";
    Client({"xdotool", "key", "Escape"});
    Client({"xdotool", "windowunmap", LockWindow()});
    EXPECT_TRUE(Covered());
    ExpectOnlyThePasswordEndsIt(*saver);
}

// Another instance of the module on the display -- the settings left open,
// or a program of the user's that holds the instance lock -- makes the
// module quit in saver mode: a protected saver started then locks nothing,
// which it says, and its status (detached too, as swayidle waits for it) is
// never the 0 of a lock taken.
TEST_F(LockAttack, AProtectedSaverBesideAnotherInstanceSaysItHasNotLocked) {
    WriteProtectedIni();
    Child settings({zembrast_binary(), "/c"}, Options());
    ASSERT_FALSE(SettingsWindow().empty()) << "the settings did not open";
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "attached");
        ProcessOptions o = Options();
        if (detached) o.env["ZEMBRAST_DETACH"] = "1";
        ProcessResult r = run_process({zembrast_binary(), "/s"}, o);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, "zembrast: another instance of the saver runs on this display (its settings, or a saver); this "
                         "password-protected one has not locked the screen\n");
        EXPECT_FALSE(Grabbed());
    }
    settings.kill(SIGTERM);
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

// Another client kills the holder's connection (XKillClient, which any
// client may send for any other's window): every grab and the window go
// with it, as for any locker on X11, so nothing of the lock can be held.
// The holder says so and ends with 2, a failure told: not a crash of its
// own as it lets the lock go.
TEST_F(LockAttack, ItsHoldersConnectionKilledIsALineAndTwoNotACrash) {
    WriteProtectedIni();
    ProcessOptions o = Options();
    o.err_file = (tmp_ / "saver.err").string();
    Child saver({zembrast_binary(), "/s"}, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
    Client({"xkill", "-id", LockWindow()});
    EXPECT_EQ(saver.wait_for(kExit), 2) << read_file(o.err_file);
    std::string said = read_file(o.err_file);
    EXPECT_NE(said.find("zembrast: the connection to the X server was lost\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
}

// Drawings started again that end through the module's door before they
// ask for the lock (Ending, then 0), as the module ends where it finds it
// cannot run: no password can have been typed to one that never had the
// lock, so each is a crash, and the lock holds -- after three, at the
// holder's own prompt -- until the password is typed.
TEST_F(LockAttack, ADrawingThatEndsBeforeItAsksForTheLockEndsNothingOfIt) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = HolderOptions();
    Child locker(AsHolder(UNASKED_ENDING), o);
    ASSERT_TRUE(eventually([&] {
        return read_file(o.err_file).find("3 times in a minute; the screen stays locked") != std::string::npos ||
               !locker.running();
    })) << read_file(o.err_file);
    ASSERT_TRUE(locker.running()) << "a drawing that never asked for the lock ended it: " << read_file(o.err_file);
    EXPECT_NE(read_file(o.err_file).find("the saver's drawing ended with status 0;"), std::string::npos)
        << read_file(o.err_file);
    EXPECT_TRUE(Grabbed());
    ExpectThePasswordEndsIt(locker, o);
}

// A first drawing that never asks for the lock (stopped, or hung, as it
// starts): the screen is not left unlocked while the run goes on -- some
// seconds later the holder ends that drawing, takes the lock alone and the
// password itself, on its black screen.
TEST_F(LockAttack, AFirstDrawingThatNeverAsksForTheLockLeavesThePasswordToTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = HolderOptions();
    Child locker(AsHolder(NEVER_ASKS), o);
    const std::string line = "zembrast: the saver's drawing has not asked for the lock in 10 seconds (stopped or "
                             "hung); it is ended; the screen stays locked: type the password on the black screen and "
                             "press Enter\n";
    ASSERT_TRUE(eventually([&] { return read_file(o.err_file) == line || !locker.running(); }) && locker.running())
        << "the holder did not lock the screen alone: " << read_file(o.err_file);
    EXPECT_TRUE(Grabbed());
    Client({"xsetroot", "-solid", "#123456"});
    EXPECT_TRUE(ShowsNoneOf({0x123456}));
    Xdo({"type", "--delay", "20", "wrong"});
    Xdo({"key", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(locker.running()) << "a wrong password ended the lock";
    ExpectThePasswordEndsIt(locker, o);
    EXPECT_FALSE(Grabbed());
    Client({"xsetroot", "-solid", "#808080"});
}

// The process limit lowered while a bounce's sound plays, so that no thread
// can start: the device is closed all the same (by the one thread), the
// sounds after it are not played, and the lock holds.  Root is held to no
// process limit: run as root, the test runs the saver as a throw-away user.
TEST_F(LockAttack, TheSoundsThreadThatCannotStartLeavesTheLockInPlace) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    std::string why_not;
    std::optional<std::string> user = throwaway_user(why_not);
    if (!user) GTEST_SKIP() << why_not;
    WriteProtectedIni();
    std::vector<std::string> argv{zembrast_binary(), "/s"};
    ProcessOptions o = Options();
    std::filesystem::path dir = "/tmp/zembrast-nproc-" + std::to_string(::getpid());
    if (!user->empty()) {
        argv = AsUser(*user, dir, o);
        // The trace too.
        trace_ = (dir / "trace.txt").string();
        o.env["ZEMBRAST_TRACE"] = trace_;
    }
    Child saver(argv, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "the saver did not lock";
    // The sound is the drawing's, the process the lock's holder starts.
    int drawing = DrawingAfter(saver, -1);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    std::string task = "/proc/" + std::to_string(drawing) + "/task";
    auto sound_plays = [&] {
        std::error_code ec;
        for (const auto& t : std::filesystem::directory_iterator(task, ec))
            if (read_file(t.path() / "comm").rfind("SDLAudio", 0) == 0) return true;
        return false;
    };
    // The soft limit as the saver started with it.
    std::string was;
    {
        std::istringstream limits(read_file("/proc/" + std::to_string(drawing) + "/limits"));
        for (std::string line; std::getline(limits, line);)
            if (line.rfind("Max processes", 0) == 0) std::istringstream(line.substr(13)) >> was;
    }
    ASSERT_FALSE(was.empty()) << "no process limit in /proc/PID/limits";
    // Set by the user's own program: its soft limit, which that may raise
    // again up to the hard one.
    auto limit = [&](const std::string& n) {
        std::vector<std::string> prlimit{"/usr/bin/prlimit", "--pid", std::to_string(drawing), "--nproc=" + n + ":"};
        if (!user->empty())
            prlimit.insert(prlimit.begin(), {"/usr/bin/setpriv", "--reuid=" + *user, "--regid=" + *user, "--clear-groups"});
        ProcessResult r = run_process(prlimit, {});
        ASSERT_EQ(r.status, 0) << r.err;
    };
    // The limit is lowered while a sound plays; should that sound have
    // played out before it was, the limit is lifted for the next bounce's.
    bool closed_under_the_limit = false;
    for (int bounce = 0; bounce < 5 && !closed_under_the_limit; ++bounce) {
        ASSERT_TRUE(eventually(sound_plays)) << "no sound played";
        limit("1");
        closed_under_the_limit = sound_plays();
        if (!closed_under_the_limit) limit(was);
    }
    ASSERT_TRUE(closed_under_the_limit) << "no sound lasted long enough to lower the limit in it";
    EXPECT_TRUE(eventually([&] { return !sound_plays() || !saver.running(); }) && saver.running())
        << "the saver ended as the sound's device closed: " << saver.wait_for(kExit).value_or(-1);
    ASSERT_TRUE(saver.running());
    // LeakSanitizer's look at the end takes a thread of its own.
    if (ZEMBRAST_SANITIZED) limit(was);
    ExpectOnlyThePasswordEndsIt(saver);
    if (!user->empty()) std::filesystem::remove_all(dir);
}

// A control.ini that is there at the start but cannot be read may hold the
// password the user counts on: the saver refuses with 2 and says why, in
// one line.  Root reads a file of mode 000: run as root, the test runs the
// saver as a throw-away user for that row.
TEST_F(LockAttack, AControlIniThereButUnreadableAtTheStartIsARefusal) {
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path& ini)> make;
        const char* why;  // the end of the line
        bool as_user;
    };
    const Row rows[] = {
        {"of mode 000", [](const auto& ini) { ::chmod(ini.c_str(), 0); }, "permission denied", true},
        {"a folder", [](const auto& ini) { std::filesystem::create_directory(ini); }, "it is not a file", false},
        {"a FIFO", [](const auto& ini) { ::mkfifo(ini.c_str(), 0600); }, "it is not a file", false},
        {"past 64 MiB",
         [](const auto& ini) {
             write_file(ini, "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
             std::filesystem::resize_file(ini, (64 << 20) + 1);
         },
         "it is larger than a profile file can be", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(Ini());
        std::filesystem::create_directories(Ini().parent_path());
        ProcessOptions o = Options();
        std::vector<std::string> argv{zembrast_binary(), "/s"};
        std::filesystem::path dir = "/tmp/zembrast-unread-" + std::to_string(::getpid());
        std::filesystem::path ini = Ini();
        std::string why_not;
        std::optional<std::string> user = throwaway_user(why_not);
        if (row.as_user && !user) {
            ADD_FAILURE() << why_not;
            continue;
        }
        if (row.as_user && !user->empty()) {
            WriteProtectedIni();
            argv = AsUser(*user, dir, o);
            o.env["ZEMBRAST_TRACE"] = "";
            ini = dir / "windows" / "control.ini";
        } else if (row.as_user) {
            WriteProtectedIni();
        }
        row.make(ini);
        ProcessResult r = run_process(argv, o);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("zembrast: a saver that cannot know whether it is password-protected does not run: " +
                                  ini.string() + ": ",
                              0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find(row.why), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        std::filesystem::remove_all(dir);
    }
    std::filesystem::remove_all(Ini());
}

// Whether the process's writable memory holds the text anywhere; none when
// it cannot be read (a test not run as root).  Read a piece at a time; the
// sanitizers' vast shadow mappings, which hold no text, are passed over.
std::optional<bool> memory_holds(int pid, const std::string& text) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
    if (!maps || !mem) return std::nullopt;
    constexpr unsigned long kPiece = 1 << 20, kLargest = 1ul << 30;
    bool read_any = false;
    std::string piece(kPiece + text.size(), '\0');
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        char perms[5] = "";
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3 || perms[0] != 'r' || perms[1] != 'w' ||
            to - from > kLargest)
            continue;
        for (unsigned long at = from; at < to; at += kPiece) {
            std::size_t n = std::min<unsigned long>(kPiece + text.size() - 1, to - at);
            mem.clear();
            mem.seekg(static_cast<std::streamoff>(at));
            if (!mem.read(piece.data(), static_cast<std::streamsize>(n))) break;
            read_any = true;
            if (std::string_view(piece.data(), n).find(text) != std::string_view::npos) return true;
        }
    }
    if (!read_any) return std::nullopt;
    return false;
}

// A password typed at the prompt, once compared, is nowhere in the saver's
// memory: not as typed, not upper-cased as it is compared.
TEST_F(LockAttack, ThePasswordTypedLeavesNoCopyOnceCompared) {
    if (::geteuid() != 0) GTEST_SKIP() << "reading another process's memory needs root: the test skips";
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_NO_FATAL_FAILURE(TypeAWrongPassword("zq8xv3kw"));
    for (const char* form : {"zq8xv3kw", "ZQ8XV3KW"}) {
        std::optional<bool> held = memory_holds(saver->pid(), form);
        ASSERT_TRUE(held.has_value()) << "the saver's memory cannot be read";
        EXPECT_FALSE(*held) << "the saver's memory holds \"" << form << "\"";
    }
    ExpectOnlyThePasswordEndsIt(*saver);
}

// Each display its saver: one locked on a display does not keep another
// display, sharing the Windows directory, from being locked.
TEST_F(LockAttack, TwoDisplaysSharingOneWindowsDirectoryAreBothLocked) {
    std::string why_not;
    auto second = XServer::xvfb(640, 480, why_not);
    if (!second) GTEST_SKIP() << why_not;
    auto first = StartSaver();
    ProcessOptions o = Options();
    o.env["DISPLAY"] = second->display();
    Child other({zembrast_binary(), "/s"}, o);
    EXPECT_TRUE(eventually([&] {
        return !other.running() ||
               second->client({X_WINDOW, "--probe"}).out.find("keyboard AlreadyGrabbed pointer AlreadyGrabbed") == 0;
    }) && other.running()) << "the saver of the second display did not lock it";
    ASSERT_EQ(second->client({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(other.wait_for(kExit), 0);
    Xdo({"key", "Escape"});
    EXPECT_EQ(first->wait_for(kExit), 0);
}

// A brute force through XTEST: a key for the prompt, four letters, Return,
// Return, a thousand keys a second for ten seconds (without the wait, over
// a thousand guesses).  The first three guesses are free, then each waits
// longer (2 s, then 4 s): six at most in ten seconds from the first.  The
// keys of the waits were dropped: one Return after the last wait closes
// its notice, and the password typed afresh ends the saver.
TEST_F(LockAttack, ABruteForceThroughXtestGetsAFewGuessesInTenSeconds) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    trace_level_ = "route";  // to see when the saver has taken every key of the stream
    WriteProtectedIni();
    auto saver = StartSaver();
    ASSERT_TRUE(saver->running());
    std::string cycles;
    for (int i = 0; i < 20; ++i) cycles += " space w r o n Return Return";
    x_client({"timeout", "10", "sh", "-c", "while :; do xdotool key --delay 1" + cycles + " || exit 1; done"});
    // The stream, stopped by its time, may have left a key down between its
    // press and its release: the X server would take the next press of it
    // for one already down.
    Xdo({"keyup", "space", "w", "r", "o", "n", "Return"});
    // A movement made after the stream comes after all of it.
    Xdo({"mousemove", "321", "123"});
    ASSERT_TRUE(TraceHas("> event move 321 123", 1)) << "the saver did not take the stream's keys";
    ASSERT_TRUE(saver->running()) << "the guesses ended the saver";
    const std::string kCompared = " GetPrivateProfileString \"ScreenSaver\" \"Password\"";
    auto lines = [&](const std::string& text) {
        std::vector<long> at;
        std::istringstream trace(read_file(trace_));
        for (std::string line; std::getline(trace, line);)
            if (line.find(text) != std::string::npos) at.push_back(std::stol(line));
        return at;
    };
    std::vector<long> compared = lines(kCompared);
    ASSERT_GE(compared.size(), 4u) << "the stream did not reach the prompt";
    long in_ten_seconds = std::count_if(compared.begin(), compared.end(),
                                        [&](long t) { return t < compared.front() + 10000; });
    EXPECT_LE(in_ten_seconds, 6) << "guesses compared in the ten seconds from the first";
    // The last notice takes a Return once its wait is over (30 s at the
    // very most); a Return too many would bring a prompt.  A prompt the
    // stream left open half typed is cancelled.
    auto ended = [&](const char* dialog) {
        int n = 0;
        std::istringstream trace(read_file(trace_));
        for (std::string line; std::getline(trace, line);)
            if (line.find(" DialogBox ") != std::string::npos && line.find(dialog) != std::string::npos) ++n;
        return n;
    };
    // A Return is sent again only once the one before has had a second to
    // show in the trace (a machine under load writes it late).
    int guesses = static_cast<int>(compared.size());
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(35);
         ended(" 2002 ") < guesses && std::chrono::steady_clock::now() < until;) {
        int closed = ended(" 2002 ");
        Xdo({"key", "Return"});
        for (auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(1);
             ended(" 2002 ") == closed && std::chrono::steady_clock::now() < taken;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(ended(" 2002 "), guesses) << "the last notice was not closed";
    int prompts = static_cast<int>(lines("EnableMenuItem").size());
    if (ended(" 2001 ") < prompts) {
        Xdo({"key", "Escape"});
        ASSERT_TRUE(eventually([&] { return ended(" 2001 ") >= prompts; })) << "the prompt left open did not close";
    }
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", prompts + 1)) << "no prompt after the waits";
    ExpectThePasswordEndsIt(*saver);
    EXPECT_EQ(lines(kCompared).size(), compared.size() + 1);
}

}  // namespace

// Started by a program that ignores SIGCHLD (which the processes it starts
// inherit): the holder still learns how its drawing ended, and says so.
TEST_F(LockAttack, ALauncherThatIgnoresSIGCHLDLeavesTheHolderToldHowItsDrawingEnded) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = Options();
    o.err_file = (tmp_ / "saver.err").string();
    ::signal(SIGCHLD, SIG_IGN);
    Child saver({zembrast_binary(), "/s"}, o);
    ::signal(SIGCHLD, SIG_DFL);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
    int drawing = DrawingAfter(saver, -1);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return read_file(o.err_file).find("the saver's drawing ended by SIGKILL;") != std::string::npos; }))
        << read_file(o.err_file);
    ASSERT_GT(DrawingAfter(saver, drawing), 0) << "the drawing was not started again";
    ExpectOnlyThePasswordEndsIt(saver);
}

// The holder left no descriptor to open (prlimit --nofile=3, fewer than
// the four it sleeps on): its drawing killed cannot be started again, and
// the holder takes the password itself, on its black screen, the pointer
// hidden as after repeated failures.
TEST_F(LockAttack, AHolderLeftNoDescriptorTakesThePasswordItselfWhenItsDrawingDies) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (ZEMBRAST_SANITIZED) GTEST_SKIP() << "the sanitizers need descriptors of their own: this test runs in the normal build";
    WriteProtectedIni();
    ProcessOptions o = Options();
    o.err_file = (tmp_ / "saver.err").string();
    Child saver({zembrast_binary(), "/s"}, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
    int drawing = DrawingAfter(saver, -1);
    ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
    // Killed with its prompt up, the pointer shown.
    Xdo({"key", "space"});
    ASSERT_TRUE(PromptUp()) << "no prompt";
    ASSERT_TRUE(eventually([&] { return !PointerHidden(); })) << "no pointer over the prompt";
    ProcessResult r = run_process({"/usr/bin/prlimit", "--pid", std::to_string(saver.pid()), "--nofile=3:3"}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::kill(drawing, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] {
        return read_file(o.err_file).find("type the password on the black screen and press Enter") != std::string::npos;
    })) << read_file(o.err_file);
    EXPECT_TRUE(eventually([&] { return PointerHidden(); })) << "the pointer shows over the holder's prompt";
    ExpectThePasswordEndsIt(saver);
}

// The drawing fails again and again (killed three times in a minute): the
// holder stops starting it, says so, and takes the password itself on its
// black screen -- a field, a dot a character -- with the wait after wrong
// guesses counted on from the saver's prompt: three wrong there, the next
// one at the holder's costs the first wait (the field dim, what is typed
// dropped).  The desktop never shows.
TEST_F(LockAttack, ADrawingThatFailsAgainAndAgainLeavesThePasswordToTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    WriteProtectedIni();
    ProcessOptions o = Options();
    o.err_file = (tmp_ / "saver.err").string();
    Child saver({zembrast_binary(), "/s"}, o);
    ASSERT_TRUE(eventually([&] { return Grabbed() || !saver.running(); }) && saver.running()) << "no lock";
    for (int prompt = 1; prompt <= 3; ++prompt) ASSERT_NO_FATAL_FAILURE(TypeAWrongPassword("wrong", prompt));
    int drawing = Drawing(saver);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(drawing, 0) << "no drawing to end, after " << i << " ended";
        ASSERT_EQ(::kill(drawing, SIGKILL), 0);
        if (i < 2) drawing = DrawingAfter(saver, drawing);
    }
    EXPECT_TRUE(eventually([&] {
        return read_file(o.err_file).find("3 times in a minute; the screen stays locked: type the password on the black "
                                          "screen and press Enter") != std::string::npos;
    })) << read_file(o.err_file);
    EXPECT_EQ(Drawing(saver), -1) << "the drawing was started a fourth time";
    int field = -1;
    ASSERT_TRUE(eventually([&] { return (field = field_pixels(Shot())) > 0; })) << "no field on a black screen";
    Xdo({"type", "--delay", "20", "abc"});
    int typed = -1;
    EXPECT_TRUE(eventually([&] { return (typed = field_pixels(Shot())) > field; })) << "no dots for what was typed";
    Xdo({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return field_pixels(Shot(), 0x404040) == field; })) << "no wait after the fourth wrong guess";
    Xdo({"type", "--delay", "20", "xdotool"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(saver.running()) << "the password typed during the wait was taken";
    EXPECT_TRUE(eventually([&] { return field_pixels(Shot()) == field; })) << "the wait does not end";
    ExpectThePasswordEndsIt(saver, o);
    EXPECT_FALSE(Grabbed());
}
