#include "backends/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <thread>

namespace platform::sdl::x11 {

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The request's number in the core protocol (X_SendEvent of Xproto.h, whose
// names clash with the platform's).
constexpr unsigned char kSendEvent = 25;

unsigned long g_foreign = 0;
bool g_foreign_gone = false;
int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;

// Errors on the foreign window mean that its owner has destroyed it.  SDL
// wakes its waiting thread with a message to its window, sent on a second
// connection, which may reach the server after the window is gone: no harm.
// Any other error is what it always was.
int on_error(Display* display, XErrorEvent* e) {
    if (g_foreign && e->resourceid == g_foreign) {
        g_foreign_gone = true;
        return 0;
    }
    if (e->request_code == kSendEvent && e->error_code == BadWindow) return 0;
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

void catch_errors() {
    if (!g_previous_handler) g_previous_handler = XSetErrorHandler(on_error);
}

bool follow_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!wm_info(window, info)) return false;
    g_foreign = info.info.x11.window;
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
    Window confine = 0;  // an input-only window the pointer stays in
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
    // Those the window had before (of its mapping) go unread.
    XSync(x.display, False);
    for (XEvent e; XCheckWindowEvent(x.display, x.window, kNotForSdl, &e);) {
    }
    // Where the pointer stays: an input-only window of the root's, at the bottom
    // of the stack, so that the lock window has no child: SDL never frees
    // the list of children it asks for at each ConfigureNotify.
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), confine.left, confine.top, &left, &top,
                          &child);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    x.confine = XCreateWindow(x.display, DefaultRootWindow(x.display), left, top,
                              static_cast<unsigned>(confine.width()), static_cast<unsigned>(confine.height()), 0, 0,
                              InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(x.display, x.confine);
    XLowerWindow(x.display, x.confine);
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
    // The four questions at once, on the connection's XCB side: one round
    // trip a second, not four.
    xcb_connection_t* c = XGetXCBConnection(x.display);
    XFlush(x.display);
    xcb_query_tree_cookie_t tree = xcb_query_tree(c, static_cast<xcb_window_t>(DefaultRootWindow(x.display)));
    xcb_get_input_focus_cookie_t focus = xcb_get_input_focus(c);
    xcb_grab_keyboard_cookie_t keyboard = xcb_grab_keyboard(c, 0, static_cast<xcb_window_t>(x.window), XCB_CURRENT_TIME,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_pointer_cookie_t pointer = xcb_grab_pointer(
        c, 0, static_cast<xcb_window_t>(x.window),
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION, XCB_GRAB_MODE_ASYNC,
        XCB_GRAB_MODE_ASYNC, static_cast<xcb_window_t>(x.confine), XCB_NONE, XCB_CURRENT_TIME);
    // Above every other child of the root, or raised again; the focus ours.
    bool covered = false, unfocused = false;
    if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, tree, nullptr)) {
        int count = xcb_query_tree_children_length(r);
        covered = count > 0 && xcb_query_tree_children(r)[count - 1] != x.window;
        std::free(r);
    }
    if (xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, focus, nullptr)) {
        unfocused = r->focus != x.window;
        std::free(r);
    }
    std::free(xcb_grab_keyboard_reply(c, keyboard, nullptr));
    std::free(xcb_grab_pointer_reply(c, pointer, nullptr));
    if (covered) raise();
    if (unfocused) XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
    XFlush(x.display);
}

bool is_third_level_key(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    XKeyEvent key = event.xkey;
    KeySym sym = XLookupKeysym(&key, 0);
    return sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
}

}  // namespace platform::sdl::x11
