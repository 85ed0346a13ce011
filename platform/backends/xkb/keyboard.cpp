#include "backends/xkb/keyboard.h"

#include "backends/xkb/keys.h"
#include "base/wiping.h"
#include "kernel/ansi.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::xkb {

namespace {

// Added wherever a code goes to xkbcommon, and left off for vk_of(), which takes evdev codes:
// Escape is 1 there and 9 here.
constexpr std::uint32_t kEvdevOffset = 8;  // xkb's key codes are evdev's, 8 on

// The longest the first key waits for the compose table: its few thousand
// lines take a few milliseconds, and the lock is not defended meanwhile.
constexpr auto kComposePatience = std::chrono::milliseconds(500);

}  // namespace

// A compose table read on a thread of its own, with a context of its own:
// the user's compose files (XCOMPOSEFILE, ~/.config/XCompose, ~/.XCompose
// and what they include) are any program of the user's to make -- a FIFO
// whose open never returns, a file that takes minutes -- and a lock's holder
// that read them itself would stop at the first key, its lock undefended
// and its password never to be typed.  The thread lets its context go
// before it hands the table over (the table holds one of its own, and
// xkbcommon's counts are no thread's to share); a table never taken is let
// go by the last to hold the reading.
struct Keyboard::ComposeRead {
    std::mutex m;
    bool done = false;
    std::condition_variable read;
    xkb_compose_table* table = nullptr;
    ~ComposeRead() {
        if (table) xkb_compose_table_unref(table);
    }
};

namespace {

InputEvent event(InputEvent::Type type, WORD vk, BYTE ch = 0) {
    InputEvent e;
    e.type = type;
    e.vk = vk;
    e.ch = ch;
    return e;
}

}  // namespace

Keyboard::Keyboard(const std::string& locale) : locale_(locale) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) return;
    // A locale without a compose table composes nothing; xkbcommon's own
    // lines about it are no concern of the user's terminal.
    xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);
}

// The locale's compose table is thousands of lines to read: read when the
// first key is typed, not before the saver is first seen.  That key waits
// for it a bounded time (see ComposeRead); one not read by then composes
// nothing until it is, each key after looking, without waiting, whether it
// has come.
xkb_compose_state* Keyboard::compose() {
    if (compose_ || !context_) return compose_;
    if (!compose_tried_) {
        compose_tried_ = true;
        auto reading = std::make_shared<ComposeRead>();
        try {
            std::thread([reading, locale = locale_] {
                xkb_compose_table* table = nullptr;
                if (xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
                    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
                    table = xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
                    xkb_context_unref(context);
                }
                std::lock_guard<std::mutex> lock(reading->m);
                reading->table = table;
                reading->done = true;
                reading->read.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return nullptr;  // no thread to read it: nothing composes
        }
        std::unique_lock<std::mutex> lock(reading->m);
        reading->read.wait_for(lock, kComposePatience, [&] { return reading->done; });
        compose_read_ = std::move(reading);
    }
    if (!compose_read_) return nullptr;
    std::unique_lock<std::mutex> lock(compose_read_->m);
    if (!compose_read_->done) return nullptr;
    compose_table_ = std::exchange(compose_read_->table, nullptr);
    lock.unlock();
    compose_read_.reset();
    if (compose_table_) compose_ = xkb_compose_state_new(compose_table_, XKB_COMPOSE_STATE_NO_FLAGS);
    return compose_;
}

Keyboard::~Keyboard() {
    if (compose_) xkb_compose_state_unref(compose_);
    if (compose_table_) xkb_compose_table_unref(compose_table_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// Takes over both references in every case. If either is null, the other is dropped here and the
// keymap in use stays as it was.
void Keyboard::use(xkb_keymap* keymap, xkb_state* state) {
    if (!keymap || !state) {
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        return;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

void Keyboard::update(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                      std::uint32_t depressed_layout, std::uint32_t latched_layout, std::uint32_t locked_layout) {
    if (state_)
        xkb_state_update_mask(state_, depressed, latched, locked, depressed_layout, latched_layout, locked_layout);
}

bool Keyboard::repeats(std::uint32_t code) const {
    return keymap_ && xkb_keymap_key_repeats(keymap_, code + kEvdevOffset);
}

void Keyboard::key(std::uint32_t code, bool down, std::vector<InputEvent>& out) {
    if (!state_) return;
    // Room for all a key makes, so that the events (a password's keys) are
    // not copied on the way into memory given back.
    out.reserve(out.size() + 16);
    xkb_keycode_t kc = code + kEvdevOffset;
    bool num_lock = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, kc);
    WORD vk = vk_of(code, sym, num_lock);
    if (vk == VK_MENU) {
        if (down) alt_keys_.insert(code);
        else alt_keys_.erase(code);
    }
    // Alt that only the modifiers tell (a virtual keyboard's, such as
    // wtype's, which presses no Alt key) is pressed for the key and let go
    // after it, as a keyboard's Alt would be.
    bool alt = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (down && vk && vk != VK_MENU && alt && alt_keys_.empty() && alt_lent_.insert(code).second)
        out.push_back(event(InputEvent::Type::KeyDown, VK_MENU));
    // The character the layout gives the key, for the mnemonics: Alt does
    // not change what a layout's letter keys make.
    BYTE layout_char = 0;
    if (char32_t cp = xkb_keysym_to_utf32(sym); cp >= 0x20 && cp != 0x7F) layout_char = ansi::from_unicode(cp);
    if (vk) out.push_back(event(down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, vk, down ? layout_char : 0));
    if (!down && alt_lent_.erase(code)) out.push_back(event(InputEvent::Type::KeyUp, VK_MENU));
    if (down) typed(code, out);
}

void Keyboard::typed(std::uint32_t code, std::vector<InputEvent>& out) {
    xkb_keycode_t kc = code + kEvdevOffset;
    if (xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0 ||
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0)
        return;
    char text[64] = {};
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, kc);
    if (compose() && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
            case XKB_COMPOSE_COMPOSING: return;
            case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose_); return;
            case XKB_COMPOSE_COMPOSED:
                xkb_compose_state_get_utf8(compose_, text, sizeof text);
                xkb_compose_state_reset(compose_);
                break;
            case XKB_COMPOSE_NOTHING: xkb_state_key_get_utf8(state_, kc, text, sizeof text); break;
        }
    } else {
        xkb_state_key_get_utf8(state_, kc, text, sizeof text);
    }
    for (const char* p = text; *p;) {
        std::size_t n = 0;
        BYTE ch = ansi::from_utf8(p, &n);
        if (!n) break;
        if (ch >= 0x20 && ch != 0x7F) out.push_back(event(InputEvent::Type::KeyDown, 0, ch));
        p += n;
    }
    wipe_bytes(text, sizeof text);
}

}  // namespace platform::xkb
