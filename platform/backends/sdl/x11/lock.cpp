#include "backends/sdl/x11/lock.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <thread>

namespace platform::sdl::x11 {

std::unique_ptr<ScreenLock> ScreenLock::take(Display* display, Window window, const Rect& confine,
                                             std::chrono::milliseconds patience, std::string& why) {
    std::unique_ptr<ScreenLock> lock(new ScreenLock(display, window));
    // Told when anything covers the window or takes it off the screen, on
    // top of what SDL listens to -- but for the focus and the pointer's
    // crossings: SDL lets go of the grabs of a window that the focus or the
    // pointer leaves (and, without the focus, of one it enters), so SDL
    // hears of neither, and the lock takes the focus back itself.
    constexpr long kNotForSdl = FocusChangeMask | EnterWindowMask | LeaveWindowMask;
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    XSelectInput(display, window, (a.your_event_mask | VisibilityChangeMask | StructureNotifyMask) & ~kNotForSdl);
    // Those the window had before (of its mapping) go unread.
    XSync(display, False);
    for (XEvent e; XCheckWindowEvent(display, window, kNotForSdl, &e);) {
    }
    // Where the pointer stays: an input-only window of the root's, at the
    // bottom of the stack, so that the lock window has no child: SDL never
    // frees the list of children it asks for at each ConfigureNotify.
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), confine.left, confine.top, &left, &top, &child);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    lock->confine_ = XCreateWindow(display, DefaultRootWindow(display), left, top,
                                   static_cast<unsigned>(confine.width()), static_cast<unsigned>(confine.height()), 0, 0,
                                   InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, lock->confine_);
    XLowerWindow(display, lock->confine_);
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
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
    return lock;
}

ScreenLock::~ScreenLock() {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    if (confine_) XDestroyWindow(display_, confine_);
    XFlush(display_);
}

bool ScreenLock::grab() {
    // Owner events off: every key and button is reported to this window,
    // whichever window the pointer or the focus is in.
    int keyboard = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(display_, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, confine_, None, CurrentTime);
    return keyboard == GrabSuccess && pointer == GrabSuccess;
}

void ScreenLock::raise() {
    XMapRaised(display_, window_);
    XFlush(display_);
}

void ScreenLock::on_event(const XEvent& e) {
    if (e.xany.window != window_) return;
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
    // The four questions at once, on the connection's XCB side: one round
    // trip a second, not four.
    xcb_connection_t* c = XGetXCBConnection(display_);
    XFlush(display_);
    xcb_query_tree_cookie_t tree = xcb_query_tree(c, static_cast<xcb_window_t>(DefaultRootWindow(display_)));
    xcb_get_input_focus_cookie_t focus = xcb_get_input_focus(c);
    xcb_grab_keyboard_cookie_t keyboard = xcb_grab_keyboard(c, 0, static_cast<xcb_window_t>(window_), XCB_CURRENT_TIME,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_pointer_cookie_t pointer = xcb_grab_pointer(
        c, 0, static_cast<xcb_window_t>(window_),
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION, XCB_GRAB_MODE_ASYNC,
        XCB_GRAB_MODE_ASYNC, static_cast<xcb_window_t>(confine_), XCB_NONE, XCB_CURRENT_TIME);
    // Above every other child of the root, or raised again; the focus ours.
    bool covered = false, unfocused = false;
    if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, tree, nullptr)) {
        int count = xcb_query_tree_children_length(r);
        covered = count > 0 && xcb_query_tree_children(r)[count - 1] != window_;
        std::free(r);
    }
    if (xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, focus, nullptr)) {
        unfocused = r->focus != window_;
        std::free(r);
    }
    std::free(xcb_grab_keyboard_reply(c, keyboard, nullptr));
    std::free(xcb_grab_pointer_reply(c, pointer, nullptr));
    if (covered) raise();
    if (unfocused) XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
}

}  // namespace platform::sdl::x11
