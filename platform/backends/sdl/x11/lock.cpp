#include "backends/sdl/x11/lock.h"

#include "backends/sdl/x11/errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform::sdl::x11 {

namespace {

// Told when anything covers the window, takes it off the screen, moves it,
// changes its properties or puts a window inside it, on top of what SDL
// listens to -- but for the focus and the pointer's crossings: SDL lets go of
// the grabs of a window that the focus or the pointer leaves (and, without
// the focus, of one it enters), so SDL hears of neither, and the lock takes
// the focus back itself.
constexpr long kOurs = VisibilityChangeMask | StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask;
constexpr long kNotForSdl = FocusChangeMask | EnterWindowMask | LeaveWindowMask;

}  // namespace

std::unique_ptr<ScreenLock> ScreenLock::prepare(Display* display, Window window, const Rect& cover,
                                                const Rect& confine, WindowWatch& watch) {
    std::unique_ptr<ScreenLock> lock(new ScreenLock(display, window, watch));
    lock->cover_ = cover;
    lock->confine_rect_ = confine;
    watch.watch(window);
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    XSelectInput(display, window, (a.your_event_mask | kOurs) & ~kNotForSdl);
    // Those the window had before (of its mapping) go unread.
    XSync(display, False);
    for (XEvent e; XCheckWindowEvent(display, window, kNotForSdl, &e);) {
    }
    // Drawn as it is, never see-through: a compositor is asked to leave it
    // alone, and an opacity set on it goes.
    lock->opacity_ = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    lock->bypass_compositor_ = XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False);
    lock->keep_opaque(lock->opacity_);
    lock->keep_opaque(lock->bypass_compositor_);
    lock->make_confine();
    lock->raise();
    return lock;
}

ScreenLock::~ScreenLock() {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    // The windows stay watched: SDL's own requests on a window another
    // program destroyed may still fail.
    if (confine_) XDestroyWindow(display_, confine_);
    XFlush(display_);
}

bool ScreenLock::take(std::chrono::milliseconds patience) {
    // Another program may hold a grab for a moment (an open menu): lockers
    // ask again for a few seconds before they give up.
    auto give_up = std::chrono::steady_clock::now() + patience;
    while (!grab()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
    return true;
}

bool ScreenLock::destroyed() const { return destroyed_ || watch_.gone(window_); }

// Where the pointer stays: an input-only window of the root's, at the bottom
// of the stack, so that the lock window has no child: SDL never frees the
// list of children it asks for at each ConfigureNotify.
void ScreenLock::make_confine() {
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    const Rect& r = confine_rect_;
    confine_ = XCreateWindow(display_, DefaultRootWindow(display_), r.left, r.top, static_cast<unsigned>(r.width()),
                             static_cast<unsigned>(r.height()), 0, 0, InputOnly, CopyFromParent,
                             CWOverrideRedirect | CWEventMask, &attributes);
    watch_.watch(confine_);
    XMapWindow(display_, confine_);
    XLowerWindow(display_, confine_);
}

bool ScreenLock::grab() {
    // Owner events off: every key and button is reported to this window,
    // whichever window the pointer or the focus is in.
    int keyboard = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(display_, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, confine_, None, CurrentTime);
    held_ = keyboard == GrabSuccess && pointer == GrabSuccess;
    return held_;
}

// What the window showed may be lost as it is put back: it is all drawn
// again (the exposure reaches SDL, which tells the platform).
void ScreenLock::repaint() { XClearArea(display_, window_, 0, 0, 0, 0, True); }

void ScreenLock::raise() {
    XMapRaised(display_, window_);
    XFlush(display_);
}

// The opacity set on the window goes; the compositor's bypass stays asked.
void ScreenLock::keep_opaque(Atom property) {
    if (property == opacity_) {
        XDeleteProperty(display_, window_, opacity_);
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool asked = XGetWindowProperty(display_, window_, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                    &after, &data) == Success &&
                 type == XA_CARDINAL && format == 32 && count == 1 && *reinterpret_cast<long*>(data) == 1;
    if (data) XFree(data);
    if (asked) return;
    long one = 1;
    XChangeProperty(display_, window_, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&one), 1);
}

void ScreenLock::on_event(const XEvent& e) {
    if (e.xany.window == confine_) {
        // The pointer's window destroyed by another program: one anew, and
        // the pointer grabbed in it.  The old one stays watched, as requests
        // that named it may still fail.
        if (e.type == DestroyNotify && e.xdestroywindow.window == confine_) {
            make_confine();
            grab();
        }
        return;
    }
    if (e.xany.window != window_) return;
    switch (e.type) {
        case VisibilityNotify:
            if (e.xvisibility.state != VisibilityUnobscured) raise();
            break;
        case UnmapNotify:
            if (e.xunmap.window != window_) break;
            raise();
            grab();
            break;
        case ConfigureNotify: {
            const XConfigureEvent& c = e.xconfigure;
            if (c.window != window_) break;
            if (c.x != cover_.left || c.y != cover_.top || c.width != cover_.width() || c.height != cover_.height()) {
                XMoveResizeWindow(display_, window_, cover_.left, cover_.top, static_cast<unsigned>(cover_.width()),
                                  static_cast<unsigned>(cover_.height()));
                repaint();
            }
            raise();
            break;
        }
        case ReparentNotify: {
            const XReparentEvent& r = e.xreparent;
            Window root = DefaultRootWindow(display_);
            // Taken into another window: back to the root.  A window put into
            // this one: out again, to the root.
            if (r.window == window_ && r.parent != root) {
                XReparentWindow(display_, window_, root, cover_.left, cover_.top);
                raise();
                grab();
                repaint();
            } else if (r.window == window_) {
                // Back at the root: drawn whole again once there, whatever
                // the server kept of it on the way.
                raise();
                repaint();
            } else if (r.parent == window_) {
                XReparentWindow(display_, r.window, root, 0, 0);
            }
            break;
        }
        case CreateNotify:
            if (e.xcreatewindow.parent == window_) XReparentWindow(display_, e.xcreatewindow.window, DefaultRootWindow(display_), 0, 0);
            break;
        case PropertyNotify:
            if (e.xproperty.atom == opacity_ && e.xproperty.state == PropertyNewValue) keep_opaque(opacity_);
            if (e.xproperty.atom == bypass_compositor_) keep_opaque(bypass_compositor_);
            break;
        case DestroyNotify:
            if (e.xdestroywindow.window == window_) destroyed_ = true;
            break;
        default:
            break;
    }
    XFlush(display_);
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
    // Above every other child of the root, or raised again; the focus ours;
    // both grabs ours.
    bool covered = false, unfocused = false, away = false;
    if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, tree, nullptr)) {
        int count = xcb_query_tree_children_length(r);
        const xcb_window_t* children = xcb_query_tree_children(r);
        covered = count > 0 && children[count - 1] != window_;
        away = std::find(children, children + count, static_cast<xcb_window_t>(window_)) == children + count;
        std::free(r);
    }
    // Taken into another window and not put back (its notice missed, or
    // the put-back undone): back to the root now.
    if (away) {
        XReparentWindow(display_, window_, DefaultRootWindow(display_), cover_.left, cover_.top);
        repaint();
    }
    if (xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, focus, nullptr)) {
        unfocused = r->focus != window_;
        std::free(r);
    }
    bool keyboard_held = false, pointer_held = false;
    if (xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(c, keyboard, nullptr)) {
        keyboard_held = r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
    }
    if (xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(c, pointer, nullptr)) {
        pointer_held = r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
    }
    held_ = keyboard_held && pointer_held;
    if (covered) raise();
    if (unfocused) XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
}

void ScreenLock::follow(const Rect& cover, const Rect& confine) {
    cover_ = cover;
    confine_rect_ = confine;
    XMoveResizeWindow(display_, window_, cover.left, cover.top, static_cast<unsigned>(cover.width()),
                      static_cast<unsigned>(cover.height()));
    XMoveResizeWindow(display_, confine_, confine.left, confine.top, static_cast<unsigned>(confine.width()),
                      static_cast<unsigned>(confine.height()));
    raise();
    grab();
}

}  // namespace platform::sdl::x11
