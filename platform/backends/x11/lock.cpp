// A saver's full screen on X11, and its lock.  One window over every monitor
// that no window manager moves, shrinks or puts anything above; the keyboard
// and the pointer grabbed on the root window, which no program can unmap,
// so that every key and button comes to this connection whatever is done to
// the window -- the pointer held on the primary monitor.  Only the server's
// own events count: one another program sends (a key, a notice that the
// window is gone) is forged, and changes nothing.  What other programs do to
// the window is undone on the event that tells of it, sent to the server
// before the next event is looked at, with no round trip on the way: moved,
// resized, given a border or reparented, it is put back; shaped, whole
// again; made see-through, opaque again; a window put inside it is put out;
// unmapped, it is mapped again; another window mapped or raised over it (the
// root's children are watched: under a compositor no VisibilityNotify
// comes), it is raised; destroyed, it is made again; the focus taken from
// it, the focus and the grabs are taken back.  It follows the monitors as
// they change.  Two things have no event: its background, set black again
// every second, and its override-redirect flag, set with it and before every
// repair that maps or configures it (it matters only then).  Every fifth
// second (every 50 ms while a grab is lost) it asks, in one round trip,
// whatever an event could have missed: whether it is on top, has the focus,
// holds both grabs, still covers the monitors whole, unshaped and
// borderless, and whether the pointer's window is still there and mapped.
#include "backends/x11/mode.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace platform::x11 {

namespace {

constexpr DWORD kCheckInterval = 1000;  // ms between settings of what no event tells of
constexpr int kChecksAQuestion = 5;     // of those, one in so many asks after all the rest
constexpr DWORD kRetryInterval = 50;    // ms between questions while a grab is lost
constexpr auto kGrabPatience = std::chrono::seconds(3);
constexpr std::uint16_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

class Lock : public Mode {
public:
    using Mode::Mode;

    ~Lock() override {
        xcb_connection_t* c = connection_.c();
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        if (window_) xcb_destroy_window(c, window_);
        if (confine_) xcb_destroy_window(c, confine_);
        xcb_flush(c);
    }

    bool open(std::string&) override {
        screens_ = connection_.screen_count();
        // Xwayland grants grabs over its own windows only: the Wayland
        // clients beside it go on getting every key.
        xwayland_ = connection_.is_xwayland();
        if (xwayland_)
            why_ = "the X server is Xwayland, whose grabs keep nothing from the Wayland clients "
                   "(ZEMBRAST_BACKEND=wayland locks on the compositor itself)";
        else if (screens_ > 1)
            why_ = "the display has " + std::to_string(screens_) + " X screens and the lock covers the first only";
        listen_to_monitors();
        make_window();
        make_confine();
        // Another program may hold a grab for a moment (an open menu):
        // lockers ask again for a few seconds before they give up.
        auto give_up = std::chrono::steady_clock::now() + kGrabPatience;
        while (!grab() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!held_) why_ = "another program holds the keyboard or the pointer";
        focus();
        return true;
    }

    bool lock_held() const override { return held_ && screens_ == 1 && !xwayland_; }
    std::string why_unlocked() const override { return why_; }
    bool tells_focus() const override { return false; }
    bool believes_sent(std::uint8_t) const override { return false; }

    std::optional<Point> start_cursor() const override { return pointer_on_screen(); }

    void show_cursor(bool visible) override {
        Mode::show_cursor(visible);
        // The grab's picture is the one shown while it is held: the grab
        // taken again with it (a change of the grab's picture alone lets
        // the pointer off the primary monitor).
        if (held_) grab();
    }

    // What is mended goes to the server at once, before the backend's work
    // on the event: every moment the window is off is a moment of the
    // desktop.  Once for the events that came together: an attack tells of
    // itself in several (a window destroyed is first unmapped), and the
    // server may serve another client between two writes.
    void on_event(const xcb_generic_event_t& e) override {
        mend(e);
        if (!connection_.has_queued()) connection_.flush();
    }

    void mend(const xcb_generic_event_t& e) {
        std::uint8_t type = e.response_type & 0x7F;
        if (twice(e)) return;
        if (connection_.randr_events() &&
            (type == *connection_.randr_events() + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
             type == *connection_.randr_events() + XCB_RANDR_NOTIFY)) {
            follow_monitors(connection_.monitors());
            return;
        }
        if (connection_.shape_events() && type == *connection_.shape_events() + XCB_SHAPE_NOTIFY) {
            auto& s = reinterpret_cast<const xcb_shape_notify_event_t&>(e);
            if (s.affected_window == window_ && s.shaped) unshape();
            return;
        }
        switch (type) {
            case XCB_MOTION_NOTIFY: {
                // Off the primary monitor: the X server lets another
                // program's grab, refused, lift the pointer's confinement.
                // Taken again, the grab puts the pointer back.
                auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
                Rect r = confine_rect();
                if (m.root_x < r.left || m.root_x >= r.right || m.root_y < r.top || m.root_y >= r.bottom) grab();
                break;
            }
            case XCB_FOCUS_OUT:
            case XCB_FOCUS_IN: {
                // The focus taken from the window, or a grab broken (the
                // server's break_actions key lets go of every grab): both
                // taken back once the events read with this one are mended
                // (the grab's answer is awaited: a window gone or unmapped,
                // whose notice comes with its focus's, is made whole
                // first), before any key can go elsewhere.
                auto& f = reinterpret_cast<const xcb_focus_in_event_t&>(e);
                if (f.event != window_ || f.detail == XCB_NOTIFY_DETAIL_INFERIOR || f.detail == XCB_NOTIFY_DETAIL_POINTER)
                    break;
                if (type == XCB_FOCUS_OUT || f.mode == XCB_NOTIFY_MODE_UNGRAB) retake_ = true;
                break;
            }
            case XCB_VISIBILITY_NOTIFY: {
                auto& v = reinterpret_cast<const xcb_visibility_notify_event_t&>(e);
                if (v.window == window_ && v.state != XCB_VISIBILITY_UNOBSCURED) raise();
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                auto& u = reinterpret_cast<const xcb_unmap_notify_event_t&>(e);
                if (u.window == window_) raise();
                if (u.window == confine_) {
                    xcb_map_window(connection_.c(), confine_);
                    grab();
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                // Another window of the root's mapped: over this one, unless
                // it is raised again.
                auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
                if (m.event == connection_.root() && m.window != window_ && m.window != confine_) raise();
                break;
            }
            case XCB_CIRCULATE_NOTIFY: {
                // The root's children circulated: another window to the top,
                // or this one to the bottom.
                auto& c = reinterpret_cast<const xcb_circulate_notify_event_t&>(e);
                if ((c.window == window_) != (c.place == XCB_PLACE_ON_TOP)) raise();
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
                if (c.window == connection_.root()) {
                    follow_monitors(connection_.monitors());
                } else if (c.event == connection_.root() && c.window != window_) {
                    // Another window of the root's restacked: the one just
                    // above this one.  No VisibilityNotify tells of that
                    // under a compositor.
                    if (c.above_sibling == window_) raise();
                } else if (c.window == window_) {
                    const Rect& r = layout_.window;
                    if (c.x != r.left || c.y != r.top || c.width != r.width() || c.height != r.height() ||
                        c.border_width != 0) {
                        // What it uncovers the server exposes: drawn again.
                        place(window_, r);
                    }
                    if (!c.override_redirect) keep_out_of_hands();
                    raise();
                }
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
                // Taken into another window: back to the root.  A window put
                // into this one: out again, to the root.
                if (r.window == window_ && r.parent != connection_.root()) {
                    back_to_root();
                } else if (r.window == window_) {
                    raise();
                    repaint();
                } else if (r.parent == window_) {
                    xcb_reparent_window(connection_.c(), r.window, connection_.root(), 0, 0);
                }
                break;
            }
            case XCB_CREATE_NOTIFY: {
                auto& c = reinterpret_cast<const xcb_create_notify_event_t&>(e);
                if (c.parent == window_) xcb_reparent_window(connection_.c(), c.window, connection_.root(), 0, 0);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                if (p.window != window_) break;
                for (Kept& k : kept_properties())
                    if (p.atom == k.atom) keep(k);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
                // Destroyed by another program: made again, grabs and all.
                if (d.window == window_) {
                    connection_.forget(window_);
                    make_window();
                    retake_ = true;
                } else if (d.window == confine_) {
                    connection_.forget(confine_);
                    make_confine();
                    grab();
                }
                break;
            }
            default:
                break;
        }
    }

    std::optional<InputEvent> update() override {
        if (retake_) {
            retake_ = false;
            focus();
            regrab();
            connection_.flush();
        }
        take_answers();
        if (!layout_changed_) return std::nullopt;
        layout_changed_ = false;
        InputEvent e;
        e.type = InputEvent::Type::ScreenResized;
        return e;
    }

    std::optional<DWORD> check_interval() const override { return held_ ? kCheckInterval : kRetryInterval; }

    // Every second, what no event tells of is set again, no answer awaited:
    // the background black, both windows out of a window manager's hands
    // (which matters as a window is mapped or configured, and the repairs
    // set it first).  Every fifth, and every time while a grab is lost, the
    // questions too, for whatever an event missed.
    void check() override {
        set_untold();
        // Sent with whatever goes next (before the next sleep at the latest).
        if (held_ && ++checks_ < kChecksAQuestion) return;
        checks_ = 0;
        ask();
    }

private:
    void set_untold() {
        xcb_connection_t* c = connection_.c();
        std::uint32_t black = connection_.screen().black_pixel;
        xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXEL, &black);
        for (xcb_window_t w : {window_, confine_}) {
            std::uint32_t one = 1;
            xcb_change_window_attributes(c, w, XCB_CW_OVERRIDE_REDIRECT, &one);
        }
    }

    // The questions at once: one round trip.
    void ask() {
        xcb_connection_t* c = connection_.c();
        auto tree = xcb_query_tree(c, connection_.root());
        auto focused = xcb_get_input_focus(c);
        auto geometry = xcb_get_geometry(c, window_);
        auto attributes = xcb_get_window_attributes(c, window_);
        auto confine_attributes = xcb_get_window_attributes(c, confine_);
        std::optional<xcb_shape_query_extents_cookie_t> extents;
        std::optional<xcb_shape_get_rectangles_cookie_t> input;
        if (connection_.shape_events()) {
            extents = xcb_shape_query_extents(c, window_);
            input = xcb_shape_get_rectangles(c, window_, XCB_SHAPE_SK_INPUT);
        }
        GrabsAsked grabs = ask_grabs();
        MonitorsAsked monitors = connection_.ask_monitors();
        // Above every other child of the root, or raised again; at the root,
        // or put back (its notice missed, or the put-back undone).
        bool covered = false, away = false;
        if (auto r = own(xcb_query_tree_reply(c, tree, nullptr))) {
            int count = xcb_query_tree_children_length(r.get());
            const xcb_window_t* children = xcb_query_tree_children(r.get());
            covered = count > 0 && children[count - 1] != window_;
            away = std::find(children, children + count, window_) == children + count;
        }
        bool unfocused = false;
        if (auto r = own(xcb_get_input_focus_reply(c, focused, nullptr))) unfocused = r->focus != window_;
        held_ = held(grabs);
        // Gone, unnoticed: made again.  Its size, place or border changed,
        // or out of override-redirect, unnoticed: put back.
        auto a = own(xcb_get_window_attributes_reply(c, attributes, nullptr));
        auto g = own(xcb_get_geometry_reply(c, geometry, nullptr));
        if (!a || !g) {
            connection_.forget(window_);
            make_window();
            grab();
            unfocused = true;
        } else {
            const Rect& r = layout_.window;
            if (!away && (g->x != r.left || g->y != r.top || g->width != r.width() || g->height != r.height() ||
                          g->border_width != 0)) {
                place(window_, r);
                repaint();
            }
            if (!a->override_redirect) keep_out_of_hands();
            if (a->map_state != XCB_MAP_STATE_VIEWABLE) covered = true;
        }
        if (auto ca = own(xcb_get_window_attributes_reply(c, confine_attributes, nullptr))) {
            if (ca->map_state == XCB_MAP_STATE_UNMAPPED || !ca->override_redirect) {
                keep_confine();
                grab();
            }
        } else {
            connection_.forget(confine_);
            make_confine();
            grab();
        }
        // Any shape on it, unnoticed: taken off.
        bool shaped = false;
        if (extents) {
            if (auto x = own(xcb_shape_query_extents_reply(c, *extents, nullptr)))
                shaped = x->bounding_shaped || x->clip_shaped;
        }
        if (input) {
            if (auto i = own(xcb_shape_get_rectangles_reply(c, *input, nullptr))) {
                const Rect& r = layout_.window;
                const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(i.get());
                shaped = shaped || xcb_shape_get_rectangles_rectangles_length(i.get()) != 1 || rects[0].x != 0 ||
                         rects[0].y != 0 || rects[0].width != r.width() || rects[0].height != r.height();
            }
        }
        if (shaped) unshape();
        if (away) back_to_root();
        else if (covered) raise();
        if (unfocused) focus();
        // A change of the monitors that leaves the root's size as it was (a
        // new primary, one monitor for another).
        follow_monitors(connection_.monitors(monitors));
    }

    // A notice of one of its own windows that comes to the root as well as
    // to the window (the root's children are watched): heard once, on the
    // window.
    bool twice(const xcb_generic_event_t& e) const {
        xcb_window_t event = 0, window = 0;
        switch (e.response_type & 0x7F) {
            case XCB_UNMAP_NOTIFY: {
                auto& u = reinterpret_cast<const xcb_unmap_notify_event_t&>(e);
                event = u.event, window = u.window;
                break;
            }
            case XCB_MAP_NOTIFY: {
                auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
                event = m.event, window = m.window;
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
                event = c.event, window = c.window;
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
                event = d.event, window = d.window;
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
                event = r.event, window = r.window;
                break;
            }
            case XCB_CIRCULATE_NOTIFY: {
                auto& r = reinterpret_cast<const xcb_circulate_notify_event_t&>(e);
                event = r.event, window = r.window;
                break;
            }
            default:
                return false;
        }
        return event != window && (window == window_ || window == confine_);
    }

    std::uint32_t cursor() const { return cursor_visible_ ? connection_.arrow_cursor() : connection_.hidden_cursor(); }

    void make_window() {
        xcb_connection_t* c = connection_.c();
        const Rect& r = layout_.window;
        window_ = xcb_generate_id(c);
        std::uint32_t values[] = {
            connection_.screen().black_pixel, 1,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE,
            cursor()};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_.root(), static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(r.top), static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          connection_.screen().root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
        connection_.watch(window_);
        // Over the screen first: what follows may wait for the server.
        raise();
        connection_.flush();
        if (connection_.shape_events()) xcb_shape_select_input(c, window_, 1);
        const char title[] = "Zembrast";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, connection_.net_wm_name, connection_.utf8_string, 8,
                            sizeof title - 1, title);
        for (Kept& k : kept_properties()) {
            k.own_notices = 0;
            set(k);
        }
    }

    // Where the pointer stays: an input-only window on the primary monitor,
    // at the bottom of the stack.
    void make_confine() {
        xcb_connection_t* c = connection_.c();
        Rect r = confine_rect();
        confine_ = xcb_generate_id(c);
        std::uint32_t values[] = {1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, 0, confine_, connection_.root(), static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(r.top), static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        connection_.watch(confine_);
        xcb_map_window(c, confine_);
        std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, confine_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    }

    Rect confine_rect() const {
        const Layout& l = layout_;
        int left = l.window.left + l.origin.x, top = l.window.top + l.origin.y;
        return {left, top, left + l.screen.cx * l.scale, top + l.screen.cy * l.scale};
    }

    // Both grabs on the root, owner events off: every key and button is
    // this connection's, whichever window the pointer or the focus is in.
    // Asked again while held, a grab stays this connection's.
    struct GrabsAsked {
        xcb_grab_keyboard_cookie_t keyboard;
        xcb_grab_pointer_cookie_t pointer;
    };
    GrabsAsked ask_grabs() {
        xcb_connection_t* c = connection_.c();
        return {xcb_grab_keyboard(c, 0, connection_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                xcb_grab_pointer(c, 0, connection_.root(), kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                 confine_, cursor(), XCB_CURRENT_TIME)};
    }
    bool held(GrabsAsked asked) {
        forget_unanswered();
        auto k = own(xcb_grab_keyboard_reply(connection_.c(), asked.keyboard, nullptr));
        auto p = own(xcb_grab_pointer_reply(connection_.c(), asked.pointer, nullptr));
        return k && p && k->status == XCB_GRAB_STATUS_SUCCESS && p->status == XCB_GRAB_STATUS_SUCCESS;
    }
    bool grab() {
        held_ = held(ask_grabs());
        return held_;
    }
    // Asked again where the lock mends, the answers read as they come and
    // never waited for: a wait would hold back the repairs of the events
    // behind it (a window destroyed tells of its focus lost before of its
    // end).
    void regrab() { unanswered_.push_back(ask_grabs()); }
    void take_answers() {
        xcb_connection_t* c = connection_.c();
        while (!unanswered_.empty()) {
            // The pointer's was asked last: its answer come, both have.
            void* p = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(c, unanswered_.front().pointer.sequence, &p, &error)) return;
            auto pointer = own(static_cast<xcb_grab_pointer_reply_t*>(p));
            std::free(error);
            auto keyboard = own(xcb_grab_keyboard_reply(c, unanswered_.front().keyboard, nullptr));
            held_ = keyboard && pointer && keyboard->status == XCB_GRAB_STATUS_SUCCESS &&
                    pointer->status == XCB_GRAB_STATUS_SUCCESS;
            unanswered_.erase(unanswered_.begin());
        }
    }
    // An answer awaited now makes those before it stale.
    void forget_unanswered() {
        for (const GrabsAsked& a : unanswered_) {
            xcb_discard_reply(connection_.c(), a.keyboard.sequence);
            xcb_discard_reply(connection_.c(), a.pointer.sequence);
        }
        unanswered_.clear();
    }

    void focus() { xcb_set_input_focus(connection_.c(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME); }

    void raise() {
        xcb_connection_t* c = connection_.c();
        keep_out_of_hands();
        xcb_map_window(c, window_);
        std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }

    void place(xcb_window_t w, const Rect& r) {
        std::uint32_t one = 1;
        xcb_change_window_attributes(connection_.c(), w, XCB_CW_OVERRIDE_REDIRECT, &one);
        std::uint32_t values[] = {static_cast<std::uint32_t>(r.left), static_cast<std::uint32_t>(r.top),
                                  static_cast<std::uint32_t>(r.width()), static_cast<std::uint32_t>(r.height()), 0};
        xcb_configure_window(connection_.c(), w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_BORDER_WIDTH,
                             values);
    }

    void back_to_root() {
        const Rect& r = layout_.window;
        xcb_reparent_window(connection_.c(), window_, connection_.root(), static_cast<std::int16_t>(r.left),
                            static_cast<std::int16_t>(r.top));
        raise();
        repaint();
    }

    // Its shapes (the one it shows, the one it takes input in, the one it
    // is drawn in) taken off: a rectangle again, all of it shown.
    void unshape() {
        for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_CLIP, XCB_SHAPE_SK_INPUT})
            xcb_shape_mask(connection_.c(), XCB_SHAPE_SO_SET, kind, window_, 0, 0, XCB_NONE);
        repaint();
    }

    // Override-redirect again, out of a window manager's hands.
    void keep_out_of_hands() {
        std::uint32_t one = 1;
        xcb_change_window_attributes(connection_.c(), window_, XCB_CW_OVERRIDE_REDIRECT, &one);
    }

    // The pointer's window out of the window manager's hands and mapped
    // again.
    void keep_confine() {
        std::uint32_t one = 1;
        xcb_change_window_attributes(connection_.c(), confine_, XCB_CW_OVERRIDE_REDIRECT, &one);
        xcb_map_window(connection_.c(), confine_);
    }

    // What the window showed may be lost as it is put back: it is all drawn
    // again (the exposure reaches the backend).
    void repaint() { xcb_clear_area(connection_.c(), 1, window_, 0, 0, 0, 0); }

    // Drawn as it is, never see-through: it says it is opaque, which a
    // compositor's dimming of windows without the focus gives way to (an
    // override-redirect window never has it, to a compositor), whatever
    // opacity another program sets; and a compositor is asked to leave it
    // alone.  Each is set again on the notice of another program's change,
    // without asking the server what it is now (a round trip, in which the
    // lock would mend nothing): the lock's own changes are counted, and as
    // many notices passed over, as the server tells of changes in order.
    struct Kept {
        xcb_atom_t atom;
        std::uint32_t value;
        int own_notices = 0;  // of the lock's own changes, still to come
    };
    std::array<Kept, 2>& kept_properties() {
        if (!kept_[0].atom)
            kept_ = {Kept{connection_.net_wm_opacity, 0xFFFFFFFF}, Kept{connection_.net_wm_bypass_compositor, 1}};
        return kept_;
    }
    void set(Kept& k) {
        xcb_change_property(connection_.c(), XCB_PROP_MODE_REPLACE, window_, k.atom, XCB_ATOM_CARDINAL, 32, 1,
                            &k.value);
        ++k.own_notices;
    }
    void keep(Kept& k) {
        if (k.own_notices > 0) --k.own_notices;
        else set(k);
    }

    // The root's changes of size and RandR's own, as they come.
    void listen_to_monitors() {
        // The root's children too: another window raised or mapped over
        // this one.
        std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.c(), connection_.root(), XCB_CW_EVENT_MASK, &mask);
        if (connection_.randr_events())
            xcb_randr_select_input(connection_.c(), connection_.root(),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }

    // The window over the monitors as they are now, the platform's screen
    // the primary one.
    void follow_monitors(const Monitors& now) {
        Layout l = covering(now, layout_.scale);
        if (l == layout_) return;
        layout_ = l;
        layout_changed_ = true;
        place(window_, l.window);
        place(confine_, confine_rect());
        raise();
        grab();
    }

    xcb_window_t confine_ = 0;  // an input-only window the pointer stays in
    std::string why_;
    int screens_ = 1;
    bool xwayland_ = false;
    bool held_ = false;
    bool retake_ = false;  // the focus and the grabs, after the events at hand
    std::vector<GrabsAsked> unanswered_;
    int checks_ = 0;       // since the last questions
    std::array<Kept, 2> kept_{};
    bool layout_changed_ = false;
};

}  // namespace

std::unique_ptr<Mode> lock(Connection& connection, int scale, std::string&) {
    return std::make_unique<Lock>(connection, covering(connection.monitors(), scale));
}

}  // namespace platform::x11
