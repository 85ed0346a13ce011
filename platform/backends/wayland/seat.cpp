#include "backends/wayland/seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

// The compositor's events, handed to the seat.
struct Seat::Events {
    // Every listener is registered with the Seat's address, so the Seat must stay where it is
    // while its proxies live.
    static Seat& of(void* self) { return *static_cast<Seat*>(self); }

    static void capabilities(void* self, wl_seat*, std::uint32_t caps) { of(self).capabilities(caps); }
    static void name(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener kSeat = {capabilities, name};

    static void keymap(void* self, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        // The descriptor belongs to this client whatever the format, so it is closed even when the
        // keymap is not used.
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) of(self).keymap(fd, size);
        ::close(fd);
    }
    static void enter(void* self, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
        of(self).keyboard_focus_ = surface;
    }
    // The release of a held key goes elsewhere once the focus is lost; without the reset here the
    // key would repeat on.
    static void leave(void* self, wl_keyboard*, std::uint32_t, wl_surface*) {
        Seat& s = of(self);
        s.keyboard_focus_ = nullptr;
        s.repeating_ = 0;
        s.next_repeat_.reset();
    }
    static void key(void* self, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state) {
        of(self).key(code, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void* self, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group) {
        // The protocol sends one group for the layout, so it goes in the last place and the two
        // layout places before it are zero.
        of(self).keys_.update(depressed, latched, locked, 0, 0, group);
    }
    // The rate is in repeats a second, the delay in milliseconds. A rate of 0 turns repeating off,
    // which key() and repeat() both test.
    static void repeat_info(void* self, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        Seat& s = of(self);
        s.repeat_rate_ = rate;
        s.repeat_delay_ = delay;
    }
    static constexpr wl_keyboard_listener kKeyboard = {keymap, enter, leave, key, modifiers, repeat_info};

    static void pointer_enter(void* self, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                              wl_fixed_t y) {
        Seat& s = of(self);
        // Focus and serial come first: set_cursor() needs both, and motion() would lose its event
        // without a focus. Entering carries a position of its own, so it is reported as a move.
        s.pointer_focus_ = surface;
        s.enter_serial_ = serial;
        s.set_cursor();
        motion(self, nullptr, 0, x, y);
    }
    static void pointer_leave(void* self, wl_pointer*, std::uint32_t, wl_surface*) {
        of(self).pointer_focus_ = nullptr;
    }
    static void motion(void* self, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Seat& s = of(self);
        s.pointer_x_ = wl_fixed_to_double(x);
        s.pointer_y_ = wl_fixed_to_double(y);
        s.push_pointer(InputEvent::Type::MouseMove);
    }
    static void button(void* self, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                       std::uint32_t state) {
        // Any button other than the right and the middle one, side buttons included, counts as the
        // left.
        MouseButton b = button == BTN_RIGHT ? MouseButton::Right
                        : button == BTN_MIDDLE ? MouseButton::Middle
                                               : MouseButton::Left;
        of(self).push_pointer(state == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Type::ButtonDown
                                                                       : InputEvent::Type::ButtonUp,
                              b);
    }
    // The wheel: its notches where the compositor counts them (axis_discrete,
    // before the axis event of the same turn), else every 10 units of a
    // turn; positive values turn it toward the user (down).
    static void axis(void* self, wl_pointer*, std::uint32_t, std::uint32_t which, wl_fixed_t value) {
        Seat& s = of(self);
        if (which != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
        // This turn was already queued by axis_discrete; the flag is used up so that the next turn
        // is judged afresh.
        if (s.discrete_) {
            s.discrete_ = false;
            return;
        }
        s.wheel_units_ += wl_fixed_to_double(value);
        // The cast cuts toward zero and the rest is kept: 15 units give one notch and leave 5, and
        // 5 more give the second. Small turns the other way cancel what is left over.
        int notches = static_cast<int>(s.wheel_units_ / 10);
        s.wheel_units_ -= notches * 10;
        // The sign is turned round, since the platform counts a turn away from the user as
        // positive.
        if (notches) s.push_wheel(-notches);
    }
    static void frame(void*, wl_pointer*) {}
    static void axis_source(void*, wl_pointer*, std::uint32_t) {}
    static void axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axis_discrete(void* self, wl_pointer*, std::uint32_t which, std::int32_t notches) {
        Seat& s = of(self);
        if (which != WL_POINTER_AXIS_VERTICAL_SCROLL || !notches) return;
        s.discrete_ = true;
        s.push_wheel(-notches);
    }
    static void axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener kPointer = {pointer_enter, pointer_leave, motion,    button,
                                                     axis,          frame,         axis_source, axis_stop,
                                                     axis_discrete, axis_value120};
};

// With a null seat no listener is registered, so no event ever arrives and the queue stays empty.
Seat::Seat(wl_seat* seat, wl_compositor* compositor, wl_shm* shm, const std::string& locale,
           std::function<Millis()> now)
    : seat_(seat), now_(std::move(now)), keys_(locale) {
    make_cursor(compositor, shm);
    if (seat_) wl_seat_add_listener(seat_, &Events::kSeat, this);
}

namespace {

// Let go with the release requests where the compositor's version has them,
// so that it lets go of its side too.
void release(wl_keyboard* keyboard) {
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard);
    else wl_keyboard_destroy(keyboard);
}
void release(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
    else wl_pointer_destroy(pointer);
}

}  // namespace

Seat::~Seat() {
    if (keyboard_) release(keyboard_);
    if (pointer_) release(pointer_);
    if (seat_) {
        if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(seat_);
        else wl_seat_destroy(seat_);
    }
    cursor_.reset();
    if (cursor_surface_) wl_surface_destroy(cursor_surface_);
}

void Seat::capabilities(std::uint32_t caps) {
    bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD, pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &Events::kKeyboard, this);
    } else if (!keyboard && keyboard_) {
        release(keyboard_);
        keyboard_ = nullptr;
        keyboard_focus_ = nullptr;
        repeating_ = 0;
        next_repeat_.reset();
    }
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &Events::kPointer, this);
    } else if (!pointer && pointer_) {
        release(pointer_);
        pointer_ = nullptr;
        pointer_focus_ = nullptr;
    }
}

void Seat::keymap(int fd, std::uint32_t size) {
    // A size of 0 could not be mapped, and size - 1 below would wrap round to a huge length.
    if (!keys_.context() || size == 0) return;
    // Mapped privately, as newer versions of the keyboard interface require; a shared mapping may
    // fail there.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return;
    // The size sent includes the terminating zero, which is not part of the keymap's text.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(keys_.context(), static_cast<const char*>(map), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(map, size);
    // A keymap that does not compile is passed over, and keys_ goes on with what it had.
    if (keymap) keys_.use(keymap, xkb_state_new(keymap));
}

std::optional<SeatEvent> Seat::next() {
    if (events_.empty()) return std::nullopt;
    SeatEvent e = events_.front();
    events_.pop_front();
    return e;
}

// Button events carry no position in the protocol, so the last one from enter or motion is
// attached.
void Seat::push_pointer(InputEvent::Type type, MouseButton button) {
    SeatEvent e;
    e.input.type = type;
    e.input.button = button;
    e.surface = pointer_focus_;
    e.x = pointer_x_;
    e.y = pointer_y_;
    if (e.surface) events_.push_back(e);
}

void Seat::push_wheel(int notches) {
    SeatEvent e;
    e.input.type = InputEvent::Type::Wheel;
    e.input.wheel = notches;
    e.surface = pointer_focus_;
    e.x = pointer_x_;
    e.y = pointer_y_;
    if (e.surface) events_.push_back(e);
}

void Seat::key(std::uint32_t code, bool down) {
    std::vector<InputEvent> events;
    keys_.key(code, down, events);
    for (const InputEvent& e : events) events_.push_back(SeatEvent{e});
    wipe_all(events);
    if (!down) {
        if (repeating_ == code) {
            repeating_ = 0;
            next_repeat_.reset();
        }
        return;
    }
    if (repeat_rate_ > 0 && keys_.repeats(code)) {
        repeating_ = code;
        next_repeat_ = now_() + static_cast<Millis>(repeat_delay_);
    } else if (repeating_) {
        repeating_ = 0;
        next_repeat_.reset();
    }
}

void Seat::repeat() {
    if (!next_repeat_ || !repeating_ || repeat_rate_ <= 0) return;
    Millis t = now_();
    // A rate of 25 gives 40 ms. Above 1000 the division gives 0, which is raised to 1.
    Millis period = std::max<Millis>(1, 1000 / static_cast<Millis>(repeat_rate_));
    // A platform that was busy is given one repeat, not all it missed.
    if (t < *next_repeat_) return;
    // key() treats this as a fresh press and sets the next repeat a full delay away, so both
    // fields are written again after it. With a delay of 600 and a rate of 25, repeats come after
    // 600 ms and then about every 40.
    std::uint32_t code = repeating_;
    key(code, true);
    repeating_ = code;
    // Counted from now, not from the time it was due; otherwise a late call would be followed by a
    // burst.
    next_repeat_ = t + period;
}

// The wish is stored even when it cannot be applied yet; the next pointer enter applies it.
void Seat::show_cursor(bool visible) {
    cursor_visible_ = visible;
    set_cursor();
}

void Seat::set_cursor() {
    // The request needs the serial of an enter, so it is made only while the pointer is on one of
    // the surfaces.
    if (!pointer_ || !pointer_focus_) return;
    // A null surface hides the pointer, which is also the outcome when the arrow could not be
    // made.
    if (cursor_visible_ && cursor_surface_) wl_pointer_set_cursor(pointer_, enter_serial_, cursor_surface_, 0, 0);
    else wl_pointer_set_cursor(pointer_, enter_serial_, nullptr, 0, 0);
}

// The arrow: black edged, white inside, its point the hot spot.
bool Seat::make_cursor(wl_compositor* compositor, wl_shm* shm) {
    static constexpr const char* kArrow[] = {
        "X",           "XX",          "X.X",          "X..X",         "X...X",        "X....X",
        "X.....X",     "X......X",    "X.......X",    "X........X",   "X.....XXXXX",  "X..X..X",
        "X.X X..X",    "XX  X..X",    "X    X..X",    "      X..X",   "       XX",
    };
    constexpr int kWidth = 12, kHeight = sizeof kArrow / sizeof kArrow[0];
    std::string error;
    // The format has an alpha channel, which the area around the arrow needs to be see-through.
    cursor_ = Buffer::make(shm, {kWidth, kHeight}, error, WL_SHM_FORMAT_ARGB8888);
    if (!cursor_) return false;
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = cursor_->row(y);
        // The strings are shorter than the row, so all of it is cleared before the drawn part is
        // written.
        for (int x = 0; x < kWidth; ++x) row[x] = 0;  // clear
        for (int x = 0; kArrow[y][x]; ++x)
            if (kArrow[y][x] != ' ') row[x] = kArrow[y][x] == '.' ? 0xFFFFFFFFu : 0xFF000000u;
    }
    cursor_surface_ = wl_compositor_create_surface(compositor);
    // The compositor reads the picture from this buffer, so cursor_ is kept as a member and not
    // freed after the commit.
    cursor_->attach(cursor_surface_);
    wl_surface_damage(cursor_surface_, 0, 0, kWidth, kHeight);
    wl_surface_commit(cursor_surface_);
    return true;
}

}  // namespace platform::wayland
