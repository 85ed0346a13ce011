#include "session.h"

#include "user/controls/controls.h"

#include <cassert>

namespace platform {

namespace {
Session* g_session = nullptr;
}  // namespace

Session::Session(std::unique_ptr<Backend> backend, const ModuleImage& module, SessionOptions options)
    : backend_(std::move(backend)), options_(std::move(options)), guesses(options_.guards_guesses) {
    assert(!g_session && "one platform session at a time");
    g_session = this;
    profile::Store::remove_killed_writes(options_.windows_dir);
    Size screen = backend_->screen_size();
    gdi.init(screen);
    gdi.fonts.look_first_in(options_.font_dir);
    icons.init();
    windows.init(screen);
    input.init(screen);
    user::register_controls();
    HMODULE hmod = modules.load(module);
    task.start(*modules.find(hmod), options_.lock_dir, options_.instance_is_the_runs);
}

Session::~Session() {
    // Any sound still playing stops before the memory it plays from goes.
    backend_->stop_sound();
    // Cleared before the members are destroyed, so has_session() is already false while their
    // destructors run.
    g_session = nullptr;
}

void Session::terminate() {
    terminated_ = true;
    // The handles are gathered first, so that no loop walks the window list while windows are
    // being destroyed.
    std::vector<HWND> tops;
    for (user::Window* top : windows.top_level()) tops.push_back(top->handle);
    for (HWND h : tops) windows.destroy(h);
    queue.post_quit(0);
}

void Session::resize_screen() {
    Size screen = backend_->screen_size();
    gdi.resize_screen(screen);
    input.resize_screen(screen);
    windows.resize_screen(screen);
}

bool has_session() { return g_session != nullptr; }

Session& session() {
    assert(g_session);
    return *g_session;
}

}  // namespace platform
