// A small Wayland compositor of the tests' own, on libwayland-server, for
// the one thing no compositor of the machine offers: ext-session-lock-v1.
// It offers wl_compositor (and wl_subcompositor), wl_shm, a wl_seat with a keyboard (the "us"
// layout), the outputs asked for and the session-lock manager (and, with
// --viewporter, wp_viewporter), checks the
// order of a locker's requests, and writes what it saw to stdout (or the
// --log file), a line each:
//
//   lock                              the client asked for the lock
//   surface OUTPUT                    a lock surface for the output
//   shown OUTPUT WxH [scale N]        its first buffer committed, of that size (and buffer scale);
//                                     "stretched" behind: a viewport's destination of that size
//   subsurface WxH                    a subsurface's first buffer committed, of that size
//   locked | refused                  what the compositor answered
//   finished                          --finish-when-locked: `finished` sent after `locked`
//   reconfigured OUTPUT WxH           --reconfigure-when-locked: the first output's new mode
//   resized OUTPUT WxH                a buffer of the new size committed
//   typed                             the keys of --type sent
//   drawn                             --frame-delay: the first frame answered
//   unplugged OUTPUT                  --remove-output-when-locked: its global gone
//   released OUTPUT                   the client released an unplugged output's wl_output
//   dropped OUTPUT                    the client let its lock surface go
//   unlocked                          unlock_and_destroy
//   held back N                       --hold-buffers: the releases held back, before `gone`
//   kept N                            --keep-damaged: the pictures taken by their damage, before `gone`
//   still locked                      the client went without unlocking: the session stays locked
//   error TEXT                        a request out of order (the client is
//                                     then told of a protocol error, as
//                                     ext-session-lock-v1 names it)
//   gone                              the client went (then the program ends; a client that
//                                     bound nothing is no locker: it goes unsaid)
//
//   lock_compositor --socket NAME [--log FILE] [--output WxH]... [--refuse] [--finish-when-locked]
//                   [--protocol-error]
//                   [--add-output-when-locked WxH] [--remove-output-when-locked N]
//                   [--type KEYS] [--layout LAYOUT[(VARIANT)]] [--frame-delay MS] [--hold-buffers MS]
//                   [--reconfigure-when-locked WxH] [--scale N] [--type-on-usr1] [--keep-damaged]
//                   [--viewporter] [--type-after-subsurface N]
//
// Every output is of scale N (1 unless told): a lock surface's size is its
// output's over N, and a buffer of scale N is N times that.
// A surface's frame is answered at once, as the compositor had drawn it
// straight away, or, with --frame-delay, MS milliseconds after the first
// buffer was committed, as a slow compositor draws it.
// A buffer is let go as soon as it is committed, or, with --hold-buffers,
// held while shown and MS milliseconds after another replaces it, each
// checked for a write between its commit and its release.
// With --keep-damaged it keeps each surface's picture itself and takes from
// each buffer committed only what the commit damaged, as sway's renderer
// does with shared memory: a buffer that differs from that picture where it
// was not damaged shows one thing here and another on a compositor that
// reads it whole (an error).  A subsurface's buffers are held and checked
// as a lock surface's are (its place, and when its state is applied, are
// not looked at).
// KEYS are typed once the session is locked and every output shows its
// surface (with --frame-delay, once drawn): letters and digits, "'" (the
// apostrophe's key), and "\\" for Enter; with --type-on-usr1, only once
// SIGUSR1 has come too; with --type-after-subsurface, only once
// subsurfaces have shown N buffers.  The keyboard's layout is "us"
// unless --layout names another.  Ends with 0 once the client has gone, 1
// on a bad command line.
#include "ext-session-lock-v1-server.h"
#include "viewporter-server.h"

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plays the server side of a session lock in one event loop, with the global state changed by the
// callbacks that libwayland runs for the client's requests. A lock request is followed by one lock
// surface per output; each is sent a size to configure, must be acknowledged, and counts as shown
// at its first commit with a buffer. The commit that completes the set sends locked, may add or
// unplug an output, and lets the typing start once the surfaces match the outputs again. Outputs
// stay in the state after being unplugged, because client resources and lock surfaces keep plain
// pointers to them.
struct Output {
    int width, height;
    int index;
    bool removed = false;
    wl_global* global = nullptr;
    std::vector<wl_resource*> resources;
};

struct Configure {
    std::uint32_t serial;
    int width, height;
};

struct LockSurface {
    Output* output;
    wl_resource* role;
    wl_resource* surface;
    std::vector<Configure> sent;  // not yet acked
    bool acked = false;           // a configure has been
    int width = 0, height = 0;    // the size acked last
    bool resizing = false;        // --reconfigure-when-locked: until a buffer of the new size comes
    bool shown = false;
};

// A buffer the compositor holds (--hold-buffers): what it held when
// committed, to be told apart from what it holds when let go.
struct Held {
    wl_resource* buffer = nullptr;
    std::uint64_t sum = 0;
    wl_listener gone{};
    wl_event_source* timer = nullptr;  // set: being let go
    struct Surface* shown_on = nullptr;
};

struct Surface {
    wl_resource* buffer = nullptr;  // attached, not yet committed
    bool attached = false;          // an attach (maybe of no buffer) since the last commit
    bool has_buffer = false;        // its committed state
    bool constructed = false;       // a buffer attached or committed ever
    int scale = 1, pending_scale = 1;
    // A viewport's destination (0: none): the surface's size, whatever its buffer's.
    int dest_w = 0, dest_h = 0, pending_dest_w = 0, pending_dest_h = 0;
    bool sub = false;        // a subsurface
    bool sub_shown = false;  // its first buffer said
    LockSurface* lock = nullptr;
    Held* current = nullptr;         // --hold-buffers: the one shown
    // --keep-damaged: the damage since the last commit (in the surface's
    // pixels, or the buffer's), and the picture kept.
    struct Damage {
        int x, y, w, h;
        bool buffer;
    };
    std::vector<Damage> damage;
    std::vector<std::uint32_t> kept;
    int kept_width = 0, kept_height = 0;
};

struct State {
    wl_display* display = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<LockSurface>> lock_surfaces;
    wl_resource* lock = nullptr;
    bool refuse = false;
    bool finish_when_locked = false;  // `finished` straight after `locked`
    bool protocol_error = false;      // the lock request answered with one
    bool locked = false;
    std::string add_when_locked;
    int remove_when_locked = 0;  // the index of an output to unplug once locked
    std::string keys;
    bool typed = false;
    wl_resource* keyboard = nullptr;
    wl_client* client = nullptr;
    std::uint32_t serial = 1;
    std::string keymap;
    int frame_delay = 0;                 // ms; 0 answers every frame at once
    std::vector<wl_resource*> frames;    // held until the delay is over
    wl_event_source* frame_timer = nullptr;
    bool drawn = false;                  // the frames held once answered
    int hold = 0;                        // ms a buffer replaced is held before release; 0: none held
    std::vector<Held*> held;
    int held_back = 0;                   // releases held back
    std::string reconfigure;             // WxH: the first output's size once locked
    int scale = 1;                       // the outputs'
    bool type_on_usr1 = false;           // the keys wait for SIGUSR1
    bool usr1 = false;                   // it has come
    bool keep_damaged = false;           // each picture taken from the buffer by its damage
    int kept = 0;                        // pictures so taken
    bool viewporter = false;             // wp_viewporter offered
    int type_after_subsurface = 0;       // the keys wait for subsurfaces to have shown so many buffers
    int subsurface_buffers = 0;          // they have shown
};

State state;
FILE* out = stdout;

void say(const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    // Flushed line by line, so that a test following the log sees each event as it happens.
    std::fflush(out);
}

// A posted protocol error is fatal to the client's connection. The handlers return straight after
// calling this, so the faulty request changes nothing.
void error(wl_resource* resource, std::uint32_t code, const std::string& what) {
    say("error " + what);
    wl_resource_post_error(resource, code, "%s", what.c_str());
}

// --- outputs -----------------------------------------------------------------

void output_release(wl_client*, wl_resource* r) {
    Output& o = *static_cast<Output*>(wl_resource_get_user_data(r));
    if (o.removed) say("released " + std::to_string(o.index));
    wl_resource_destroy(r);
}
const struct wl_output_interface kOutput = {.release = output_release};

// Runs when the client releases the output and also when it disconnects, so output_of cannot match
// a dead resource.
void output_gone(wl_resource* r) {
    for (auto& o : state.outputs) std::erase(o->resources, r);
}

void bind_output(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    state.client = client;
    Output& o = *static_cast<Output*>(data);
    wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(std::min(version, 4u)), id);
    wl_resource_set_implementation(r, &kOutput, &o, output_gone);
    o.resources.push_back(r);
    int x = 0;
    for (auto& other : state.outputs) {
        if (other.get() == &o) break;
        x += other->width;
    }
    wl_output_send_geometry(r, x, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "output",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o.width, o.height, 60000);
    if (version >= 4) {
        wl_output_send_name(r, ("TEST-" + std::to_string(o.index)).c_str());
        wl_output_send_description(r, "an output of the tests' compositor");
    }
    if (version >= 2) {
        wl_output_send_scale(r, state.scale);
        wl_output_send_done(r);
    }
}

Output* add_output(const std::string& size) {
    auto o = std::make_unique<Output>();
    if (std::sscanf(size.c_str(), "%dx%d", &o->width, &o->height) != 2) return nullptr;
    o->index = static_cast<int>(state.outputs.size()) + 1;
    o->global = wl_global_create(state.display, &wl_output_interface, 4, o.get(), bind_output);
    state.outputs.push_back(std::move(o));
    return state.outputs.back().get();
}

// Finds the output by the client's own resource for it, since a client may bind the same output
// several times. Unplugged outputs still match while their resources live.
Output* output_of(wl_resource* r) {
    for (auto& o : state.outputs)
        for (wl_resource* x : o->resources)
            if (x == r) return o.get();
    return nullptr;
}

// --- the keyboard -------------------------------------------------------------

std::uint32_t code_of(char c) {
    // Key codes run on without gaps along each row, so a code is that of the row's first key plus
    // the position: 'd' is third in its row, hence KEY_A + 2. These are physical keys; the
    // character that results depends on the layout.
    static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const std::uint32_t kFirst[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
    if (c == '\n') return KEY_ENTER;
    if (c == '\'') return KEY_APOSTROPHE;
    for (int row = 0; row < 4; ++row)
        if (const char* p = std::strchr(kRows[row], c)) return kFirst[row] + static_cast<std::uint32_t>(p - kRows[row]);
    // Characters outside the rows, capitals among them, give 0.
    return 0;
}

void type_keys() {
    if (state.typed || !state.keyboard || !state.locked || state.keys.empty()) return;
    if (state.frame_delay && !state.drawn) return;
    if (state.type_on_usr1 && !state.usr1) return;
    if (state.subsurface_buffers < state.type_after_subsurface) return;
    for (auto& l : state.lock_surfaces)
        if (!l->shown || l->resizing) return;
    std::size_t outputs = 0;
    for (auto& o : state.outputs) outputs += !o->removed;
    for (auto& l : state.lock_surfaces)
        if (l->output->removed) return;  // the client has not let it go yet
    if (state.lock_surfaces.size() != outputs) return;
    state.typed = true;
    wl_array pressed;
    wl_array_init(&pressed);
    wl_keyboard_send_enter(state.keyboard, state.serial++, state.lock_surfaces.front()->surface, &pressed);
    wl_array_release(&pressed);
    wl_keyboard_send_modifiers(state.keyboard, state.serial++, 0, 0, 0, 0);
    std::uint32_t time = 1;
    for (char c : state.keys) {
        std::uint32_t code = code_of(c);
        wl_keyboard_send_key(state.keyboard, state.serial++, time++, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(state.keyboard, state.serial++, time++, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    say("typed");
}

void keyboard_release(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
const struct wl_keyboard_interface kKeyboard = {.release = keyboard_release};

void keyboard_gone(wl_resource* r) {
    // The client may have asked for another keyboard since; only the one in use is forgotten.
    if (state.keyboard == r) state.keyboard = nullptr;
}

void get_keyboard(wl_client* client, wl_resource* seat, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(r, &kKeyboard, nullptr, keyboard_gone);
    state.keyboard = r;
    int fd = ::memfd_create("keymap", MFD_CLOEXEC);
    // The text format of the keymap is NUL-terminated, and the size told to the client includes
    // that byte.
    std::size_t size = state.keymap.size() + 1;
    if (fd >= 0 && ::write(fd, state.keymap.c_str(), size) == static_cast<ssize_t>(size)) {
        wl_keyboard_send_keymap(r, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    }
    // The event carries a duplicate of the descriptor, so this one can be closed at once.
    if (fd >= 0) ::close(fd);
    // The event exists from version 4; a rate of 0 turns key repeat off, so one press cannot
    // become several characters.
    if (wl_resource_get_version(r) >= 4) wl_keyboard_send_repeat_info(r, 0, 0);
    // The client may fetch its keyboard after the last surface was shown, with no further commit
    // to start the typing.
    type_keys();
}
void get_pointer(wl_client* client, wl_resource* seat, std::uint32_t) {
    wl_client_post_implementation_error(client, "no pointer: the seat has none");
    (void)seat;
}
void get_touch(wl_client* client, wl_resource*, std::uint32_t) {
    wl_client_post_implementation_error(client, "no touch: the seat has none");
}
void seat_release(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
const struct wl_seat_interface kSeat = {get_pointer, get_keyboard, get_touch, seat_release};

void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    state.client = client;
    wl_resource* r = wl_resource_create(client, &wl_seat_interface, static_cast<int>(std::min(version, 5u)), id);
    wl_resource_set_implementation(r, &kSeat, nullptr, nullptr);
    wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_KEYBOARD);
}

// --- buffers held (--hold-buffers) -----------------------------------------------

std::uint64_t checksum(wl_resource* buffer) {
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) return 0;
    wl_shm_buffer_begin_access(shm);
    const auto* p = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
    std::size_t n = static_cast<std::size_t>(wl_shm_buffer_get_stride(shm)) * wl_shm_buffer_get_height(shm);
    std::uint64_t sum = 14695981039346656037ull;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        sum = (sum ^ w) * 1099511628211ull;
    }
    wl_shm_buffer_end_access(shm);
    return sum;
}

void forget(Held* h) {
    std::erase(state.held, h);
    if (h->shown_on) h->shown_on->current = nullptr;
    if (h->timer) wl_event_source_remove(h->timer);
    wl_list_remove(&h->gone.link);
    delete h;
}

// The client may change a buffer only once it has been let go: one written
// while held is what a compositor reading it live would show half drawn.
void check_held(Held* h) {
    std::uint64_t now = checksum(h->buffer);
    if (now != h->sum) say("error a buffer written while the compositor held it");
    h->sum = now;
}

void held_gone(wl_listener* listener, void*) {
    Held* h = wl_container_of(listener, h, gone);
    forget(h);
}

int let_go(void* data) {
    Held* h = static_cast<Held*>(data);
    check_held(h);
    wl_buffer_send_release(h->buffer);
    forget(h);
    return 0;
}

Held* held_of(wl_resource* buffer) {
    for (Held* h : state.held)
        if (h->buffer == buffer) return h;
    return nullptr;
}

// The buffer committed is held while shown; the one it replaces is let go
// --hold-buffers MS later, as a compositor still reading it would.
void hold(Surface& s, wl_resource* buffer) {
    Held* h = held_of(buffer);
    if (h) {
        check_held(h);  // committed again: what the client did to it meanwhile
        if (h->timer) {
            wl_event_source_remove(h->timer);
            h->timer = nullptr;
        }
    } else {
        h = new Held;
        h->buffer = buffer;
        h->sum = checksum(buffer);
        h->gone.notify = held_gone;
        wl_resource_add_destroy_listener(buffer, &h->gone);
        state.held.push_back(h);
    }
    if (s.current && s.current != h) {
        ++state.held_back;
        s.current->timer = wl_event_loop_add_timer(wl_display_get_event_loop(state.display), let_go, s.current);
        wl_event_source_timer_update(s.current->timer, state.hold);
        s.current->shown_on = nullptr;
    }
    s.current = h;
    h->shown_on = &s;
}

// --- configures ----------------------------------------------------------------

// The lock surface's size: its output's, in logical pixels.
void configure(LockSurface& l) {
    Configure c{state.serial++, l.output->width / state.scale, l.output->height / state.scale};
    l.sent.push_back(c);
    ext_session_lock_surface_v1_send_configure(l.role, c.serial, static_cast<std::uint32_t>(c.width),
                                               static_cast<std::uint32_t>(c.height));
}

// The output takes another mode: it says so, and its lock surface is
// configured again.
void reconfigure(Output& o, const std::string& size) {
    if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) return;
    for (wl_resource* r : o.resources) {
        wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o.width, o.height, 60000);
        if (wl_resource_get_version(r) >= 2) wl_output_send_done(r);
    }
    for (auto& l : state.lock_surfaces)
        if (l->output == &o) {
            l->resizing = true;
            configure(*l);
        }
    say("reconfigured " + std::to_string(o.index) + " " + size);
}

// --- surfaces -----------------------------------------------------------------

void surface_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void surface_attach(wl_client*, wl_resource* r, wl_resource* buffer, std::int32_t, std::int32_t) {
    Surface& s = *static_cast<Surface*>(wl_resource_get_user_data(r));
    s.buffer = buffer;
    s.attached = true;
    if (buffer) s.constructed = true;
}
void surface_damage(wl_client*, wl_resource* r, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    static_cast<Surface*>(wl_resource_get_user_data(r))->damage.push_back({x, y, w, h, false});
}
void surface_damage_buffer(wl_client*, wl_resource* r, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h) {
    static_cast<Surface*>(wl_resource_get_user_data(r))->damage.push_back({x, y, w, h, true});
}
// --keep-damaged: the buffer committed, where damaged, into the picture
// kept; where not, it must be the picture already.
void keep_damaged(Surface& s, wl_resource* buffer, const std::vector<Surface::Damage>& damage) {
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) return;
    int w = wl_shm_buffer_get_width(shm), h = wl_shm_buffer_get_height(shm);
    int stride = wl_shm_buffer_get_stride(shm) / 4;
    std::vector<bool> damaged(static_cast<std::size_t>(w) * h, s.kept_width != w || s.kept_height != h);
    for (const Surface::Damage& d : damage) {
        long k = d.buffer ? 1 : s.scale;
        long x0 = std::clamp<long>(d.x * k, 0, w), y0 = std::clamp<long>(d.y * k, 0, h);
        long x1 = std::clamp<long>((static_cast<long>(d.x) + d.w) * k, 0, w);
        long y1 = std::clamp<long>((static_cast<long>(d.y) + d.h) * k, 0, h);
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) damaged[static_cast<std::size_t>(y) * w + x] = true;
    }
    s.kept.resize(static_cast<std::size_t>(w) * h);
    s.kept_width = w;
    s.kept_height = h;
    wl_shm_buffer_begin_access(shm);
    const auto* p = static_cast<const std::uint32_t*>(wl_shm_buffer_get_data(shm));
    bool differs = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::uint32_t now = p[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFF;
            if (!damaged[i] && now != s.kept[i]) differs = true;
            s.kept[i] = now;
        }
    wl_shm_buffer_end_access(shm);
    ++state.kept;
    if (differs) say("error a buffer differs from the picture where its commit did not damage it");
}
void frame_gone(wl_resource* r) { std::erase(state.frames, r); }
void surface_frame(wl_client* client, wl_resource*, std::uint32_t id) {
    wl_resource* cb = wl_resource_create(client, &wl_callback_interface, 1, id);
    if (state.frame_delay && !state.drawn) {
        wl_resource_set_implementation(cb, nullptr, nullptr, frame_gone);
        state.frames.push_back(cb);
        return;
    }
    wl_callback_send_done(cb, 0);
    wl_resource_destroy(cb);
}
// The delay over: every frame held is drawn, and so are those after.
int answer_frames(void*) {
    state.drawn = true;
    say("drawn");
    std::vector<wl_resource*> frames = std::move(state.frames);
    state.frames.clear();
    for (wl_resource* cb : frames) {
        wl_resource_set_destructor(cb, nullptr);
        wl_callback_send_done(cb, 0);
        wl_resource_destroy(cb);
    }
    type_keys();
    return 0;
}
void surface_region(wl_client*, wl_resource*, wl_resource*) {}
void surface_commit(wl_client*, wl_resource* r) {
    Surface& s = *static_cast<Surface*>(wl_resource_get_user_data(r));
    wl_resource* buffer = s.attached ? s.buffer : nullptr;  // the new one, if any
    std::vector<Surface::Damage> damage = std::move(s.damage);
    s.damage.clear();
    if (s.attached) s.has_buffer = buffer != nullptr;
    if (s.has_buffer) s.constructed = true;
    s.attached = false;
    s.buffer = nullptr;
    s.scale = s.pending_scale;
    s.dest_w = s.pending_dest_w;
    s.dest_h = s.pending_dest_h;
    if (s.sub) {
        if (!buffer) {
            // Unmapped: the buffer it showed is let go as a replaced one is.
            if (s.attached && s.current && state.hold) {
                Held* h = s.current;
                ++state.held_back;
                h->timer = wl_event_loop_add_timer(wl_display_get_event_loop(state.display), let_go, h);
                wl_event_source_timer_update(h->timer, state.hold);
                h->shown_on = nullptr;
                s.current = nullptr;
            }
            return;
        }
        if (state.keep_damaged) keep_damaged(s, buffer, damage);
        if (state.hold) hold(s, buffer);
        else wl_buffer_send_release(buffer);
        ++state.subsurface_buffers;
        type_keys();
        if (!s.sub_shown) {
            wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
            s.sub_shown = true;
            if (shm)
                say("subsurface " + std::to_string(wl_shm_buffer_get_width(shm)) + "x" +
                    std::to_string(wl_shm_buffer_get_height(shm)));
        }
        return;
    }
    if (!s.lock) {
        if (buffer) wl_buffer_send_release(buffer);
        return;
    }
    LockSurface& l = *s.lock;
    if (!l.acked)
        return error(l.role, EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK,
                     "a lock surface committed before its first configure was acked");
    if (!s.has_buffer)
        return error(l.role, EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER, "a lock surface committed with no buffer");
    if (!buffer) {
        type_keys();
        return;
    }
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    int w = shm ? wl_shm_buffer_get_width(shm) : 0, h = shm ? wl_shm_buffer_get_height(shm) : 0;
    bool stretched = s.dest_w > 0;
    if (stretched) {
        // The viewport's destination is the surface's size.
        w = s.dest_w * s.scale;
        h = s.dest_h * s.scale;
    }
    if (w % s.scale || h % s.scale || w / s.scale != l.width || h / s.scale != l.height)
        return error(l.role, EXT_SESSION_LOCK_SURFACE_V1_ERROR_DIMENSIONS_MISMATCH,
                     "a buffer of " + std::to_string(w) + "x" + std::to_string(h) + " at scale " +
                         std::to_string(s.scale) + " for a lock surface of " + std::to_string(l.width) + "x" +
                         std::to_string(l.height));
    if (state.keep_damaged) keep_damaged(s, buffer, damage);
    if (state.hold) hold(s, buffer);
    else wl_buffer_send_release(buffer);
    if (l.resizing && l.width == l.output->width / state.scale && l.height == l.output->height / state.scale) {
        l.resizing = false;
        say("resized " + std::to_string(l.output->index) + " " + std::to_string(w) + "x" + std::to_string(h));
    }
    if (s.lock->shown) {
        type_keys();  // once every output is as it should be
        return;
    }
    s.lock->shown = true;
    if (state.frame_delay && !state.frame_timer) {
        state.frame_timer = wl_event_loop_add_timer(wl_display_get_event_loop(state.display), answer_frames, nullptr);
        wl_event_source_timer_update(state.frame_timer, state.frame_delay);
    }
    say("shown " + std::to_string(s.lock->output->index) + " " + std::to_string(w) + "x" + std::to_string(h) +
        (s.scale != 1 ? " scale " + std::to_string(s.scale) : "") + (stretched ? " stretched" : ""));
    // A compositor says the session is locked once every output shows its
    // lock surface.
    if (!state.locked && !state.refuse && state.lock) {
        bool all = state.lock_surfaces.size() == state.outputs.size();
        for (auto& l : state.lock_surfaces) all = all && l->shown;
        if (all) {
            state.locked = true;
            ext_session_lock_v1_send_locked(state.lock);
            say("locked");
            if (state.finish_when_locked) {
                ext_session_lock_v1_send_finished(state.lock);
                say("finished");
            }
            if (!state.add_when_locked.empty()) add_output(state.add_when_locked);
            if (!state.reconfigure.empty()) reconfigure(*state.outputs.front(), state.reconfigure);
            for (auto& o : state.outputs)
                if (o->index == state.remove_when_locked && !o->removed) {
                    o->removed = true;
                    wl_global_destroy(o->global);
                    o->global = nullptr;
                    say("unplugged " + std::to_string(o->index));
                }
        }
    }
    type_keys();
}
void surface_transform(wl_client*, wl_resource*, std::int32_t) {}
void surface_scale(wl_client*, wl_resource* r, std::int32_t scale) {
    static_cast<Surface*>(wl_resource_get_user_data(r))->pending_scale = scale;
}
void surface_offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
const struct wl_surface_interface kSurface = {.destroy = surface_destroy,
                                              .attach = surface_attach,
                                              .damage = surface_damage,
                                              .frame = surface_frame,
                                              .set_opaque_region = surface_region,
                                              .set_input_region = surface_region,
                                              .commit = surface_commit,
                                              .set_buffer_transform = surface_transform,
                                              .set_buffer_scale = surface_scale,
                                              .damage_buffer = surface_damage_buffer,
                                              .offset = surface_offset};

void surface_gone(wl_resource* r) {
    auto* s = static_cast<Surface*>(wl_resource_get_user_data(r));
    if (s->current) s->current->shown_on = nullptr;
    delete s;
}

void create_surface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    // The resource owns the Surface: surface_gone deletes it both on an explicit destroy and when
    // the client disconnects.
    wl_resource_set_implementation(r, &kSurface, new Surface, surface_gone);
}
void region_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void region_box(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
const struct wl_region_interface kRegion = {region_destroy, region_box, region_box};
void create_region(wl_client* client, wl_resource* compositor, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(r, &kRegion, nullptr, nullptr);
}
const struct wl_compositor_interface kCompositor = {create_surface, create_region};

void bind_compositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    state.client = client;
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(std::min(version, 4u)), id);
    wl_resource_set_implementation(r, &kCompositor, nullptr, nullptr);
}

// Subsurfaces (a locker may draw parts of its lock in them): taken, and
// shown as their parent is; nothing of theirs is checked.
void subsurface_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void subsurface_position(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
void subsurface_place(wl_client*, wl_resource*, wl_resource*) {}
void subsurface_mode(wl_client*, wl_resource*) {}
const struct wl_subsurface_interface kSubsurface = {subsurface_destroy, subsurface_position, subsurface_place,
                                                    subsurface_place,   subsurface_mode,     subsurface_mode};
void subcompositor_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void get_subsurface(wl_client* client, wl_resource* subcompositor, std::uint32_t id, wl_resource* surface,
                    wl_resource*) {
    wl_resource* r = wl_resource_create(client, &wl_subsurface_interface, wl_resource_get_version(subcompositor), id);
    wl_resource_set_implementation(r, &kSubsurface, nullptr, nullptr);
    static_cast<Surface*>(wl_resource_get_user_data(surface))->sub = true;
}

// --viewporter: a surface's viewport; its destination is the size the
// surface takes, whatever its buffer's (the source is not looked at).
void viewport_destroy(wl_client*, wl_resource* r) {
    if (auto* s = static_cast<Surface*>(wl_resource_get_user_data(r))) s->pending_dest_w = s->pending_dest_h = 0;
    wl_resource_destroy(r);
}
void viewport_source(wl_client*, wl_resource*, wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t) {}
void viewport_destination(wl_client*, wl_resource* r, std::int32_t w, std::int32_t h) {
    if (auto* s = static_cast<Surface*>(wl_resource_get_user_data(r))) {
        s->pending_dest_w = std::max(0, w);
        s->pending_dest_h = std::max(0, h);
    }
}
const struct wp_viewport_interface kViewport = {viewport_destroy, viewport_source, viewport_destination};
void viewporter_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void get_viewport(wl_client* client, wl_resource* viewporter, std::uint32_t id, wl_resource* surface) {
    wl_resource* r = wl_resource_create(client, &wp_viewport_interface, wl_resource_get_version(viewporter), id);
    wl_resource_set_implementation(r, &kViewport, wl_resource_get_user_data(surface), nullptr);
}
const struct wp_viewporter_interface kViewporter = {viewporter_destroy, get_viewport};
void bind_viewporter(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    state.client = client;
    wl_resource* r = wl_resource_create(client, &wp_viewporter_interface, static_cast<int>(std::min(version, 1u)), id);
    wl_resource_set_implementation(r, &kViewporter, nullptr, nullptr);
}
const struct wl_subcompositor_interface kSubcompositor = {subcompositor_destroy, get_subsurface};
void bind_subcompositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    state.client = client;
    wl_resource* r = wl_resource_create(client, &wl_subcompositor_interface, static_cast<int>(std::min(version, 1u)), id);
    wl_resource_set_implementation(r, &kSubcompositor, nullptr, nullptr);
}

// --- the session lock ---------------------------------------------------------

void lock_surface_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void lock_surface_ack(wl_client*, wl_resource* r, std::uint32_t serial) {
    auto* l = static_cast<LockSurface*>(wl_resource_get_user_data(r));
    if (!l) return;
    // It consumes that configure and every older one: a serial not sent, or
    // consumed already, is an error.
    auto it = std::find_if(l->sent.begin(), l->sent.end(), [&](const Configure& c) { return c.serial == serial; });
    if (it == l->sent.end())
        return error(r, EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL,
                     "ack_configure of serial " + std::to_string(serial) + ", not one awaiting an ack");
    l->acked = true;
    l->width = it->width;
    l->height = it->height;
    l->sent.erase(l->sent.begin(), it + 1);
}
const struct ext_session_lock_surface_v1_interface kLockSurface = {lock_surface_destroy, lock_surface_ack};

void lock_surface_gone(wl_resource* r) {
    auto* l = static_cast<LockSurface*>(wl_resource_get_user_data(r));
    // Logged only for an unplugged output, so ordinary teardown adds no line. It has to come
    // before the erase, which frees the object.
    if (l && state.client && l->output->removed) say("dropped " + std::to_string(l->output->index));
    std::erase_if(state.lock_surfaces, [&](const auto& p) { return p.get() == l; });
}

void lock_destroy(wl_client*, wl_resource* r) {
    if (state.locked) return error(r, EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY, "destroy while locked");
    wl_resource_destroy(r);
}
void get_lock_surface(wl_client* client, wl_resource* lock, std::uint32_t id, wl_resource* surface,
                      wl_resource* output) {
    Output* o = output_of(output);
    if (!o) return error(lock, EXT_SESSION_LOCK_V1_ERROR_ROLE, "a lock surface on no output");
    auto* s = static_cast<Surface*>(wl_resource_get_user_data(surface));
    if (s->lock) return error(lock, EXT_SESSION_LOCK_V1_ERROR_ROLE, "a lock surface of a surface that is one already");
    if (s->constructed)
        return error(lock, EXT_SESSION_LOCK_V1_ERROR_ALREADY_CONSTRUCTED,
                     "a lock surface of a surface that has had a buffer");
    for (auto& l : state.lock_surfaces)
        if (l->output == o) return error(lock, EXT_SESSION_LOCK_V1_ERROR_DUPLICATE_OUTPUT, "two on one output");
    auto l = std::make_unique<LockSurface>();
    l->output = o;
    l->surface = surface;
    l->role = wl_resource_create(client, &ext_session_lock_surface_v1_interface, 1, id);
    wl_resource_set_implementation(l->role, &kLockSurface, l.get(), lock_surface_gone);
    s->lock = l.get();
    say("surface " + std::to_string(o->index));
    configure(*l);
    state.lock_surfaces.push_back(std::move(l));
}
void unlock_and_destroy(wl_client*, wl_resource* r) {
    if (!state.locked) return error(r, EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK, "unlock before locked");
    state.locked = false;
    say("unlocked");
    wl_resource_destroy(r);
}
const struct ext_session_lock_v1_interface kLock = {lock_destroy, get_lock_surface, unlock_and_destroy};

void lock_gone(wl_resource* r) {
    // Compared first, so that the end of an older lock object does not clear a newer one.
    if (state.lock == r) state.lock = nullptr;
}

void manager_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void manager_lock(wl_client* client, wl_resource* manager, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_v1_interface, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(r, &kLock, nullptr, lock_gone);
    state.lock = r;
    say("lock");
    if (state.protocol_error) return error(r, EXT_SESSION_LOCK_V1_ERROR_ROLE, "an error the test asked for");
    if (state.refuse) {
        ext_session_lock_v1_send_finished(r);
        say("refused");
    }
}
const struct ext_session_lock_manager_v1_interface kManager = {manager_destroy, manager_lock};

void bind_manager(wl_client* client, void*, std::uint32_t, std::uint32_t id) {
    state.client = client;
    wl_resource* r = wl_resource_create(client, &ext_session_lock_manager_v1_interface, 1, id);
    wl_resource_set_implementation(r, &kManager, nullptr, nullptr);
}

// --- the client ---------------------------------------------------------------

// The locker is the client that binds a global; one that only reads what
// the compositor offers and goes (as a protected saver asks, before it
// starts) is no locker, and the compositor runs on.
struct ClientWatch {
    wl_listener gone;
    wl_client* client;
};

void client_gone(wl_listener* listener, void*) {
    ClientWatch* w = wl_container_of(listener, w, gone);
    wl_client* client = w->client;
    delete w;
    if (client != state.client) return;
    if (state.hold) say("held back " + std::to_string(state.held_back));
    if (state.keep_damaged) say("kept " + std::to_string(state.kept));
    // As ext-session-lock-v1 has it: a locker that dies leaves the session
    // locked (for good, here: the program ends).
    if (state.locked) say("still locked");
    say("gone");
    wl_display_terminate(state.display);
}

void client_created(wl_listener*, void* data) {
    auto* w = new ClientWatch{{}, static_cast<wl_client*>(data)};
    w->gone.notify = client_gone;
    wl_client_add_destroy_listener(w->client, &w->gone);
}
wl_listener created_listener = {{}, client_created};

}  // namespace

int main(int argc, char** argv) {
    std::string socket, layout = "us";
    std::vector<std::string> outputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc) socket = argv[++i];
        else if (a == "--output" && i + 1 < argc) outputs.push_back(argv[++i]);
        else if (a == "--refuse") state.refuse = true;
        else if (a == "--finish-when-locked") state.finish_when_locked = true;
        else if (a == "--protocol-error") state.protocol_error = true;
        else if (a == "--log" && i + 1 < argc) {
            out = std::fopen(argv[++i], "w");
            if (!out) {
                std::fprintf(stderr, "lock_compositor: cannot write %s\n", argv[i]);
                return 1;
            }
        }
        else if (a == "--add-output-when-locked" && i + 1 < argc) state.add_when_locked = argv[++i];
        else if (a == "--remove-output-when-locked" && i + 1 < argc) state.remove_when_locked = std::atoi(argv[++i]);
        else if (a == "--type" && i + 1 < argc) state.keys = argv[++i];
        else if (a == "--layout" && i + 1 < argc) layout = argv[++i];
        else if (a == "--frame-delay" && i + 1 < argc) state.frame_delay = std::atoi(argv[++i]);
        else if (a == "--hold-buffers" && i + 1 < argc) state.hold = std::atoi(argv[++i]);
        else if (a == "--keep-damaged") state.keep_damaged = true;
        else if (a == "--viewporter") state.viewporter = true;
        else if (a == "--type-after-subsurface" && i + 1 < argc) state.type_after_subsurface = std::atoi(argv[++i]);
        else if (a == "--reconfigure-when-locked" && i + 1 < argc) state.reconfigure = argv[++i];
        else if (a == "--scale" && i + 1 < argc) state.scale = std::max(1, std::atoi(argv[++i]));
        else if (a == "--type-on-usr1") state.type_on_usr1 = true;
        else {
            std::fprintf(stderr, "lock_compositor: what is %s?\n", a.c_str());
            return 1;
        }
    }
    if (socket.empty()) {
        std::fprintf(stderr, "lock_compositor: --socket NAME is needed\n");
        return 1;
    }
    if (outputs.empty()) outputs.push_back("800x600");
    for (char& c : state.keys)
        if (c == '\\') c = '\n';  // "\" stands for Enter on a command line
    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    std::string variant;
    if (std::size_t open = layout.find('('); open != std::string::npos && layout.back() == ')') {
        variant = layout.substr(open + 1, layout.size() - open - 2);
        layout.erase(open);
    }
    xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
    xkb_keymap* keymap = xkb ? xkb_keymap_new_from_names(xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap) {
        std::fprintf(stderr, "lock_compositor: no keymap of the layout %s\n", layout.c_str());
        return 1;
    }
    if (keymap) {
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        state.keymap = text;
        std::free(text);
    }
    state.display = wl_display_create();
    if (wl_display_add_socket(state.display, socket.c_str()) != 0) {
        std::fprintf(stderr, "lock_compositor: cannot listen on %s\n", socket.c_str());
        return 1;
    }
    wl_display_init_shm(state.display);
    wl_global_create(state.display, &wl_compositor_interface, 4, nullptr, bind_compositor);
    wl_global_create(state.display, &wl_subcompositor_interface, 1, nullptr, bind_subcompositor);
    if (state.viewporter) wl_global_create(state.display, &wp_viewporter_interface, 1, nullptr, bind_viewporter);
    wl_global_create(state.display, &wl_seat_interface, 5, nullptr, bind_seat);
    wl_global_create(state.display, &ext_session_lock_manager_v1_interface, 1, nullptr, bind_manager);
    for (const std::string& o : outputs)
        if (!add_output(o)) {
            std::fprintf(stderr, "lock_compositor: an output is WxH, not %s\n", o.c_str());
            return 1;
        }
    wl_display_add_client_created_listener(state.display, &created_listener);
    wl_event_loop_add_signal(
        wl_display_get_event_loop(state.display), SIGUSR1,
        [](int, void*) {
            state.usr1 = true;
            type_keys();
            return 0;
        },
        nullptr);
    say("ready");
    wl_display_run(state.display);
    wl_display_destroy_clients(state.display);
    wl_display_destroy(state.display);
    if (keymap) xkb_keymap_unref(keymap);
    if (xkb) xkb_context_unref(xkb);
    return 0;
}
