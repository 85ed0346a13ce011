// A saver run in a window another program lends (xscreensaver's): drawn into
// as it is, at its size as it changes, with no grab and no input -- the
// lender owns the keyboard, the mouse and the lock.  The lender may destroy
// the window at any time: that ends the run.
#include "backends/x11/mode.h"

#include <algorithm>

namespace platform::x11 {

namespace {

class LentWindow : public Mode {
public:
    LentWindow(Connection& connection, const Layout& layout, xcb_window_t lent) : Mode(connection, layout), lent_(lent) {}

    bool open(std::string&) override {
        window_ = lent_;
        connection_.watch(lent_);
        // Its changes of size and its exposures, and nothing else: its keys
        // and its mouse stay its owner's.
        std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.c(), lent_, XCB_CW_EVENT_MASK, &mask);
        return true;
    }

    // The lender keeps its pointer.
    void show_cursor(bool) override {}
    void warp_cursor(Point) override {}
    bool takes_input() const override { return false; }
    bool tells_focus() const override { return false; }

    void on_event(const xcb_generic_event_t& e) override {
        if ((e.response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window == lent_)
            destroyed_ = true;
    }

    // The platform's screen is the window, whatever its size.
    bool on_resized(int w, int h) override {
        Size screen{std::max(1, w / layout_.scale), std::max(1, h / layout_.scale)};
        layout_.window = {0, 0, w, h};
        if (screen == layout_.screen) return false;
        layout_.screen = screen;
        return true;
    }

    // The lender destroyed the window it lent: the run is over.
    std::optional<InputEvent> update() override {
        if (told_ || !(destroyed_ || connection_.gone(lent_))) return std::nullopt;
        told_ = true;
        InputEvent e;
        e.type = InputEvent::Type::Terminate;
        return e;
    }

private:
    xcb_window_t lent_;
    bool destroyed_ = false;
    bool told_ = false;
};

}  // namespace

std::unique_ptr<Mode> lent_window(Connection& connection, xcb_window_t window, Size size, int scale) {
    Layout layout;
    layout.scale = scale;
    layout.window = {0, 0, size.cx, size.cy};
    layout.screen = {std::max(1, size.cx / scale), std::max(1, size.cy / scale)};
    return std::make_unique<LentWindow>(connection, layout, window);
}

}  // namespace platform::x11
