/*
 * Keeps a keymap and modifier state in step with the X server's core keyboard through XKB. The
 * constructor subscribes to the server's keyboard events and loads the first keymap; after that
 * `on_event` must see the incoming events, so that a new layout reloads the map and a modifier
 * change updates the state `key` translates with.
 */
#include "backends/x11/keyboard.h"

// XCB's XKB header names a field "explicit", a keyword of C++.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::x11 {

ServerKeyboard::ServerKeyboard(xcb_connection_t* c, const std::string& locale) : c_(c), keys_(locale) {
    std::uint16_t major = 0, minor = 0;
    if (!keys_.context() ||
        !xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &events_, nullptr))
        return;
    // This is -1 on failure, and `on_event` then turns every event away.
    device_ = xkb_x11_get_core_keyboard_device_id(c);
    if (device_ < 0) return;
    auto device = static_cast<xcb_xkb_device_spec_t>(device_);
    constexpr std::uint16_t kEvents =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t kMapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
        XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Selected before the first load, so a keymap changed while it is being read still brings an
    // event and another load.
    xcb_xkb_select_events(c, device, kEvents, 0, kEvents, kMapParts, kMapParts, nullptr);
    // With this flag a held key repeats as presses alone, without a release before each. The reply
    // is of no use, so XCB is told to drop it.
    xcb_discard_reply(c, xcb_xkb_per_client_flags(c, device, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                  XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                             .sequence);
    load();
}

bool ServerKeyboard::on_event(const xcb_generic_event_t& e) {
    if (device_ < 0 || e.response_type != events_) return false;
    // Every XKB event has its kind in the second byte.
    switch (e.pad0) {
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY: load(); break;
        case XCB_XKB_STATE_NOTIFY: {
            auto& s = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(e);
            // The server's own modifiers and layout group are taken over whole, which also covers
            // changes made while another window had the keys.
            keys_.update(s.baseMods, s.latchedMods, s.lockedMods, static_cast<std::uint32_t>(s.baseGroup),
                         static_cast<std::uint32_t>(s.latchedGroup), s.lockedGroup);
            break;
        }
        default: break;
    }
    return true;
}

// An X key code is an evdev code, 8 on.
void ServerKeyboard::key(std::uint8_t code, bool down, std::vector<InputEvent>& out) {
    // Key code 9 becomes 1, evdev's Escape. A code below 8 would wrap round to a huge unsigned
    // number, so it is dropped.
    if (code >= 8) keys_.key(code - 8u, down, out);
}

void ServerKeyboard::load() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(keys_.context(), c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The state is read from the server too, so a Caps Lock already on counts from the start. If
    // no keymap could be had, the previous one stays in use.
    if (keymap) keys_.use(keymap, xkb_x11_state_new_from_device(keymap, c_, device_));
}

}  // namespace platform::x11
