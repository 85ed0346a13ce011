// The run-time start-up: reads the platform's settings, brings up the
// backend and the platform, and calls the module's WinMain once with the
// command line as the host gave it (the arguments after the program's name,
// joined by single blanks).  WinMain's result is the exit status.
#include "base/private_memory.h"
#include "base/say.h"
#include "session.h"
#include "startup/detach.h"
#include "startup/holder_handoff.h"
#include "startup/make_backend.h"
#include "startup/run_kind.h"
#include "startup/settings.h"
#include "startup/signals.h"
#include "trace/route.h"
#include "trace/trace.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifndef __EMSCRIPTEN__
#include "holder/wire.h"
#endif

#include <cstdio>

namespace {

using platform::startup::RunKind;
using platform::startup::Settings;
using platform::startup::hold_ending_signals;
using platform::startup::ignore_stray_signals;

void fail(const std::string& message) { platform::say(message); }

// The display a run covers, for its instance lock: one saver a display.
// Headless runs have none; the screen of an X display is no other display.
std::string display_of(const Settings& settings) {
    if (settings.backend == Settings::BackendKind::Headless) return "";
    if (!settings.x11_display.empty()) {
        std::string display = settings.x11_display;
        std::size_t colon = display.rfind(':'), dot = display.rfind('.');
        if (colon != std::string::npos && dot != std::string::npos && dot > colon) display.erase(dot);
        return "x11 " + display;
    }
    return "wayland " + settings.wayland_display;
}

int run(int argc, char** argv);

}  // namespace

namespace {

// The status a run ends with.  A page's run has given the browser its turn
// at every wait, so that its main returns to nobody: it ends itself.
int ended(int status) {
#ifdef __EMSCRIPTEN__
    emscripten_force_exit(status);
#endif
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // No exception leaves the program: a fault of the system's it did not
    // foresee is one line and status 2 all the same.
    try {
        return ended(run(argc, argv));
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return ended(2);
}

namespace {

int run(int argc, char** argv) {
    platform::keep_memory_private();
    hold_ending_signals();
    Settings settings;
    std::string error;
    if (!platform::startup::read_settings(settings, error)) {
        fail(error);
        return 2;
    }
    if (settings.trace && !platform::trace::open(*settings.trace, error)) {
        fail(error);
        return 2;
    }
    platform::trace::set_route(settings.trace_route);
    std::optional<std::string> window;
    std::optional<std::string> line =
        platform::startup::module_command_line(std::vector<std::string>(argv + 1, argv + argc), window, error);
    if (!line) {
        fail(error);
        return 2;
    }
    std::string cmdline = *line;
    const platform::ModuleImage& image = platform::application_image();
    std::optional<RunKind> kind = platform::startup::run_kind(image, cmdline, settings, window, error);
    if (!kind) {
        fail(error);
        return 2;
    }
    if (kind->must_lock()) ignore_stray_signals();
    platform::Fd told;
    std::function<void()> shown;
#ifndef __EMSCRIPTEN__  // a page's run has no process of its own to leave
    if (settings.detach && kind->display_mode() == platform::DisplayMode::Fullscreen) {
        told = platform::startup::detach(error);
        if (!told.valid()) {
            fail(error);
            return 2;
        }
        shown = [&told] { platform::startup::tell_shown(told); };
    }
    // A protected saver on X, or on sway's overlay lock, holds its lock in a
    // process of its own, which this one becomes; the drawing goes on here,
    // in a process forked of it.
    if (platform::startup::held_by_holder(settings, *kind)) {
        std::string refused = platform::startup::hand_to_holder(told, settings, kind->profile_text,
                                                                platform::startup::uses_wayland(settings, *kind));
        if (!refused.empty()) {
            fail(refused);
            return 2;
        }
    }
    if (int socket = settings.holder_socket; socket >= 0) {
        platform::startup::leave_ending_to_holder();
        shown = [socket] {
            platform::holder::Message m;
            m.kind = platform::holder::Kind::Shown;
            platform::holder::send(socket, m);
        };
    }
#endif
    int status = 0;
    std::unique_ptr<platform::Backend> backend = platform::startup::make_backend(settings, *kind, status, shown);
    if (!backend) return status;

    // A host that lends its windows decides itself which saver runs where
    // (one a monitor, the next while the last one ends): a hosted run takes
    // no instance lock.
    std::filesystem::path lock_dir = kind->hosted() ? std::filesystem::path() : settings.lock_dir;
    // The settings are a run the user sits in front of, with no stderr to
    // read when started from the desktop: failures are shown there too.  A
    // saver's screen is not interrupted by them.  A saver's prompt makes
    // each wrong guess beyond the first few cost a wait.  A lock's drawing
    // started again is the run's instance still: another process that took
    // the instance lock as the last drawing went is no previous instance,
    // which the module would quit for, ending the run and the lock with it.
    platform::Session session(std::move(backend), image,
                              {settings.windows_dir, lock_dir, settings.font_dir, display_of(settings), !kind->saver,
                               kind->saver, settings.started_again});
    // A lock's drawing is the same run however often it starts: control.ini
    // as the lock was taken with, whatever the file says now.
    if (kind->protected_saver)
        session.profiles.hold(kind->profile, std::move(kind->profile_text), settings.holder_socket >= 0);
#ifndef __EMSCRIPTEN__
    if (settings.holder_socket >= 0)
        session.guesses.resume(settings.guesses_before, settings.wait_left, session.backend().now());
#endif
    // A lock that could not show its prompt could never be ended: its
    // dialogs' font is loaded now, while it can be, or the run refuses.
    if (kind->must_lock() && !session.gdi.fonts.get("System", 8, true)) {
        fail("a password-protected saver does not run where it cannot show its prompt: " +
             session.gdi.fonts.error());
        return 2;
    }
    try {
        // A run told to stop ends as the module ends: the saver with 0, the
        // settings with 1.
        INT result = WinMain(session.task.instance(), session.task.previous_instance(), cmdline.data(), SW_SHOWNORMAL);
        status = static_cast<int>(result) & 0xFF;
        // The module quits in saver mode where another instance of it runs
        // (its settings open, or a saver), having shown nothing: a protected
        // one has locked nothing then, which a program waiting for its lock
        // is told, never as a lock taken.
        if (kind->must_lock() && session.task.previous_instance()) {
            fail("another instance of the saver runs on this display (its settings, or a saver); this "
                 "password-protected one has not locked the screen");
            status = 2;
        }
        std::string line = session.backend().end_run();
        if (!line.empty()) std::fprintf(stderr, "%s\n", platform::escaped(line).c_str());
    } catch (const platform::RunStopped& stop) {
        if (!stop.message.empty()) std::fprintf(stderr, "%s\n", platform::escaped(stop.message).c_str());
        status = stop.status;
    }
    if (!platform::trace::close()) {
        fail("the trace could not be written to " + *settings.trace);
        status = 2;
    }
    return status;
}

}  // namespace
