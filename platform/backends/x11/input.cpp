#include "backends/x11/input.h"

namespace platform::x11 {

namespace {

// A place on the platform's screen: from the event's window where it is the
// mode's, else from the root's coordinates.
Point place(const Layout& l, xcb_window_t window, xcb_window_t event_window, int x, int y, int root_x, int root_y) {
    if (event_window == window) return l.to_screen(x, y);
    return l.to_screen(root_x - l.window.left, root_y - l.window.top);
}

}  // namespace

bool user_input(const xcb_generic_event_t& e, const Layout& layout, xcb_window_t window, ServerKeyboard& keyboard,
                std::vector<InputEvent>& out) {
    std::uint8_t type = e.response_type & 0x7F;
    switch (type) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
            keyboard.key(k.detail, type == XCB_KEY_PRESS, out);
            return true;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto& b = reinterpret_cast<const xcb_button_press_event_t&>(e);
            bool down = type == XCB_BUTTON_PRESS;
            InputEvent ev;
            ev.pos = place(layout, window, b.event, b.event_x, b.event_y, b.root_x, b.root_y);
            if (b.detail == 4 || b.detail == 5) {
                // The wheel: a notch a press, up (away from the user) positive.
                if (!down) return true;
                ev.type = InputEvent::Type::Wheel;
                ev.wheel = b.detail == 4 ? 1 : -1;
            } else if (b.detail >= 1 && b.detail <= 3) {
                ev.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
                ev.button = b.detail == 1   ? MouseButton::Left
                            : b.detail == 2 ? MouseButton::Middle
                                            : MouseButton::Right;
            } else {
                return true;
            }
            out.push_back(ev);
            return true;
        }
        case XCB_MOTION_NOTIFY: {
            auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
            InputEvent ev = event_of(InputEvent::Type::MouseMove);
            ev.pos = place(layout, window, m.event, m.event_x, m.event_y, m.root_x, m.root_y);
            out.push_back(ev);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace platform::x11
