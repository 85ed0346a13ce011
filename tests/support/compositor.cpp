#include "support/compositor.h"

#include "support/labels.h"
#include "support/scenario.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

std::unique_ptr<Compositor> Compositor::start(Kind kind, const fs::path& dir, bool xwayland, std::string& why_not,
                                              const std::vector<std::string>& options,
                                              const std::string& sway_config, const Compositor* host) {
    const char* program = kind == Kind::Sway ? "sway" : "weston";
    starts(program, program);
    for (const char* p : {program, "wtype", "grim", "swaymsg"})
        if (!find_program(p) && (kind == Kind::Sway || std::string(p) == program)) {
            why_not = std::string(p) + " is not installed: the test on a Wayland compositor skips";
            return nullptr;
        }
    if (xwayland && (!find_program("Xwayland") || !find_program("xdpyinfo"))) {
        why_not = "Xwayland or xdpyinfo is not installed: the test through Xwayland skips";
        return nullptr;
    }
    std::optional<std::string> user = throwaway_user(why_not);
    if (!user) return nullptr;
    std::unique_ptr<Compositor> c(new Compositor);
    c->kind_ = kind;
    c->user_ = *user;
    if (!c->user_.empty()) {
        const passwd* pw = ::getpwnam(c->user_.c_str());
        if (!pw) {
            why_not = "no user " + c->user_;
            return nullptr;
        }
        c->uid_ = pw->pw_uid;
        c->gid_ = pw->pw_gid;
    }
    c->runtime_ = dir / "runtime";
    c->home_ = dir / "home";
    fs::create_directories(c->runtime_);
    fs::create_directories(c->home_);
    ::chmod(dir.c_str(), 0755);
    ::chmod(c->runtime_.c_str(), 0700);
    c->give(c->runtime_);
    c->give(c->home_);
    c->socket_ = "wayland-zt";
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    if (kind == Kind::Sway) {
        fs::path config = c->home_ / "sway.config";
        // Xwayland up from the start: the first client of the display is
        // not the one that starts it.
        write_file(config, std::string(xwayland ? "xwayland force\n" : "xwayland disable\n") + sway_config);
        c->give(config);
        argv = {*find_program("sway"), "-c", config.string()};
        env = {{"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}};
        // Nested: two outputs, each a window on the host, that go when it
        // closes them.
        if (host)
            env = {{"WLR_BACKENDS", "wayland"}, {"WLR_RENDERER", "pixman"}, {"WLR_WL_OUTPUTS", "2"},
                   {"WAYLAND_DISPLAY", (host->runtime_ / host->socket_).string()}};
    } else {
        // Drawn in pixels (pixman) and with --debug its screenshooter
        // answers: the pictures of the tests.
        argv = {*find_program("weston"), "--backend=headless-backend.so", "--use-pixman", "--socket=" + c->socket_,
                "--idle-time=0", "--debug"};
    }
    argv.insert(argv.end(), options.begin(), options.end());
    ProcessOptions o;
    c->server_ = std::make_unique<Child>(c->as_user(argv, env), o);
    // sway names its socket itself: the first free wayland-N.
    bool up = eventually([&] {
        if (!c->server_->running()) return true;
        for (const auto& e : fs::directory_iterator(c->runtime_)) {
            std::string name = e.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) {
                c->socket_ = name;
                return kind == Kind::Weston ||
                       c->run({*find_program("swaymsg"), "-t", "get_version"}).status == 0;
            }
        }
        return false;
    });
    if (!up || !c->server_->running()) {
        why_not = std::string(program) + " did not start";
        return nullptr;
    }
    return c;
}

Compositor::~Compositor() {
    keyboard_.reset();
    if (server_) {
        server_->kill(SIGTERM);
        // After a SIGKILL here the destructor of Child still reaps the process.
        if (!server_->wait_for(std::chrono::seconds(5))) server_->kill(SIGKILL);
    }
}

std::vector<std::string> Compositor::as_user(const std::vector<std::string>& argv,
                                             const std::map<std::string, std::string>& extra) const {
    // setpriv becomes the command itself: a signal to the child is one to
    // the command, and nothing of it outlives the child.
    std::vector<std::string> out;
    if (!user_.empty()) {
        out = {*find_program("setpriv"), "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
               "--clear-groups", "--"};
    }
    out.insert(out.end(), {"/usr/bin/env", "-i", "HOME=" + home_.string(), "PATH=/usr/bin:/bin",
                           "XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=" + socket_,
                           "SDL_AUDIODRIVER=dummy", "LANG=C.UTF-8"});
    // Looked up afresh for each command: sway's IPC socket does not exist yet when the server
    // itself is started, so that command gets no SWAYSOCK.
    for (const auto& e : fs::directory_iterator(runtime_)) {
        std::string name = e.path().filename().string();
        if (name.rfind("sway-ipc.", 0) == 0) out.push_back("SWAYSOCK=" + e.path().string());
    }
    // The sanitizers' settings of the test's build (its leak suppressions).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    // env applies its assignments from left to right, so an extra LANG=C overrides the
    // LANG=C.UTF-8 above.
    for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

ProcessResult Compositor::run(const std::vector<std::string>& argv) const {
    ProcessOptions o;
    o.timeout = std::chrono::seconds(10);
    return run_process(as_user(argv), o);
}

void Compositor::give(const fs::path& path) const {
    // A group of -1 leaves the file's group as it is, and without a separate user nothing is
    // changed.
    if (!user_.empty() && ::chown(path.c_str(), uid_, static_cast<gid_t>(-1)) != 0)
        ADD_FAILURE() << "cannot give " << path << " to " << user_;
}

void Compositor::keep_keyboard() {
    // wtype sleeps for 600000 ms, ten minutes, before it types the space, and its virtual keyboard
    // stays for that long.
    keyboard_ = std::make_unique<Child>(as_user({*find_program("wtype"), "-s", "600000", " "}), ProcessOptions{});
    // The keyboard is there once the seat says so to a new client; a short
    // wait is all that is needed, and nothing shows it to the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void Compositor::type(const std::string& text) const { run({*find_program("wtype"), text}); }
void Compositor::press(const std::string& key) const { run({*find_program("wtype"), "-k", key}); }

void Compositor::add_output() const { run({*find_program("swaymsg"), "create_output"}); }

Image Compositor::shot(const std::string& output) const {
    if (kind_ == Kind::Weston) {
        // weston's screenshooter writes every output, side by side, into a
        // file of its own naming in the folder it runs in.
        fs::path dir = home_ / "weston-shots";
        // With the folder emptied first, a PNG found afterwards can only come from this call.
        fs::remove_all(dir);
        fs::create_directories(dir);
        give(dir);
        run({"/bin/sh", "-c", "cd " + dir.string() + " && exec " + *find_program("weston-screenshooter")});
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".png") return read_png(e.path().string());
        return {};
    }
    fs::path file = home_ / ("shot-" + output + ".png");
    // Without this a failing grim would pass off the previous picture as the new one; now it gives
    // an empty image.
    fs::remove(file);
    run({*find_program("grim"), "-o", output, file.string()});
    if (!fs::exists(file)) return {};
    return read_png(file.string());
}

std::string Compositor::x_display(std::string& why_not) const {
    // The display is sway's to name (it takes the first free number, its
    // lock file, as an X server does): asked of sway, asked again until it
    // says one.
    fs::path file = home_ / "display";
    std::string display;
    eventually([&] {
        fs::remove(file);
        run({*find_program("swaymsg"), "exec", "echo $DISPLAY > " + file.string() + ".new && mv " + file.string() +
                                                    ".new " + file.string()});
        for (int i = 0; i < 50 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        display = fs::exists(file) ? read_file(file) : "";
        while (!display.empty() && display.back() == '\n') display.pop_back();
        return !display.empty();
    });
    if (display.size() < 2 || display[0] != ':' || display.find_first_not_of("0123456789", 1) != std::string::npos) {
        why_not = "sway names no X display of its Xwayland (\"" + display + "\")";
        return "";
    }
    // The number is this sway's while its lock names sway (or the Xwayland
    // it started): not another server's that took it before or after.
    std::string lock = read_file("/tmp/.X" + display.substr(1) + "-lock");
    int holder = std::atoi(lock.c_str());
    auto parent_of = [](int pid) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        std::size_t end = stat.rfind(')');
        return end == std::string::npos ? -1 : std::atoi(stat.c_str() + end + 4);  // ") S ppid"
    };
    if (holder <= 0 || (holder != server_->pid() && parent_of(holder) != server_->pid())) {
        why_not = "the lock of the display " + display + " names the process " + std::to_string(holder) + ", not sway (" +
                  std::to_string(server_->pid()) + ")";
        return "";
    }
    // And Xwayland answers there, as the same user.
    bool answers = eventually([&] {
        std::vector<std::string> argv = as_user({*find_program("xdpyinfo"), "-display", display});
        ProcessOptions o;
        o.timeout = std::chrono::seconds(10);
        return run_process(argv, o).status == 0;
    });
    if (!answers) {
        why_not = "Xwayland does not answer on the display " + display;
        return "";
    }
    return display;
}

}  // namespace testsupport
