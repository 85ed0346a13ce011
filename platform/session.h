// The running platform: one Session a process run, owning the backend and
// the state of every subsystem.  The Win16 functions reach it through
// session(); nothing of it outlives the run.
#pragma once

#include "backends/backend.h"
#include "base/handles.h"
#include "gdi/gdi.h"
#include "kernel/module.h"
#include "kernel/resource.h"
#include "kernel/task.h"
#include "profile/store.h"
#include "user/atom.h"
#include "user/dialog.h"
#include "user/guess_delay.h"
#include "user/help.h"
#include "user/hook.h"
#include "user/icon.h"
#include "user/input.h"
#include "user/menu.h"
#include "user/queue.h"
#include "user/window.h"

#include <filesystem>
#include <memory>

namespace platform {

struct SessionOptions {
    std::filesystem::path windows_dir;  // where control.ini lives
    std::filesystem::path lock_dir;     // where running instances leave their lock
    std::filesystem::path font_dir;     // fonts looked for first; empty: the system's only
    std::string display;                // the display the run covers: one instance a display
    bool shows_failures = false;        // the platform's failures shown in message boxes too
    bool guards_guesses = false;        // a saver's run: wrong passwords cost a growing wait
    bool instance_is_the_runs = false;  // a lock's drawing started again: no instance is previous to it
};

class Session {
public:
    // Loads the module and makes its task; the backend decides the screen.
    Session(std::unique_ptr<Backend> backend, const ModuleImage& module, SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Backend& backend() { return *backend_; }
    // The process is told to stop: every window is destroyed, so that the
    // module releases what it holds, and the task's loop is told to quit.
    void terminate();
    bool terminated() const { return terminated_; }
    // The backend's screen has changed its size: GDI, the windows and the
    // pointer follow.
    void resize_screen();
    const std::filesystem::path& windows_dir() const { return options_.windows_dir; }
    const std::string& display() const { return options_.display; }
    // Whether failures the module does not look at are shown on the screen
    // as well as said (user/notice.h).
    bool shows_failures() const { return options_.shows_failures; }

private:
    std::unique_ptr<Backend> backend_;
    SessionOptions options_;
    bool terminated_ = false;

public:
    HandleTable handles;
    profile::Store profiles;
    kernel::Modules modules;
    kernel::Task task;
    kernel::Resources resources;
    gdi::Gdi gdi;
    user::Atoms atoms;
    user::Icons icons;
    user::WindowManager windows;
    user::MessageQueue queue;
    user::Input input;
    user::Hooks hooks;
    user::Dialogs dialogs;
    user::GuessDelay guesses;
    user::HelpViewer help;
    user::Menus menus;
};

bool has_session();
Session& session();

}  // namespace platform
