// Input: turns the backend's events into the keyboard and mouse messages
// of the window that should have them, keeps the key states and the
// pointer (its place and its shape), and makes characters of keys.
#pragma once

#include "backends/backend.h"
#include "base/geometry.h"

#include <windows.h>

#include <array>

namespace platform::user {

// The wheel's message, which no Win16 program asks for: the platform's own
// windows (the help viewer) hear it.  wParam: the turn, kWheelDelta a notch
// away from the user, as a signed 16-bit value; lParam: the pointer on the
// screen.  A window that does not use it hands it to its parent.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int kWheelDelta = 120;

class Input {
public:
    void init(Size screen);
    // The pointer stays on a screen that changed its size.
    void resize_screen(Size screen);

    // Takes one event from the backend and queues its messages; false when
    // the backend had none.
    bool pump_one();

    Point cursor() const { return cursor_; }
    // Moves the pointer as a user would, clamped to the screen.
    void set_cursor_pos(Point p);
    HCURSOR set_cursor(HCURSOR cursor);
    int show_cursor(bool show);
    // Asks the window under the pointer for its shape (WM_SETCURSOR)
    // without any movement, as when a window appears under it.
    void refresh_cursor_shape();

    INT key_state(int vk) const;
    // TranslateMessage: queues the character of a key-down message.
    BOOL translate(const MSG& msg);

    // The platform's pointer shapes by their numbers (IDC_ARROW...).
    HCURSOR shape(WORD id) const;

private:
    void moved_to(Point p);
    void button(MouseButton b, bool down);
    void wheel(int notches);
    void key(WORD vk, bool down, BYTE layout_char = 0);
    void character(BYTE ch);
    HWND mouse_target(Point p, INT& hit) const;
    WPARAM mouse_keys() const;

    Size screen_;
    Point cursor_;
    HCURSOR cursor_shape_;
    HWND char_target_;  // where the key that types the next character went
    HCURSOR shapes_[3];
    int show_count_ = 0;
    bool host_cursor_visible_ = true;
    std::array<BYTE, 256> keys_{};
    // The character each key last gave in the host's layout, where the
    // host says: Alt with a key is the mnemonic of what the layout prints
    // on it, not of the key at that place of a US keyboard.
    std::array<BYTE, 256> layout_chars_{};
    struct Click {
        UINT message = 0;
        HWND hwnd;
        DWORD time = 0;
        Point pos;
    } last_click_;
};

}  // namespace platform::user
