// The holder's lock on X11: the lock window over every monitor, the grabs
// and their defence (x11/lock.cpp), the server's keyboard through xkb; the
// drawing draws in the window on a connection of its own.
#include "holder/held_lock.h"

#include "backends/x11/connection.h"
#include "backends/x11/input.h"
#include "backends/x11/keyboard.h"
#include "backends/x11/mode.h"
#include "base/wiping.h"

namespace platform::holder {

namespace {

xcb_rectangle_t rect(const Rect& r) {
    return {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), static_cast<std::uint16_t>(r.width()),
            static_cast<std::uint16_t>(r.height())};
}

class X11Lock final : public HeldLock {
public:
    X11Lock(std::unique_ptr<x11::Connection> connection, int scale, const std::string& locale)
        : connection_(std::move(connection)),
          scale_(scale),
          locale_(locale) {}
    ~X11Lock() override {
        mode_.reset();
        if (gc_) xcb_free_gc(connection_->c(), gc_);
        // Quietly: a connection lost is said by what ended the run (a
        // throw from here, as the run unwinds, would be a crash).
        xcb_flush(connection_->c());
    }

    int fd() const override { return xcb_get_file_descriptor(connection_->c()); }

    bool open(std::string& why) override {
        mode_ = x11::lock(*connection_, scale_, why);
        if (mode_ && mode_->open(why) && mode_->lock_held()) return true;
        if (mode_) why = mode_->why_unlocked();
        mode_.reset();
        connection_->flush();
        return false;
    }

    void take_events(bool read, Millis now, const std::function<void(const InputEvent&)>& input) override {
        now_ = now;
        if (xcb_connection_has_error(connection_->c())) connection_->lost();
        // The keyboard is read once the lock is held and the drawing told
        // so, off the way to the screen up: a key typed meanwhile waits in
        // the server for it.
        if (mode_ && !keyboard_) keyboard_.emplace(connection_->c(), locale_);
        while (x11::Event e = connection_->next(read)) {
            read = false;
            translate(*e, input);
        }
        if (mode_) mode_->update();
    }
    void flush() override { connection_->flush(); }
    void check() override {
        if (mode_) mode_->check();
    }
    std::optional<Millis> check_interval() const override {
        if (auto interval = mode_ ? mode_->check_interval() : std::nullopt) return static_cast<Millis>(*interval);
        return std::nullopt;
    }

    void describe(Message& m) const override {
        if (!mode_) return;
        m.window = mode_->window();
        m.layout = mode_->layout();
    }
    // Its background is black.
    void clear() override { xcb_clear_area(connection_->c(), 0, mode_->window(), 0, 0, 0, 0); }
    void show_cursor(bool visible) override {
        if (mode_) mode_->show_cursor(visible);
    }
    void warp_cursor(Point pos) override {
        if (mode_) mode_->warp_cursor(pos);
    }

    void draw(BlindPrompt& prompt, Millis now) override {
        xcb_connection_t* c = connection_->c();
        if (!gc_) {
            gc_ = xcb_generate_id(c);
            std::uint32_t values[] = {0, 0};
            xcb_create_gc(c, gc_, connection_->root(), XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
        }
        showing_prompt_ = &prompt;
        xcb_window_t window = mode_->window();
        const x11::Layout& l = mode_->layout();
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        Rect screen = Rect::from_size(l.origin.x, l.origin.y, l.screen.cx * l.scale, l.screen.cy * l.scale);
        BlindPrompt::Look look = prompt.look(screen, now);
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &look.colour);
        // A core rectangle's outline is one pixel wider and taller than it says.
        xcb_rectangle_t frame = rect(look.frame);
        --frame.width, --frame.height;
        xcb_poly_rectangle(c, window, gc_, 1, &frame);
        std::vector<xcb_rectangle_t> dots;
        for (const Rect& d : look.dots) dots.push_back(rect(d));
        if (!dots.empty()) xcb_poly_fill_rectangle(c, window, gc_, static_cast<std::uint32_t>(dots.size()), dots.data());
        connection_->flush();
    }

private:
    void translate(const xcb_generic_event_t& e, const std::function<void(const InputEvent&)>& input) {
        // The lock believes nothing another client sends.
        if (e.response_type & 0x80) return;
        if (keyboard_ && keyboard_->on_event(e)) return;
        if (!mode_) return;
        mode_->on_event(e);
        if (keyboard_ && x11::user_input(e, mode_->layout(), mode_->window(), *keyboard_, keys_)) {
            for (const InputEvent& k : keys_) input(k);
            wipe_all(keys_);
            return;
        }
        // The holder's own prompt, drawn again where the window was exposed.
        if ((e.response_type & 0x7F) == XCB_EXPOSE && showing_prompt_) {
            auto& x = reinterpret_cast<const xcb_expose_event_t&>(e);
            if (x.window == mode_->window() && x.count == 0) draw(*showing_prompt_, now_);
        }
    }

    std::unique_ptr<x11::Connection> connection_;
    int scale_;
    std::string locale_;
    std::unique_ptr<x11::Mode> mode_;
    std::optional<x11::ServerKeyboard> keyboard_;  // once the lock is held
    std::vector<InputEvent> keys_;                 // of one X event, wiped once passed on
    xcb_gcontext_t gc_ = 0;
    BlindPrompt* showing_prompt_ = nullptr;
    Millis now_ = 0;
};

}  // namespace

std::unique_ptr<HeldLock> x11_lock(std::unique_ptr<x11::Connection> connection, int scale, const std::string& locale) {
    return std::make_unique<X11Lock>(std::move(connection), scale, locale);
}

}  // namespace platform::holder
