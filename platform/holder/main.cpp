// zembrast-holder: the holder of a password-protected saver's lock on X11
// and on sway's overlay lock (holder/holder.h), started by the program in
// its place, with the same process: `zembrast-holder --profile FD --drawing
// PID --socket FD --zygote PID --zygote-socket FD [--told FD] [--wayland]`:
// control.ini as the program read it (holder/held_profile.h); the first
// drawing (forked of the program) and the holder's end of their socket; the
// zygote that forks the drawings after it (startup/zygote.h) and the
// holder's end of theirs; ZEMBRAST_DETACH's end to tell; and the Wayland
// compositor's lock in place of X11's.  The display and the rest of its
// settings are the environment's, as the program reads them.
#include "backends/backend.h"
#include "backends/x11/connection.h"
#include "backends/wayland/connection.h"
#include "backends/x11/mode.h"
#include "base/private_memory.h"
#include "base/say.h"
#include "holder/held_profile.h"
#include "holder/holder.h"
#include "profile/inifile.h"
#include "startup/settings.h"
#include "startup/signals.h"

#include <fcntl.h>
#include <signal.h>

#include <charconv>
#include <cstring>
#include <exception>

namespace {

using namespace platform;

// A descriptor handed over on the command line, kept from the processes
// this one starts.
std::optional<Fd> descriptor(const char* text) {
    int fd = -1;
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, fd).ptr != end || fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return std::nullopt;
    return Fd(fd);
}

int run(int argc, char** argv) {
    keep_memory_private();
    // How the drawing ended is waitpid's to tell: SIGCHLD ignored by the
    // program that started this one (kept across exec) would have its end
    // reaped unseen, every end an exit with 0.
    ::signal(SIGCHLD, SIG_DFL);
    startup::hold_ending_signals();
    startup::ignore_stray_signals();
    Fd kept, told, socket, zygote_socket;
    int drawing = -1, zygote = -1;
    bool wayland = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--wayland") {
            wayland = true;
            continue;
        }
        std::optional<Fd> fd;
        if (i + 1 < argc && (a == "--profile" || a == "--told" || a == "--socket" || a == "--zygote-socket"))
            fd = descriptor(argv[i + 1]);
        int pid = -1;
        if (i + 1 < argc && (a == "--drawing" || a == "--zygote")) {
            const char* t = argv[i + 1];
            if (std::from_chars(t, t + std::strlen(t), pid).ptr != t + std::strlen(t)) pid = -1;
        }
        if (fd && a == "--profile") kept = std::move(*fd), ++i;
        else if (fd && a == "--told") told = std::move(*fd), ++i;
        else if (fd && a == "--socket") socket = std::move(*fd), ++i;
        else if (fd && a == "--zygote-socket") zygote_socket = std::move(*fd), ++i;
        else if (pid > 0 && a == "--drawing") drawing = pid, ++i;
        else if (pid > 0 && a == "--zygote") zygote = pid, ++i;
        else {
            say(std::string("zembrast-holder is started by zembrast, not by hand (") + argv[i] + " is none of its arguments)");
            return 2;
        }
    }
    if (!kept.valid() || drawing <= 0 || !socket.valid() || zygote <= 0 || !zygote_socket.valid()) {
        say("zembrast-holder is started by zembrast, not by hand: --profile, --drawing, --socket, --zygote and "
            "--zygote-socket are needed");
        return 2;
    }
    startup::Settings settings;
    std::string error;
    if (!startup::read_settings(settings, error)) {
        say(error);
        return 2;
    }
    // The stored password, for the holder's own prompt: control.ini as the
    // saver read it at its start, which every drawing reads too.
    std::optional<std::string> text = holder::read_profile(kept.get());
    if (!text) {
        say("zembrast-holder is started by zembrast, not by hand: --profile names no control.ini of the saver's");
        return 2;
    }
    holder::HolderOptions options;
    options.stored_password = profile::find_value(*text, "ScreenSaver", "Password").value_or("");
    options.told = std::move(told);
    // The first drawing, forked of the process that became this one, is
    // starting meanwhile: it asks for the lock once it is up.
    holder::Drawer drawer(zygote, std::move(zygote_socket));
    if (!drawer.adopt(drawing, std::move(socket), error)) {
        say(error);
        return 2;
    }
    std::unique_ptr<holder::HeldLock> lock;
    if (wayland) {
        std::unique_ptr<wayland::Connection> connection = wayland::Connection::open(settings.wayland_display, error);
        if (!connection) {
            say(error);
            return 2;
        }
        lock = holder::wayland_lock(std::move(connection), settings.scale, settings.locale);
    } else {
        std::unique_ptr<x11::Connection> connection = x11::Connection::open(settings.x11_display, error);
        if (!connection) {
            say(error);
            return 2;
        }
        int scale = settings.scale ? settings.scale : x11::auto_scale(settings.desktop_scale, connection->screen());
        lock = holder::x11_lock(std::move(connection), scale, settings.locale);
    }
    holder::Holder holder(std::move(lock), std::move(drawer), std::move(options));
    return holder.run();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const platform::RunStopped& stop) {
        if (!stop.message.empty()) std::fprintf(stderr, "%s\n", platform::escaped(stop.message).c_str());
        return stop.status;
    } catch (const std::exception& e) {
        platform::say(e.what());
    }
    return 2;
}
