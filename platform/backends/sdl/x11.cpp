#include "backends/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <thread>

namespace platform::sdl::x11 {

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

unsigned long g_foreign = 0;
bool g_foreign_gone = false;
int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;

// Errors on the foreign window mean that its owner has destroyed it; any
// other error is what it always was.
int on_error(Display* display, XErrorEvent* e) {
    if (g_foreign && e->resourceid == g_foreign) {
        g_foreign_gone = true;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, e) : 0;
}

bool wm_info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

std::optional<Size> window_size(const char* display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return std::nullopt;
    // The handler is the process's, not the connection's: set only while
    // this one asks.
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a;
    Status ok = XGetWindowAttributes(display, static_cast<Window>(window), &a);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!ok || a.width < 1 || a.height < 1) return std::nullopt;
    return Size{a.width, a.height};
}

bool follow_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!wm_info(window, info)) return false;
    g_foreign = info.info.x11.window;
    g_previous_handler = XSetErrorHandler(on_error);
    // Only what tells of its shape: the keyboard and the mouse of that
    // window stay its owner's.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    XFlush(info.info.x11.display);
    return true;
}

bool foreign_window_gone() { return g_foreign_gone; }

// ---------------------------------------------------------------------------
// The lock

struct ScreenLock::Connection {
    Display* display = nullptr;
    Window window = 0;   // SDL's
    Window confine = 0;  // an input-only child the pointer stays in
};

std::unique_ptr<ScreenLock> ScreenLock::take(SDL_Window* window, const Rect& confine,
                                             std::chrono::milliseconds patience, std::string& why) {
    SDL_SysWMinfo info;
    if (!wm_info(window, info)) {
        why = "the window is no X11 window";
        return nullptr;
    }
    std::unique_ptr<ScreenLock> lock(new ScreenLock);
    lock->x_ = std::make_unique<Connection>();
    Connection& x = *lock->x_;
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
    // Told when anything covers the window or takes it off the screen, on
    // top of what SDL listens to -- but for the focus and the pointer's
    // crossings: SDL lets go of the grabs of a window that the focus or the
    // pointer leaves (and, without the focus, of one it enters), so SDL
    // hears of neither, and the lock takes the focus back itself.
    constexpr long kNotForSdl = FocusChangeMask | EnterWindowMask | LeaveWindowMask;
    XWindowAttributes a;
    XGetWindowAttributes(x.display, x.window, &a);
    XSelectInput(x.display, x.window, (a.your_event_mask | VisibilityChangeMask | StructureNotifyMask) & ~kNotForSdl);
    x.confine = XCreateWindow(x.display, x.window, confine.left, confine.top, static_cast<unsigned>(confine.width()),
                              static_cast<unsigned>(confine.height()), 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XMapWindow(x.display, x.confine);
    lock->raise();
    // Another program may hold a grab for a moment (an open menu): lockers
    // ask again for a few seconds before they give up.
    auto give_up = std::chrono::steady_clock::now() + patience;
    while (!lock->grab()) {
        if (std::chrono::steady_clock::now() >= give_up) {
            why = "another program holds the keyboard or the pointer";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
    XFlush(x.display);
    return lock;
}

ScreenLock::~ScreenLock() {
    if (!x_) return;
    XUngrabKeyboard(x_->display, CurrentTime);
    XUngrabPointer(x_->display, CurrentTime);
    if (x_->confine) XDestroyWindow(x_->display, x_->confine);
    XFlush(x_->display);
}

bool ScreenLock::grab() {
    Connection& x = *x_;
    // Owner events off: every key and button is reported to this window,
    // whichever window the pointer or the focus is in.
    int keyboard = XGrabKeyboard(x.display, x.window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(x.display, x.window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, x.confine, None, CurrentTime);
    return keyboard == GrabSuccess && pointer == GrabSuccess;
}

void ScreenLock::raise() {
    XMapRaised(x_->display, x_->window);
    XFlush(x_->display);
}

void ScreenLock::on_event(const XEvent& e) {
    Connection& x = *x_;
    if (e.xany.window != x.window) return;
    switch (e.type) {
        case VisibilityNotify:
            if (e.xvisibility.state != VisibilityUnobscured) raise();
            break;
        case UnmapNotify:
            raise();
            grab();
            break;
        default:
            break;
    }
}

void ScreenLock::check() {
    Connection& x = *x_;
    // Above every other child of the root, or raised again.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display, DefaultRootWindow(x.display), &root, &parent, &children, &count)) {
        if (count > 0 && children[count - 1] != x.window) raise();
        if (children) XFree(children);
    }
    Window focus;
    int revert;
    XGetInputFocus(x.display, &focus, &revert);
    if (focus != x.window) XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
    grab();
    XFlush(x.display);
}

bool is_third_level_key(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    XKeyEvent key = event.xkey;
    KeySym sym = XLookupKeysym(&key, 0);
    return sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
}

}  // namespace platform::sdl::x11
