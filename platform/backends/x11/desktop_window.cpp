// The desktop in an ordinary window (the settings): the platform's screen
// at the size asked for, centred on the monitor where the pointer is, of a
// size the window manager is asked to keep.
#include "backends/x11/mode.h"

#include <cstring>

namespace platform::x11 {

namespace {

constexpr const char* kTitle = "Zembrast";

class DesktopWindow : public Mode {
public:
    using Mode::Mode;

    bool keeps_screen() const override { return false; }

    bool open(std::string&) override {
        xcb_connection_t* c = connection_.c();
        const Rect& r = layout_.window;
        window_ = xcb_generate_id(c);
        std::uint32_t values[] = {connection_.screen().black_pixel,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
                                      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_POINTER_MOTION,
                                  cursor_visible_ ? connection_.arrow_cursor() : connection_.hidden_cursor()};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_.root(), static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(r.top), static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          connection_.screen().root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_CURSOR,
                          values);
        name(kTitle);
        // Closing the window is the platform's business.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, connection_.wm_protocols, XCB_ATOM_ATOM, 32, 1,
                            &connection_.wm_delete_window);
        // Placed where asked, at its size, which it keeps: the window
        // manager's size hints (flags, place, size, least, most, ...).
        constexpr std::uint32_t kPosition = 1, kMinSize = 16, kMaxSize = 32;
        auto w = static_cast<std::uint32_t>(r.width()), h = static_cast<std::uint32_t>(r.height());
        std::uint32_t hints[18] = {kPosition | kMinSize | kMaxSize, static_cast<std::uint32_t>(r.left),
                                   static_cast<std::uint32_t>(r.top), w, h, w, h, w, h};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_map_window(c, window_);
        connection_.watch(window_);
        return true;
    }

    // Destroyed by another program (xdotool windowclose, say): the run ends
    // as when the window is closed, not on in a window nobody sees.
    void on_event(const xcb_generic_event_t& e) override {
        if ((e.response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window == window_)
            destroyed_ = true;
    }
    std::optional<InputEvent> update() override {
        if (told_ || !window_ || !(destroyed_ || connection_.gone(window_))) return std::nullopt;
        told_ = true;
        InputEvent e;
        e.type = InputEvent::Type::Close;
        return e;
    }

private:
    bool destroyed_ = false;
    bool told_ = false;

    void name(const char* title) {
        auto n = static_cast<std::uint32_t>(std::strlen(title));
        xcb_connection_t* c = connection_.c();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, n, title);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, connection_.net_wm_name, connection_.utf8_string, 8, n,
                            title);
        const char klass[] = "zembrast\0Zembrast";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof klass,
                            klass);
    }
};

}  // namespace

std::unique_ptr<Mode> desktop_window(Connection& connection, Size screen, int scale, std::string& error) {
    Monitors monitors = connection.monitors();
    Size window{screen.cx * scale, screen.cy * scale};
    Size all{monitors.all.width(), monitors.all.height()};
    if (window.cx > all.cx || window.cy > all.cy) {
        error = desktop_too_large(window, all);
        return nullptr;
    }
    // On the monitor under the pointer, in its middle.
    Rect on = monitors.primary;
    if (auto pointer =
            own(xcb_query_pointer_reply(connection.c(), xcb_query_pointer(connection.c(), connection.root()), nullptr)))
        for (const Rect& m : monitors.each)
            if (pointer->root_x >= m.left && pointer->root_x < m.right && pointer->root_y >= m.top &&
                pointer->root_y < m.bottom)
                on = m;
    Layout layout;
    layout.scale = scale;
    layout.screen = screen;
    int x = on.left + (on.width() - window.cx) / 2, y = on.top + (on.height() - window.cy) / 2;
    layout.window = {x, y, x + window.cx, y + window.cy};
    return std::make_unique<DesktopWindow>(connection, layout);
}

}  // namespace platform::x11
