// The keyboard of the X server, as xkbcommon reads it from the server: its
// keymap again whenever the server's changes (a layout switched, xdotool
// putting a character on a spare key), its state as the server tells it,
// and a key held down repeating as presses alone, as the platform's keys do.
#pragma once

#include "backends/backend.h"
#include "backends/xkb/keyboard.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::x11 {

class ServerKeyboard {
public:
    // locale names the compose table.  A server without XKB gives no keys.
    ServerKeyboard(xcb_connection_t* c, const std::string& locale);

    // Whether the event was the keyboard's own (and taken).
    bool on_event(const xcb_generic_event_t& e);
    // The platform's events of the key (an X key code) pressed or released.
    void key(std::uint8_t code, bool down, std::vector<InputEvent>& out);

private:
    void load();

    xcb_connection_t* c_;
    xkb::Keyboard keys_;
    std::uint8_t events_ = 0;
    std::int32_t device_ = -1;
};

}  // namespace platform::x11
