#include "backends/wayland/wayland.h"

#include "backends/audio/audio.h"
#include "backends/wayland/connection.h"
#include "backends/wayland/panel.h"
#include "backends/wayland/seat.h"
#include "base/ending_signals.h"
#include "base/wiping.h"


#include <algorithm>
#include <climits>
#include <deque>

namespace platform::wayland {

namespace {

constexpr Millis kReadInterval = 10;  // ms a busy platform goes without reading the compositor

class WaylandBackend : public Backend {
public:
    WaylandBackend(std::unique_ptr<Connection> connection, std::unique_ptr<Cover> cover, const Options& options)
        : connection_(std::move(connection)),
          cover_(std::move(cover)),
          must_lock_(options.must_lock),
          shown_(options.shown),
          signals_(!options.must_lock),
          start_(monotonic_ms()) {
        seat_ = std::make_unique<Seat>(connection_->bind_seat(), connection_->compositor, connection_->shm, options.locale,
                                       [this] { return now(); });
        // The seat says what it has.
        connection_->roundtrip();
        screen_ = cover_->layout().screen;
    }

    ~WaylandBackend() override {
        seat_.reset();
        cover_.reset();
    }

    Size screen_size() const override { return screen_; }
    Millis now() override { return monotonic_ms() - start_; }

    std::optional<InputEvent> poll() override {
        // The signal descriptor is read once the wait has seen it readable.
        if (signalled_) {
            signalled_ = false;
            if (signals_.caught()) {
                terminated_ = true;
                return event(InputEvent::Type::Terminate);
            }
        }
        open();
        if (!pending_.empty()) return take();
        if (now() - last_read_ >= kReadInterval) read(0);
        connection_->dispatch();
        seat_->repeat();
        if (auto e = cover_->update()) return e;
        Size s = cover_->layout().screen;
        bool resized = s.cx != screen_.cx || s.cy != screen_.cy;
        // Memory lent is taken back before it may go: kept until then.
        bool taken_back = lent_ && (cover_->primary() != lent_panel_ || !lent_panel_->lends(lent_.get()));
        if (resized || taken_back) {
            screen_ = s;
            full_redraw_ = true;
            screen_surface_ = nullptr;  // the platform makes a screen of its own again
            lent_.reset();
            lent_panel_ = nullptr;
            return event(InputEvent::Type::ScreenResized);
        }
        if (cover_->tells_focus()) {
            bool focused = focus_is_ours();
            if (focused != focused_) {
                focused_ = focused;
                if (focused || seen_focus_) pending_.push_back(*event(focused ? InputEvent::Type::FocusGained
                                                                              : InputEvent::Type::FocusLost));
                seen_focus_ = true;
            }
        }
        while (auto e = seat_->next()) {
            if (e->surface) {
                const Panel* panel = panel_of(e->surface);
                if (!panel) continue;
                e->input.pos = cover_->to_screen(*panel, e->x, e->y);
            }
            pending_.push_back(e->input);
        }
        // A picture the compositor held back goes once it lets a buffer go.
        if (screen_surface_) present(*screen_surface_, Region());
        sound_.rest_when_done();
        return take();
    }

    bool types_characters() const override { return true; }

    void wait(std::optional<Millis> deadline) override {
        open();
        if (!pending_.empty()) return;
        if (auto r = seat_->next_repeat()) deadline = std::min(deadline.value_or(*r), *r);
        Millis t = now();
        int timeout = -1;
        if (deadline) timeout = *deadline > t ? static_cast<int>(std::min<Millis>(*deadline - t, INT_MAX)) : 0;
        read(timeout);
    }

    void present(const Surface& screen, const Region& dirty) override {
        open();
        screen_surface_ = &screen;
        Layout l = cover_->layout();
        for (Panel* p : cover_->panels()) {
            if (!p->configured()) continue;
            if (p == cover_->primary()) {
                if (full_redraw_ || !dirty.empty() || p->held_back()) p->present(screen, dirty, l.scale, full_redraw_);
            } else if (!p->shown() || p->held_back()) {
                p->present_black();
            }
        }
        full_redraw_ = false;
        tell_shown();
    }

    // Once the compositor has drawn every output's surface (and the lock
    // is held): asked after each present and each read of its events.  An
    // output that is off draws nothing: a second after the last surface has
    // gone to the compositor, it has them all, and that is as shown as an
    // output that is off can be.
    void tell_shown() {
        if (!shown_ || cover_->panels().empty()) return;
        bool presented = true;
        for (const Panel* p : cover_->panels()) {
            if (!p->shown()) return;
            presented = presented && p->presented();
        }
        if (!all_committed_at_) all_committed_at_ = now();
        if (!presented && now() < *all_committed_at_ + kDrawnWithin) return;
        auto shown = std::move(shown_);
        shown_ = nullptr;
        shown();
    }

    // At scale 1 the platform draws straight into the buffer the compositor
    // shows: one screen in memory, and no copy a frame.
    std::optional<ScreenMemory> lend_screen() override {
        Panel* p = cover_->primary();
        if (lent_ || !p || cover_->layout().scale != 1 || full_redraw_) return std::nullopt;
        std::shared_ptr<Buffer> b = p->lend(screen_);
        if (!b) return std::nullopt;
        lent_ = b;
        lent_panel_ = p;
        return ScreenMemory{b->row(0), b->size().cx};
    }

    void warp_cursor(Point) override {}  // a Wayland client cannot move the pointer
    void show_cursor(bool visible) override { seat_->show_cursor(visible); }

    bool play_sound(std::span<const BYTE> wave) override {
        return sound_.play(wave);
    }
    void stop_sound() override {
        sound_.stop();
    }

    std::string end_run() override {
        // Ended by a signal, a lock keeps the session locked: only the
        // password gives it back.
        if (terminated_ && cover_->lock_held())
            return "zembrast: ended by a signal; the session stays locked until a screen locker unlocks it";
        cover_->end_run();
        return "";
    }

private:
    std::optional<InputEvent> event(InputEvent::Type type) {
        InputEvent e;
        e.type = type;
        return e;
    }
    std::optional<InputEvent> take() {
        if (pending_.empty()) return std::nullopt;
        InputEvent e = pending_.front();
        pending_.pop_front();
        return e;
    }

    // The surfaces come when the platform first shows something.  A saver
    // that must lock does not run where the lock is not held -- but it does
    // where no keyboard is plugged in yet: one may come, and a saver that
    // refused would leave the session open.
    void open() {
        if (opened_) return;
        opened_ = true;
        std::string error;
        if (!cover_->open(error)) throw RunStopped{2, "zembrast: " + error + (must_lock_ ? lock_refusal() : "")};
        if (must_lock_ && !cover_->lock_held())
            throw RunStopped{2, "zembrast: cannot lock the screen: " + cover_->why_unlocked() + lock_refusal()};
        connection_->dispatch();
    }
    static std::string lock_refusal() { return "; a password-protected saver does not run without its lock"; }

    void read(int timeout) {
        if (connection_->wait(timeout, signals_.fd())) signalled_ = true;
        last_read_ = now();
        tell_shown();
    }

    const Panel* panel_of(wl_surface* surface) const {
        for (const Panel* p : cover_->panels())
            if (p->surface() == surface) return p;
        return nullptr;
    }
    bool focus_is_ours() const { return seat_->keyboard_focus() && panel_of(seat_->keyboard_focus()); }

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Cover> cover_;
    std::unique_ptr<Seat> seat_;
    bool must_lock_;
    std::function<void()> shown_;
    std::optional<Millis> all_committed_at_;
    static constexpr Millis kDrawnWithin = 1000;
    EndingSignals signals_;
    Millis start_;
    Millis last_read_ = 0;
    bool opened_ = false;
    bool terminated_ = false;
    bool signalled_ = false;  // a signal has come since the last wait
    bool full_redraw_ = true;
    bool focused_ = false, seen_focus_ = false;
    Size screen_{640, 480};
    const Surface* screen_surface_ = nullptr;
    std::shared_ptr<Buffer> lent_;  // the panel's buffer the platform draws in
    const Panel* lent_panel_ = nullptr;
    WipingDeque<InputEvent> pending_;  // keys among them: wiped as taken
    audio::SoundOutput sound_;  // loads SDL at its first sound
};

}  // namespace

std::unique_ptr<Backend> make_backend(const Options& options, std::string& error) {
    std::unique_ptr<Connection> connection = Connection::open(options.display, error);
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
                    "(neither ext-session-lock-v1 nor the layer shell with the input inhibitor); "
                    "a password-protected saver does not run without its lock";
            return nullptr;
        }
    } else if (c.layer_shell) {
        cover = overlay(c, options.scale, false);
    } else {
        cover = window(c, options.scale, std::nullopt);
    }
    return std::make_unique<WaylandBackend>(std::move(connection), std::move(cover), options);
}

}  // namespace platform::wayland
