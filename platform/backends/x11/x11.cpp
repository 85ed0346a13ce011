#include "backends/x11/x11.h"

#include "backends/audio/audio.h"
#include "backends/core/display_backend.h"
#include "backends/x11/connection.h"
#include "backends/x11/input.h"
#include "backends/x11/keyboard.h"
#include "backends/x11/mode.h"
#include "backends/x11/picture.h"
#include "backends/x11/server_screen.h"
#include "base/wiping.h"
#include "gdi/screen.h"
#include "gdi/surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace platform::x11 {

namespace {

class X11Backend final : public DisplayBackend {
public:
    X11Backend(std::unique_ptr<Connection> connection, std::unique_ptr<Mode> mode, const DisplayOptions& options)
        : DisplayBackend(options, std::make_unique<audio::SoundOutput>()),
          connection_(std::move(connection)),
          mode_(std::move(mode)),
          keyboard_(mode_->takes_input() ? std::make_optional<ServerKeyboard>(connection_->c(), options.locale)
                                         : std::nullopt) {
        xcb_connection_t* c = connection_->c();
        gc_ = xcb_generate_id(c);
        std::uint32_t values[] = {connection_->screen().black_pixel, 0};
        xcb_create_gc(c, gc_, connection_->root(), XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    }

    ~X11Backend() override {
        kept_.reset();
        retired_.reset();
        picture_.reset();
        mode_.reset();
        xcb_free_gc(connection_->c(), gc_);
        xcb_flush(connection_->c());
    }

    Size screen_size() const override { return mode_->layout().screen; }

    bool types_characters() const override { return true; }

    void present(const Screen& screen, const Region& dirty) override {
        if (!full_redraw_ && dirty.empty()) return;
        open();
        if (kept_ && kept_->given_back()) kept_.reset();
        const Layout& l = mode_->layout();
        // A screen of the size before a change the platform has not heard of
        // yet is not shown (it would not fit): all is, after.
        Size size = screen.size();
        if (kept_ ? size != kept_->size()
                  : !fit_picture() || Size{size.cx * l.scale, size.cy * l.scale} != picture_->size())
            return;
        bool whole = full_redraw_;
        full_redraw_ = false;
        xcb_window_t w = mode_->window();
        // What the platform's screen does not cover (the other monitors, the
        // rest of a window not a whole number of pixels) is black.
        if (whole) black_around(l);
        // A screen the server keeps is drawn already.
        if (kept_) kept_->send_fills();
        else put(screen.pixels(), whole ? Region(screen.pixels().bounds()) : dirty, w);
        // The requests go with the wait that follows every present (one
        // writev a tick), or with the round trip that tells it shown.
        if (shown_pending()) shown_after_round_trip();
    }

    // The changed rectangles of the platform's screen, through the picture.
    void put(const Surface& screen, const Region& dirty, xcb_window_t w) {
        const Layout& l = mode_->layout();
        std::vector<Rect>& rects = rects_;
        coalesce(dirty, rects);
        for (Rect& r : rects) r = r.intersect(screen.bounds());
        // A screen still all black need not be copied into a picture that is
        // black too: its pages stay untouched (and cost nothing) until drawn.
        if (!lent_ && !(screen.all_black() && picture_->fresh()))
            for (const Rect& r : rects) copy(screen, r);
        for (const Rect& r : rects)
            if (!r.empty())
                picture_->put(w, gc_, {r.left * l.scale, r.top * l.scale, r.right * l.scale, r.bottom * l.scale},
                              l.origin);
    }

    // Once the first picture is on the screen (and the lock held): one
    // round trip, that once, says the server has drawn it.
    void shown_after_round_trip() {
        own(xcb_get_input_focus_reply(connection_->c(), xcb_get_input_focus(connection_->c()), nullptr));
        tell_shown();
    }

    // At scale 1, where the server's pixels are the platform's, the platform
    // draws in the memory the server reads: no copy a frame.  Taken back by
    // a ScreenResized.
    std::optional<ScreenMemory> lend_screen() override {
        if (lent_ || kept_ || mode_->layout().scale != 1 || !connection_->format().platforms()) return std::nullopt;
        if (!fit_picture()) return std::nullopt;
        lent_ = true;
        return ScreenMemory{picture_->row(0), picture_->stride_pixels()};
    }

    // A saver's screen kept by the server in its window (where its pixels
    // are the platform's): its picture is sent once and each step is a copy
    // and a fill there, so the client holds no screen and copies no pixel.
    KeptScreen* keep_screen() override {
        if (kept_ || lent_ || !mode_->keeps_screen() || !connection_->format().platforms()) return nullptr;
        open();
        const Layout& l = mode_->layout();
        retired_.reset();
        picture_.reset();
        kept_ = std::make_unique<ServerScreen>(*connection_, mode_->window(), l.screen, l.scale, l.origin);
        full_redraw_ = true;
        return kept_.get();
    }

    std::optional<Point> cursor_position() override { return mode_->start_cursor(); }
    void warp_cursor(Point pos) override {
        open();
        mode_->warp_cursor(pos);
    }
    void show_cursor(bool visible) override { mode_->show_cursor(visible); }

private:
    // The platform hears of the new size now: the memory it drew in, or the
    // screen kept for it, is its own no longer, and may go (once it has let
    // go of it).
    void handing(const InputEvent& e) override {
        if (e.type != InputEvent::Type::ScreenResized) return;
        lent_ = false;
        if (kept_) retired_ = std::move(kept_);
    }

    // The window comes when the platform first shows something.
    bool open_display(std::string& error) override {
        if (!mode_->open(error)) {
            error = "cannot open a window on the display: " + error;
            return false;
        }
        schedule_check();
        connection_->flush();
        return true;
    }
    bool lock_held() const override { return mode_->lock_held(); }
    std::string why_unlocked() const override { return mode_->why_unlocked(); }

    void gather(const Gathering& g) override {
        if (!g.after_wait) {
            take_events(g.read);
            if (g.read && mode_->input_fd() >= 0) take_input();
        }
        if (next_check_ && g.now + check_early_ >= *next_check_) {
            mode_->check();
            schedule_check();
            take_events(false);
        }
        if (auto e = mode_->update()) {
            if (e->type == InputEvent::Type::ScreenResized) resized();
            queue(*e);
        }
    }

    // The requests go out first (a present's among them); what sending them
    // read of the server's is looked at before the sleep.
    void prepare_sleep() override {
        connection_->flush();
        take_events(false);
    }
    std::optional<Millis> next_due() override { return next_check_; }
    // The socket is read only when it has something: a timer's wake-up
    // makes no empty read, and the queue was empty before the sleep.
    bool sleep(int timeout_ms, int signal_fd) override {
        Connection::Woken woken = connection_->wait(timeout_ms, signal_fd, mode_->input_fd());
        if (woken.server) take_events(true);
        if (woken.input) take_input();
        return woken.other;
    }

    // What the holder of the lock passed on, for a mode that has one.
    void take_input() {
        mode_->read_input(keys_);
        for (const InputEvent& e : keys_) {
            if (e.type == InputEvent::Type::ScreenResized) resized();
            queue(e);
        }
        wipe_all(keys_);
    }
    void guessed() override { mode_->guessed(); }
    void give_back_lock() override { mode_->give_back(); }

    // The mode's look at its hold is taken at the first wake-up from a
    // twentieth of its interval before it is due, and when due at the
    // latest: a running saver's tick (every 50 ms) comes first, and the
    // look's requests go to the server with the tick's, so that it costs
    // neither this process nor the server a wake-up of its own.
    void schedule_check() {
        if (auto interval = mode_->check_interval()) {
            next_check_ = now() + *interval;
            check_early_ = *interval / 20;
        } else {
            next_check_.reset();
        }
    }

    // The screen's size changed: all is drawn again, once the platform has
    // heard of it (take()).
    void resized() { full_redraw_ = true; }

    // The picture of the platform's screen at the scale; a new one once the
    // platform has let the old one go.
    bool fit_picture() {
        const Layout& l = mode_->layout();
        Size want{l.screen.cx * l.scale, l.screen.cy * l.scale};
        if (picture_ && picture_->size() == want) return true;
        if (picture_ && lent_) return false;  // still the platform's screen
        picture_.reset();
        picture_ = std::make_unique<Picture>(*connection_, want);
        return picture_->ok();
    }

    void black_around(const Layout& l) {
        xcb_window_t w = mode_->window();
        int sw = l.screen.cx * l.scale, sh = l.screen.cy * l.scale;
        int ww = l.window.width(), wh = l.window.height();
        Rect around[] = {{0, 0, ww, l.origin.y},
                         {0, l.origin.y + sh, ww, wh},
                         {0, l.origin.y, l.origin.x, l.origin.y + sh},
                         {l.origin.x + sw, l.origin.y, ww, l.origin.y + sh}};
        std::vector<xcb_rectangle_t> rects;
        for (const Rect& r : around)
            if (!r.empty())
                rects.push_back({static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                                 static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
        if (!rects.empty())
            xcb_poly_fill_rectangle(connection_->c(), w, gc_, static_cast<std::uint32_t>(rects.size()), rects.data());
    }

    // The platform's pixels of the rectangle, enlarged to the scale, into
    // the picture.
    void copy(const Surface& screen, const Rect& r) {
        int s = mode_->layout().scale;
        for (int y = r.top; y < r.bottom; ++y) {
            picture_->set(r.left * s, y * s, screen.row(y) + r.left, r.width(), s);
            if (s > 1) picture_->repeat_row(r.left * s, y * s, r.width() * s, s - 1);
        }
    }

    // A step of the picture changes three rectangles that touch: one
    // rectangle around them costs the server one request, not three, for a
    // few more pixels.
    static void coalesce(const Region& dirty, std::vector<Rect>& out) {
        std::span<const Rect> rects = dirty.rects();
        long area = 0;
        for (const Rect& r : rects) area += static_cast<long>(r.width()) * r.height();
        Rect b = dirty.bounds();
        if (rects.size() >= 2 && static_cast<long>(b.width()) * b.height() * 4 <= area * 5) out.assign(1, b);
        else out.assign(rects.begin(), rects.end());
    }

    void take_events(bool read) {
        while (Event e = connection_->next(read)) {
            read = false;
            translate(*e);
        }
    }

    void translate(const xcb_generic_event_t& e) {
        // Sent by another client (SendEvent), not by the server: a key, a
        // button, a window's notice anyone could forge, heeded only where
        // the mode expects it.
        if ((e.response_type & 0x80) && !mode_->believes_sent(e.response_type & 0x7F)) return;
        if (keyboard_ && keyboard_->on_event(e)) return;
        mode_->on_event(e);
        xcb_window_t w = mode_->window();
        if (keyboard_ && user_input(e, mode_->layout(), w, *keyboard_, keys_)) {
            for (const InputEvent& k : keys_) queue(k);
            wipe_all(keys_);
            return;
        }
        switch (e.response_type & 0x7F) {
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT: {
                auto& f = reinterpret_cast<const xcb_focus_in_event_t&>(e);
                // A grab's coming and going, and the focus moving within the
                // window, are no change of the window's focus.
                if (!mode_->tells_focus() || f.event != w || f.mode == XCB_NOTIFY_MODE_GRAB ||
                    f.mode == XCB_NOTIFY_MODE_UNGRAB || f.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
                    f.detail == XCB_NOTIFY_DETAIL_POINTER)
                    break;
                queue(event_of((e.response_type & 0x7F) == XCB_FOCUS_IN ? InputEvent::Type::FocusGained
                                                                                     : InputEvent::Type::FocusLost));
                break;
            }
            case XCB_EXPOSE: {
                auto& x = reinterpret_cast<const xcb_expose_event_t&>(e);
                if (x.window != w) break;
                full_redraw_ = true;
                // What the window lost of a screen it keeps is lost: the
                // platform starts a screen anew, once for the whole of it.
                if (kept_ && x.count == 0 && !last_queued_is(InputEvent::Type::ScreenResized))
                    queue(event_of(InputEvent::Type::ScreenResized));
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
                if (c.window == w && mode_->on_resized(c.width, c.height)) {
                    resized();
                    queue(event_of(InputEvent::Type::ScreenResized));
                }
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                auto& m = reinterpret_cast<const xcb_client_message_event_t&>(e);
                if (m.window == w && m.type == connection_->wm_protocols &&
                    m.data.data32[0] == connection_->wm_delete_window)
                    queue(event_of(InputEvent::Type::Close));
                break;
            }
            default:
                break;
        }
    }

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Mode> mode_;
    // The server's keyboard, read where the mode takes the input itself (a
    // lent window's is its lender's, a held window's its holder's).
    std::optional<ServerKeyboard> keyboard_;
    xcb_gcontext_t gc_ = 0;
    bool full_redraw_ = true;
    bool lent_ = false;  // the picture's memory is the platform's screen
    std::optional<Millis> next_check_;
    Millis check_early_ = 0;  // how long before next_check_ a wake-up takes the look
    std::unique_ptr<Picture> picture_;
    std::unique_ptr<ServerScreen> kept_;     // the platform's screen, while the server keeps it
    std::unique_ptr<ServerScreen> retired_;  // the one kept before a resize, until the next is
    std::vector<Rect> rects_;  // of a present
    std::vector<InputEvent> keys_;  // of one key, wiped once queued
};

}  // namespace

std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error) {
    if (options.x11_display.empty()) {
        error = options.wayland_display.empty()
                    ? "no display (DISPLAY and WAYLAND_DISPLAY are not set) to show the saver (/s) or its settings "
                      "(/c) on; ZEMBRAST_BACKEND=headless runs without one"
                    : "no X display (DISPLAY is not set) for ZEMBRAST_BACKEND=x11; ZEMBRAST_BACKEND=wayland shows "
                      "on the Wayland display";
        return nullptr;
    }
    std::unique_ptr<Connection> connection = Connection::open(options.x11_display, error);
    if (!connection) return nullptr;
    int scale = options.scale ? options.scale : auto_scale(options.desktop_scale, connection->screen());
    std::unique_ptr<Mode> mode;
    switch (options.mode) {
        case DisplayMode::Windowed: mode = desktop_window(*connection, options.windowed_screen, scale, error); break;
        case DisplayMode::Fullscreen:
            mode = options.holder_socket >= 0 ? held_window(*connection, options.holder_socket, scale, error)
                                              : lock(*connection, scale, error);
            break;
        case DisplayMode::Hosted: {
            auto window = static_cast<xcb_window_t>(options.host_window);
            xcb_connection_t* c = connection->c();
            auto g = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            if (!g || g->width < 1 || g->height < 1 || g->depth != connection->format().depth) {
                char id[32];
                std::snprintf(id, sizeof id, "0x%lx", options.host_window);
                const std::string& named_by = options.host_window_source;
                error = g ? "the window " + named_by + " names (" + id + ") is not of the display's depth"
                          : named_by + " names no window on the display " + options.x11_display + " (" + id + ")";
                return nullptr;
            }
            mode = lent_window(*connection, window, {g->width, g->height}, scale);
            break;
        }
    }
    if (!mode) return nullptr;
    return std::make_unique<X11Backend>(std::move(connection), std::move(mode), options);
}

}  // namespace platform::x11
