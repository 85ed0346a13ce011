// The user's keyboard as xkbcommon has it, for the backends whose display
// hands over raw keys (Wayland's seat, the X server's core keyboard): the
// keymap and its state, the locale's compose table (dead keys and compose
// sequences), and what each key press and release is to the platform -- its
// virtual key (xkb/keys.h), and the characters it types.
#pragma once

#include "backends/backend.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace platform::xkb {

class Keyboard {
public:
    // locale names the compose table; a locale without one composes nothing.
    explicit Keyboard(const std::string& locale);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    xkb_context* context() const { return context_; }
    // A new keymap and its state, taken over (null ones are refused).
    void use(xkb_keymap* keymap, xkb_state* state);
    bool ready() const { return state_ != nullptr; }
    // The modifiers and the layout (group) as the display tells them.
    void update(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t depressed_layout,
                std::uint32_t latched_layout, std::uint32_t locked_layout);
    // Whether the key (an evdev code) repeats while held, by the keymap.
    bool repeats(std::uint32_t code) const;

    // The platform's events of the key (an evdev code) pressed or released:
    // its virtual key, and on a press the characters it types -- none while
    // Ctrl or Alt is down (the platform makes those itself), none for
    // control characters (Enter, Tab, Backspace are keys), nothing yet for a
    // dead key, the composed character once a sequence is complete.  A key
    // press tells the character the layout gives the key too (the letter
    // of a mnemonic), and Alt that only the modifiers hold is pressed
    // around the key.
    void key(std::uint32_t code, bool down, std::vector<InputEvent>& out);

private:
    void typed(std::uint32_t code, std::vector<InputEvent>& out);
    xkb_compose_state* compose();

    std::set<std::uint32_t> alt_keys_;  // Alt keys held
    std::set<std::uint32_t> alt_lent_;  // keys held with an Alt pressed only for them
    std::string locale_;
    bool compose_tried_ = false;  // the table is read at the first key typed, not at start
    struct ComposeRead;
    std::shared_ptr<ComposeRead> compose_read_;  // that reading, until its table is taken

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* compose_table_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
};

}  // namespace platform::xkb
