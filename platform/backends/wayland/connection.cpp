#include "backends/wayland/connection.h"

#include "ext-session-lock-v1-client.h"
#include "viewporter-client.h"
#include "wlr-input-inhibitor-unstable-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform::wayland {

namespace {

// The lower of the two versions is bound: wanting 4, an offer of 6 gives 4 and an offer of 3 gives
// 3. More than the offer is a protocol error; more than is wanted could bring events the listeners
// have no handler for.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// A compositor may take a client that leaves its pings unanswered for hung, so events have to be
// dispatched regularly.
void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseEvents = {ping};

// libwayland says a protocol error on stderr itself, before the saver's own
// line.  Its log handler takes no user data: what it said last is kept here
// -- this file's state of its own -- and becomes part of the one line that
// ends the run: the protocol error's (lost()), or that of a connection not
// made (why it was not: XDG_RUNTIME_DIR unset, say).  Anything else it says
// goes to stderr as before -- a warning, or the line it says just before it
// aborts, which would otherwise end the run in silence.
std::string& library_said() {
    static std::string said;
    return said;
}
bool connecting = false;  // lines said while wl_display_connect runs are the connection's own

void keep_library_line(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string& said = library_said();
    said = line;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (!connecting && said.find(": error ") == std::string::npos)
        std::fprintf(stderr, "zembrast: the Wayland library says: %s\n", said.c_str());
}

// What libwayland said of a protocol error, without its "object@id: error
// N: " (the saver's line says those in words).
std::string library_reason() {
    const std::string& said = library_said();
    std::size_t e = said.find(": error ");
    if (e == std::string::npos) return "";
    std::size_t text = said.find(": ", e + 2);
    return text == std::string::npos ? "" : said.substr(text + 2);
}

// An output let go: released, where the compositor's version has the
// request, so that it lets go of its side too.
void release(wl_output* output) {
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(output);
    else wl_output_destroy(output);
}

}  // namespace

// An output's description comes in pieces, made whole by "done".
struct OutputEvents {
    static Output& of(void* self, wl_output* output) {
        return const_cast<Output&>(*static_cast<Connection*>(self)->output_of(output));
    }
    static void geometry(void* self, wl_output* o, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t transform) {
        of(self, o).position = {x, y};
        of(self, o).transform = transform;
    }
    static void mode(void* self, wl_output* o, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT) of(self, o).mode = {w, h};
    }
    static void done(void* self, wl_output* o) {
        of(self, o).described = true;
        ++static_cast<Connection*>(self)->changes_;
    }
    static void scale(void* self, wl_output* o, std::int32_t factor) { of(self, o).scale = std::max(1, factor); }
    static void name(void* self, wl_output* o, const char* name) { of(self, o).label = name; }
    static void description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kListener = {geometry, mode, done, scale, name, description};
};

std::unique_ptr<Connection> Connection::open(const std::string& name, std::string& error) {
    std::unique_ptr<Connection> c(new Connection);
    wl_log_set_handler_client(keep_library_line);
    library_said().clear();
    connecting = true;
    c->display_ = wl_display_connect(name.c_str());
    connecting = false;
    if (!c->display_) {
        int why = errno;
        const std::string& said = library_said();
        error = "cannot connect to the Wayland compositor " + name + ": " + std::strerror(why) +
                (said.empty() ? "" : " (" + said + ")") + "; ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    static const wl_registry_listener kRegistry = {global, global_remove};
    c->registry_ = wl_display_get_registry(c->display_);
    wl_registry_add_listener(c->registry_, &kRegistry, c.get());
    // The globals, then what the outputs say of themselves.
    if (wl_display_roundtrip(c->display_) < 0 || wl_display_roundtrip(c->display_) < 0) {
        error = "the Wayland compositor " + name + " closed the connection at once";
        return nullptr;
    }
    if (!c->compositor || !c->shm) {
        error = "the Wayland compositor " + name + " offers no " + (c->compositor ? "wl_shm" : "wl_compositor");
        return nullptr;
    }
    if (c->wm_base) xdg_wm_base_add_listener(c->wm_base, &kWmBaseEvents, nullptr);
    return c;
}

Connection::~Connection() {
    if (!display_) return;
    for (auto& o : outputs_)
        if (o->output) release(o->output);
    if (session_lock) ext_session_lock_manager_v1_destroy(session_lock);
    if (viewporter) wp_viewporter_destroy(viewporter);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (layer_shell) zwlr_layer_shell_v1_destroy(layer_shell);
    if (input_inhibit) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(input_inhibit));
    if (wm_base) xdg_wm_base_destroy(wm_base);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void Connection::global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    Connection& c = *static_cast<Connection*>(self);
    std::string i = interface;
    if (i == wl_compositor_interface.name && !c.compositor)
        c.compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    else if (i == wl_shm_interface.name && !c.shm)
        c.shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    else if (i == wl_seat_interface.name)
        c.seats_.push_back({name, version, false});
    else if (i == xdg_wm_base_interface.name && !c.wm_base)
        c.wm_base = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    else if (i == zwlr_layer_shell_v1_interface.name && !c.layer_shell)
        c.layer_shell = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    else if (i == zwlr_input_inhibit_manager_v1_interface.name && !c.input_inhibit)
        c.input_inhibit = bind<zwlr_input_inhibit_manager_v1>(registry, name, &zwlr_input_inhibit_manager_v1_interface,
                                                               version, 1);
    else if (i == ext_session_lock_manager_v1_interface.name && !c.session_lock)
        c.session_lock = bind<ext_session_lock_manager_v1>(registry, name, &ext_session_lock_manager_v1_interface,
                                                           version, 1);
    else if (i == wp_viewporter_interface.name && !c.viewporter)
        c.viewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    else if (i == wl_subcompositor_interface.name && !c.subcompositor)
        c.subcompositor = bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
    else if (i == wl_output_interface.name) {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->output = bind<wl_output>(registry, name, &wl_output_interface, version, 4);
        wl_output_add_listener(output->output, &OutputEvents::kListener, &c);
        c.outputs_.push_back(std::move(output));
    }
}

void Connection::global_remove(void* self, wl_registry*, std::uint32_t name) {
    Connection& c = *static_cast<Connection*>(self);
    auto seat = std::find_if(c.seats_.begin(), c.seats_.end(), [&](const SeatGlobal& s) { return s.name == name; });
    if (seat != c.seats_.end()) {
        if (seat->bound) c.gone_seats_.push_back(name);
        c.seats_.erase(seat);
        return;
    }
    auto it = std::find_if(c.outputs_.begin(), c.outputs_.end(),
                           [&](const auto& o) { return o->name == name && !o->gone; });
    if (it == c.outputs_.end()) return;
    // Kept, marked gone, for the surfaces that were on it until they follow.
    release((*it)->output);
    (*it)->output = nullptr;
    (*it)->gone = true;
    ++c.changes_;
}

std::vector<Connection::NewSeat> Connection::bind_new_seats() {
    std::vector<NewSeat> bound;
    for (SeatGlobal& s : seats_)
        if (!s.bound) {
            s.bound = true;
            bound.push_back({s.name, bind<wl_seat>(registry_, s.name, &wl_seat_interface, s.version, 5)});
        }
    return bound;
}

namespace {
bool usable(const Output& o) { return !o.gone && o.described && o.mode.cx > 0 && o.mode.cy > 0; }
}  // namespace

// The pointers stay good for the connection's life: each output has its own allocation and is
// never erased, only marked gone. What they point to changes as events are handled.
std::vector<const Output*> Connection::outputs() const {
    std::vector<const Output*> out;
    for (const auto& o : outputs_)
        if (usable(*o)) out.push_back(o.get());
    return out;
}

const Output* Connection::first_output() const {
    for (const auto& o : outputs_)
        if (usable(*o)) return o.get();
    return nullptr;
}

const Output* Connection::output_of(const wl_output* output) const {
    // Without the test for gone, a null argument would match an unplugged output, whose proxy is
    // null.
    for (const auto& o : outputs_)
        if (!o->gone && o->output == output) return o.get();
    return nullptr;
}

void Connection::check() const {
    if (wl_display_get_error(display_)) lost();
}

void Connection::lost() const {
    int error = wl_display_get_error(display_);
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    if (error == EPROTO) {
        std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        std::string reason = library_reason();
        throw RunStopped{2, "zembrast: the Wayland compositor ended the connection: error " + std::to_string(code) +
                                " of " + (interface ? interface->name : "an object") +
                                (reason.empty() ? "" : ": " + reason)};
    }
    throw RunStopped{2, std::string("zembrast: the connection to the Wayland compositor is lost: ") +
                            std::strerror(error ? error : EPIPE)};
}

void Connection::dispatch() {
    // Runs the listeners for events already read into the queue; the socket itself is read in wait
    // and roundtrip.
    if (wl_display_dispatch_pending(display_) < 0) lost();
    // EAGAIN means the socket is full: the rest stays queued for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost();
}

void Connection::roundtrip() {
    // Listeners run while this waits, so state they change may differ once it returns.
    if (wl_display_roundtrip(display_) < 0) lost();
}

bool Connection::roundtrip_quietly() { return wl_display_roundtrip(display_) >= 0; }

bool Connection::wait(int timeout_ms, int extra) {
    // The usual reading of a Wayland socket: take what has queued, say that
    // this thread reads, sleep, then read or give up the turn.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) lost();
    // Requests the socket had no room for are sent once it has: the sleep
    // wakes for that too.
    bool unsent = false;
    if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display_);
            lost();
        }
        unsent = true;
    }
    pollfd fds[2] = {{wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                     {extra, POLLIN, 0}};
    int n = ::poll(fds, extra >= 0 ? 2 : 1, timeout_ms);
    if (n > 0 && (fds[0].revents & POLLOUT) && wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        lost();
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(display_) < 0) lost();
    } else {
        wl_display_cancel_read(display_);
    }
    dispatch();
    check();
    return extra >= 0 && n > 0 && (fds[1].revents & POLLIN);
}

// Asked of the globals' names alone: nothing is bound, nothing shown.  What
// the library says of a connection not made is the saver's to say, when it
// connects in earnest.
bool Connection::offers_overlay_lock_alone(const std::string& display) {
    wl_log_set_handler_client(keep_library_line);
    connecting = true;
    wl_display* d = wl_display_connect(display.c_str());
    connecting = false;
    if (!d) return false;
    struct Offered {
        bool session_lock = false, layer_shell = false, input_inhibit = false;
    } offered;
    static const wl_registry_listener kGlobals = {
        [](void* self, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            auto& o = *static_cast<Offered*>(self);
            std::string_view name = interface;
            o.session_lock = o.session_lock || name == "ext_session_lock_manager_v1";
            o.layer_shell = o.layer_shell || name == "zwlr_layer_shell_v1";
            o.input_inhibit = o.input_inhibit || name == "zwlr_input_inhibit_manager_v1";
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &kGlobals, &offered);
    bool answered = wl_display_roundtrip(d) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(d);
    return answered && !offered.session_lock && offered.layer_shell && offered.input_inhibit;
}

}  // namespace platform::wayland
