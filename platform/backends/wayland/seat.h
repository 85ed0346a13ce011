// The user's keyboard and pointer, as the compositor's seat hands them to the
// surfaces of this client: keys by their place and the characters the
// compositor's keyboard layout makes of them (xkbcommon, dead keys and
// compose as the layout and the locale say), key repeat at the compositor's
// rate, and the pointer's picture (none over the saver, an arrow over the
// prompt).
#pragma once

#include "backends/backend.h"
#include "backends/wayland/buffer.h"
#include "backends/xkb/keyboard.h"
#include "base/wiping.h"

#include <wayland-client.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::wayland {

// An input event, with the surface the pointer was over and its place
// there (logical pixels) for pointer events.
struct SeatEvent {
    InputEvent input;
    wl_surface* surface = nullptr;
    double x = 0, y = 0;
};

class Seat {
public:
    // The seat (null for none: no input); locale names the compose
    // table.  now: the backend's clock, which times the key repeat.
    Seat(wl_seat* seat, wl_compositor* compositor, wl_shm* shm, const std::string& locale,
         std::function<Millis()> now);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // The next event that has come, without waiting.
    std::optional<SeatEvent> next();
    // The surface that holds the keyboard, if one of this client's does.
    wl_surface* keyboard_focus() const { return keyboard_focus_; }
    bool has_keyboard() const { return keyboard_ != nullptr; }

    void show_cursor(bool visible);

    // When the key held down repeats next; repeat() makes the repeats due.
    std::optional<Millis> next_repeat() const { return next_repeat_; }
    void repeat();

private:
    struct Events;
    void capabilities(std::uint32_t caps);
    void keymap(int fd, std::uint32_t size);
    void key(std::uint32_t code, bool down);
    void push_pointer(InputEvent::Type type, MouseButton button = MouseButton::Left);
    void push_wheel(int notches);
    void set_cursor();
    bool make_cursor(wl_compositor* compositor, wl_shm* shm);

    wl_seat* seat_;
    std::function<Millis()> now_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb::Keyboard keys_;
    WipingDeque<SeatEvent> events_;  // keys among them: wiped as taken

    wl_surface* keyboard_focus_ = nullptr;
    wl_surface* pointer_focus_ = nullptr;
    double pointer_x_ = 0, pointer_y_ = 0;
    double wheel_units_ = 0;  // of a turn too small for a notch yet
    bool discrete_ = false;   // the turn's notches have been told
    std::uint32_t enter_serial_ = 0;
    bool cursor_visible_ = true;
    wl_surface* cursor_surface_ = nullptr;
    std::unique_ptr<Buffer> cursor_;

    // The repeat: keys a second, the wait before the first.
    int repeat_rate_ = 25, repeat_delay_ = 600;
    std::uint32_t repeating_ = 0;  // the key's code, while one repeats
    std::optional<Millis> next_repeat_;
};

}  // namespace platform::wayland
