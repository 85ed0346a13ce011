#include "backends/wayland/wayland.h"

#include "backends/audio/audio.h"
#include "backends/core/display_backend.h"
#include "backends/wayland/connection.h"
#include "backends/wayland/held_surface.h"
#include "backends/wayland/keyboard_watch.h"
#include "backends/wayland/panel.h"
#include "backends/wayland/seat.h"
#include "gdi/screen.h"

#include <algorithm>

namespace platform::wayland {

namespace {

PixelView view_of(const Surface& s) { return {s.row(0), s.width(), s.height(), s.stride()}; }

class WaylandBackend final : public DisplayBackend {
public:
    WaylandBackend(std::unique_ptr<Connection> connection, std::unique_ptr<Cover> cover, const DisplayOptions& options)
        : DisplayBackend(options, std::make_unique<audio::SoundOutput>()),
          connection_(std::move(connection)),
          cover_(std::move(cover)),
          locale_(options.locale) {
        adopt_seats();
        // The seats say what they have.
        connection_->roundtrip();
        screen_size_ = cover_->layout().screen;
    }

    ~WaylandBackend() override {
        seats_.clear();
        lent_.reset();
        cover_.reset();
    }

    Size screen_size() const override { return screen_size_; }
    bool types_characters() const override { return true; }

    void present(const Screen& screen, const Region& dirty) override {
        open();
        screen_ = &screen;
        // The platform drew in the buffer lent, or has gone back to memory
        // of its own (the buffer may go then).
        bool on_lent = lent_ && screen.pixels().row(0) == lent_->row(0);
        if (!on_lent) lent_.reset();
        Layout l = cover_->layout();
        for (Panel* p : cover_->panels()) {
            if (!p->configured()) continue;
            if (p == cover_->primary()) {
                bool drawn = full_redraw_ || !dirty.empty();
                if (on_lent && drawn && p->present_lent(*lent_, dirty, full_redraw_)) continue;
                if (drawn || p->held_back()) p->present(view_of(screen.pixels()), dirty, l.scale, full_redraw_);
            } else if (!p->shown() || p->held_back()) {
                p->present_black();
            }
        }
        full_redraw_ = false;
        shown_when_drawn();
    }

    // At a scale of 1 the platform draws each picture in the buffer that
    // shows it: no screen of its own, and a copy a frame of only what
    // changed since that buffer was shown.
    std::optional<ScreenMemory> lend_picture(const Screen& screen) override {
        Panel* p = cover_->primary();
        if (!opened() || !p || !p->configured() || cover_->layout().scale != 1 || screen.size() != p->pixels() ||
            screen.size() != screen_size_)
            return std::nullopt;
        bool black = false;
        std::shared_ptr<Buffer> b = p->lend(screen.pixels().all_black(), black);
        if (!b) return std::nullopt;
        lent_ = std::move(b);
        return ScreenMemory{lent_->row(0), lent_->size().cx, black};
    }

    void warp_cursor(Point) override {}  // a Wayland client cannot move the pointer
    void show_cursor(bool visible) override {
        cursor_visible_ = visible;
        for (const BoundSeat& s : seats_) s.seat->show_cursor(visible);
    }

private:
    // The surfaces come when the platform first shows something.  A saver
    // that must lock does not run where the lock is not held -- but it does
    // where no keyboard is plugged in yet: one may come, and a saver that
    // refused would leave the session open.
    bool open_display(std::string& error) override {
        if (!cover_->open(error)) return false;
        connection_->dispatch();
        return true;
    }
    bool lock_held() const override { return cover_->lock_held(); }
    std::string why_unlocked() const override { return cover_->why_unlocked(); }
    bool lock_outlives_run() const override { return cover_->lock_outlives_run(); }
    void give_back_lock() override { cover_->end_run(); }

    void gather(const Gathering& g) override {
        if (g.read && sleep(0, signal_fd())) heard_signal();
        connection_->dispatch();
        adopt_seats();
        for (const BoundSeat& s : seats_) s.seat->repeat();
        if (auto e = cover_->update()) return queue(*e);
        Size s = cover_->layout().screen;
        if (s != screen_size_) {
            screen_size_ = s;
            full_redraw_ = true;
            screen_ = nullptr;  // until the platform has a screen of the new size
            return queue(event_of(InputEvent::Type::ScreenResized));
        }
        if (cover_->tells_focus()) {
            bool focused = focus_is_ours();
            if (focused != focused_) {
                focused_ = focused;
                if (focused || seen_focus_)
                    queue(event_of(focused ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost));
                seen_focus_ = true;
            }
        }
        for (const BoundSeat& s : seats_)
            while (auto e = s.seat->next()) {
                if (e->surface) {
                    const Panel* panel = panel_of(*cover_, e->surface);
                    if (!panel) continue;
                    e->input.pos = cover_->to_screen(*panel, e->x, e->y);
                }
                queue(e->input);
            }
        // A picture the compositor held back goes once it lets a buffer go.
        if (screen_) present(*screen_, Region());
        if (cover_->may_lose_keyboard()) keyboard_watch_.look(*cover_, keyboards_on(*cover_, seats_), now());
    }

    std::optional<Millis> next_due() override {
        std::optional<Millis> due;
        for (const BoundSeat& s : seats_)
            if (auto r = s.seat->next_repeat()) due = std::min(due.value_or(*r), *r);
        return due;
    }

    // Every seat's keyboard takes the keys (the password among them): those
    // the compositor announces later too; those it takes away go.
    void adopt_seats() {
        std::vector<Connection::NewSeat> added = connection_->bind_new_seats();
        for (Connection::NewSeat n : added) {
            auto seat = std::make_unique<Seat>(n.seat, connection_->compositor, connection_->shm, locale_,
                                               [this] { return now(); });
            seat->show_cursor(cursor_visible_);
            seats_.push_back({n.name, std::move(seat)});
        }
        if (!added.empty() && opened()) cover_->seats_changed();
        for (std::uint32_t gone : connection_->take_gone_seats())
            std::erase_if(seats_, [&](const BoundSeat& s) { return s.name == gone; });
    }
    // The compositor read (and "shown" told once it has drawn); whether the
    // signals' descriptor is readable.
    bool sleep(int timeout_ms, int signal_fd) override {
        bool signalled = connection_->wait(timeout_ms, signal_fd);
        shown_when_drawn();
        return signalled;
    }

    // Once the compositor has drawn every output's surface (and the lock
    // is held, the keyboard its own): asked after each present and each
    // read of its events.  An
    // output that is off draws nothing: a second after the last surface has
    // gone to the compositor, it has them all, and that is as shown as an
    // output that is off can be.
    void shown_when_drawn() {
        if (!shown_pending() || cover_->panels().empty()) return;
        bool presented = true;
        for (const Panel* p : cover_->panels()) {
            if (!p->shown()) return;
            presented = presented && p->presented();
        }
        if (!all_committed_at_) all_committed_at_ = now();
        if (!presented && now() < *all_committed_at_ + kDrawnWithin) return;
        // A lock another program's surface may be over is up once the
        // keyboard has come to it.
        if (cover_->may_lose_keyboard() && !keyboards_on(*cover_, seats_)) return;
        tell_shown();
    }

    // Any seat's keyboard on a surface of ours.
    bool focus_is_ours() const {
        return std::any_of(seats_.begin(), seats_.end(), [&](const BoundSeat& s) { return keyboard_on(*cover_, *s.seat); });
    }

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Cover> cover_;
    struct BoundSeat {
        std::uint32_t name;  // of its global
        std::unique_ptr<Seat> seat;
    };
    std::vector<BoundSeat> seats_;
    std::string locale_;
    bool cursor_visible_ = true;
    std::optional<Millis> all_committed_at_;
    static constexpr Millis kDrawnWithin = 1000;
    KeyboardWatch keyboard_watch_;  // of a lock that may lose the keyboard
    bool full_redraw_ = true;
    bool focused_ = false, seen_focus_ = false;
    Size screen_size_{640, 480};
    const Screen* screen_ = nullptr;  // GDI's, once presented; none while a new size waits for it
    std::shared_ptr<Buffer> lent_;     // the buffer the platform draws in, till it has gone back to its own
};

}  // namespace

std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error) {
    // A lock its holder keeps: drawn for it, with no connection of its own.
    if (options.holder_socket >= 0) return held_surface(options, error);
    std::unique_ptr<Connection> connection = Connection::open(options.wayland_display, error);
    if (!connection) return nullptr;
    // The display mode, settled once: the best the compositor offers.
    std::unique_ptr<Cover> cover;
    Connection& c = *connection;
    if (options.mode == DisplayMode::Windowed) {
        cover = window(c, options.scale, options.windowed_screen);
    } else if (options.must_lock) {
        if (c.session_lock) cover = session_lock(c, options.scale);
        else if (c.layer_shell && c.input_inhibit) cover = overlay(c, options.scale, true);
        else {
            error = "cannot lock the screen: this Wayland compositor offers no way for a program to lock it "
                    "(neither ext-session-lock-v1 nor the layer shell with the input inhibitor)" +
                    DisplayBackend::lock_refusal();
            return nullptr;
        }
    } else if (c.layer_shell) {
        cover = overlay(c, options.scale, false);
    } else {
        cover = window(c, options.scale, std::nullopt);
    }
    return std::make_unique<WaylandBackend>(std::move(connection), std::move(cover), options);
}

bool lock_goes_with_client(const std::string& display) { return Connection::offers_overlay_lock_alone(display); }

}  // namespace platform::wayland
