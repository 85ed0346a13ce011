#include "backends/x11/connection.h"

#include "backends/backend.h"

#include <poll.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::x11 {

namespace {

constexpr std::uint16_t kArrowGlyph = 68;
// Attempts count from 0 to 50, so there are at most 51 connects with 50 pauses between them, about
// half a second of waiting in all.
constexpr int kConnectAttempts = 50;  // 10 ms apart  // the cursor font's left-pointing arrow, and its mask after it

// How the server keeps a pixel of the root window: a true-colour visual of
// 16 or 32 bits a pixel; none (with the reason) for the others.
std::optional<PixelFormat> read_format(xcb_connection_t* c, const xcb_screen_t& screen, std::string& why) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    PixelFormat f;
    f.depth = screen.root_depth;
    f.bits = 0;
    // The setup lists one format for each depth; the root's depth picks the bits a pixel takes in
    // an image. Depth 24 is commonly kept in 32 bits. With no match `bits` stays 0, which the
    // check below refuses.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == screen.root_depth) f.bits = it.data->bits_per_pixel;
    const xcb_visualtype_t* visual = nullptr;
    // Visuals are grouped by depth, so both levels are walked until the root's own visual id turns
    // up.
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem && !visual; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.root_visual) visual = v.data;
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
        (f.bits != 16 && f.bits != 32)) {
        why = "the display's pixels (depth " + std::to_string(screen.root_depth) + ", " + std::to_string(f.bits) +
              " bits) are of no kind the saver draws: it takes true colour of 16 or 32 bits a pixel";
        return std::nullopt;
    }
    f.red = visual->red_mask;
    f.green = visual->green_mask;
    f.blue = visual->blue_mask;
    f.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return f;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& display, std::string& error) {
    std::unique_ptr<Connection> conn(new Connection);
    int screen_number = 0;
    // A server busy taking other clients may turn one away for a moment
    // (its queue of connections full, or dropped as it starts): asked
    // again, as Xlib asks; a display with no server is not.
    for (int attempt = 0;; ++attempt) {
        errno = 0;
        conn->c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
        bool turned_away = errno == EAGAIN || errno == ECONNRESET || errno == EINTR;
        if (xcb_connection_has_error(conn->c_) != XCB_CONN_ERROR || !turned_away || attempt == kConnectAttempts) break;
        xcb_disconnect(conn->c_);
        conn->c_ = nullptr;
        ::poll(nullptr, 0, 10);
    }
    if (xcb_connection_has_error(conn->c_)) {
        int why = xcb_connection_has_error(conn->c_);
        error = "cannot open the display " + display + " (" +
                (why == XCB_CONN_CLOSED_PARSE_ERR  ? std::string("no display has that name")
                 : why == XCB_CONN_CLOSED_INVALID_SCREEN ? std::string("it has no such screen")
                 : why == XCB_CONN_ERROR            ? std::string("no X server answers there")
                                                    : "XCB's error " + std::to_string(why)) +
                "); ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(conn->c_);
    conn->screen_count_ = xcb_setup_roots_length(setup);
    auto roots = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) {
        error = "the display " + display + " has no screen " + std::to_string(screen_number);
        return nullptr;
    }
    conn->screen_ = roots.data;
    std::optional<PixelFormat> format = read_format(conn->c_, *conn->screen_, error);
    if (!format) return nullptr;
    conn->format_ = *format;

    conn->intern_atoms();

    // RandR 1.5 has the monitors as the desktop sees them; MIT-SHM 1.2 takes
    // shared memory handed over as a descriptor (local servers); SHAPE tells
    // of a window's shape changed.  All asked at once.
    xcb_prefetch_extension_data(conn->c_, &xcb_shape_id);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(conn->c_, &xcb_randr_id);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn->c_, &xcb_shm_id);
    bool has_randr = randr && randr->present, has_shm = shm && shm->present;
    xcb_randr_query_version_cookie_t randr_asked{};
    xcb_shm_query_version_cookie_t shm_asked{};
    if (has_randr) randr_asked = xcb_randr_query_version(conn->c_, 1, 5);
    if (has_shm) shm_asked = xcb_shm_query_version(conn->c_);
    if (has_randr) {
        auto version = own(xcb_randr_query_version_reply(conn->c_, randr_asked, nullptr));
        if (version && (version->major_version > 1 || version->minor_version >= 5))
            conn->randr_events_ = randr->first_event;
    }
    if (has_shm) {
        auto version = own(xcb_shm_query_version_reply(conn->c_, shm_asked, nullptr));
        conn->shm_ = version && (version->major_version > 1 || version->minor_version >= 2);
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(conn->c_, &xcb_shape_id);
    if (shape && shape->present) conn->shape_events_ = shape->first_event;
    conn->make_cursors();
    return conn;
}

Connection::~Connection() {
    if (c_) xcb_disconnect(c_);
}

// Asked all at once, answered in one round trip.
void Connection::intern_atoms() {
    struct Asked {
        const char* name;
        xcb_atom_t* atom;
        xcb_intern_atom_cookie_t cookie;
    } asked[] = {{"WM_PROTOCOLS", &wm_protocols, {}},
                 {"WM_DELETE_WINDOW", &wm_delete_window, {}},
                 {"_NET_WM_NAME", &net_wm_name, {}},
                 {"UTF8_STRING", &utf8_string, {}},
                 {"_NET_WM_WINDOW_OPACITY", &net_wm_opacity, {}},
                 {"_NET_WM_BYPASS_COMPOSITOR", &net_wm_bypass_compositor, {}}};
    for (Asked& a : asked) a.cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(a.name)), a.name);
    // Reading replies only after the last request has gone out is what keeps this to one round
    // trip. A failed reply leaves the atom as none.
    for (Asked& a : asked) {
        auto r = own(xcb_intern_atom_reply(c_, a.cookie, nullptr));
        *a.atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

// No pixel shown (a 1 x 1 picture whose mask is empty), and the arrow of the
// server's cursor font.
void Connection::make_cursors() {
    xcb_pixmap_t empty = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 1, empty, root(), 1, 1);
    xcb_gcontext_t gc = xcb_generate_id(c_);
    std::uint32_t zero = 0;
    xcb_create_gc(c_, gc, empty, XCB_GC_FOREGROUND, &zero);
    xcb_rectangle_t all{0, 0, 1, 1};
    // A new pixmap's contents are undefined, so its single bit has to be cleared before it serves
    // as a mask.
    xcb_poly_fill_rectangle(c_, empty, gc, 1, &all);
    xcb_free_gc(c_, gc);
    hidden_cursor_ = xcb_generate_id(c_);
    xcb_create_cursor(c_, hidden_cursor_, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    // The server keeps what the cursor needs, so the pixmap can go now, as can the font below.
    xcb_free_pixmap(c_, empty);

    xcb_font_t font = xcb_generate_id(c_);
    xcb_open_font(c_, font, 6, "cursor");
    arrow_cursor_ = xcb_generate_id(c_);
    // The source is glyph 68 and the mask glyph 69; the three zeros make the arrow black, the
    // three 0xFFFF its outline white.
    xcb_create_glyph_cursor(c_, arrow_cursor_, font, font, kArrowGlyph, kArrowGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF,
                            0xFFFF);
    xcb_close_font(c_, font);
}

bool Connection::is_xwayland() const {
    auto named = own(xcb_query_extension_reply(c_, xcb_query_extension(c_, 8, "XWAYLAND"), nullptr));
    if (named && named->present) return true;
    // Older ones say so only by the names of their outputs.
    auto resources = own(xcb_randr_get_screen_resources_current_reply(
        c_, xcb_randr_get_screen_resources_current(c_, root()), nullptr));
    if (!resources) return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        auto info = own(xcb_randr_get_output_info_reply(
            c_, xcb_randr_get_output_info(c_, outputs[i], resources->config_timestamp), nullptr));
        if (!info) continue;
        // The name in the reply has no terminating zero, so its length must be given.
        std::string name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                         static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (name.rfind("XWAYLAND", 0) == 0) return true;
    }
    return false;
}

MonitorsAsked Connection::ask_monitors() const {
    if (!randr_events_) return {};
    // The 1 asks for active monitors only. Just the sequence number is kept, and `monitors`
    // rebuilds the cookie from it, so each question is to be read once.
    return {xcb_randr_get_monitors(c_, root(), 1).sequence};
}

Monitors Connection::monitors(MonitorsAsked asked) const {
    Monitors m;
    if (asked.sequence) {
        auto reply = own(xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors_cookie_t{*asked.sequence}, nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& info = *it.data;
                // Right and bottom lie just past the last pixel: a monitor 1920 wide at x 1920
                // spans 1920 to 3840.
                Rect r{info.x, info.y, info.x + info.width, info.y + info.height};
                if (r.empty()) continue;
                m.all = m.count == 0 ? r : m.all.unite(r);
                // The first usable monitor stands in until one flagged primary replaces it.
                // `count` is raised last because these tests use 0 to mean the first.
                if (info.primary || m.count == 0) m.primary = r;
                m.each.push_back(r);
                ++m.count;
            }
        }
    }
    // Without RandR's monitors, the screen is one.
    if (m.count == 0) {
        m.all = m.primary = {0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
        m.each = {m.all};
        m.count = 1;
    }
    return m;
}

Event Connection::next(bool read) {
    if (held_) return std::move(held_);
    for (;;) {
        Event e(read ? xcb_poll_for_event(c_) : xcb_poll_for_queued_event(c_));
        read = false;
        if (!e) {
            if (xcb_connection_has_error(c_)) lost();
            return e;
        }
        if (e->response_type == 0) {
            take_error(*reinterpret_cast<const xcb_generic_error_t*>(e.get()));
            continue;
        }
        return e;
    }
}

bool Connection::has_queued() {
    if (!held_) held_ = next(false);
    return held_ != nullptr;
}

void Connection::take_error(const xcb_generic_error_t& e) {
    for (Watched& w : watched_)
        if (w.window == e.resource_id &&
            (e.error_code == XCB_WINDOW || e.error_code == XCB_DRAWABLE || e.error_code == XCB_MATCH))
            w.gone = true;
}

Connection::Woken Connection::wait(int timeout_ms, int other_fd, int input_fd) {
    pollfd fds[3] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {other_fd, POLLIN, 0}, {input_fd, POLLIN, 0}};
    int n = ::poll(fds, 3, timeout_ms);  // a descriptor of -1 is passed over
    if (xcb_connection_has_error(c_)) lost();
    Woken woken;
    woken.server = n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP));
    woken.other = n > 0 && (fds[1].revents & POLLIN);
    woken.input = n > 0 && (fds[2].revents & (POLLIN | POLLERR | POLLHUP));
    return woken;
}

int Connection::rows_a_request(std::size_t row_bytes) const {
    // XCB counts the limit in units of four bytes. With a limit of 65535 units, 262140 - 64 leaves
    // 262076 bytes, or 102 rows of 2560 bytes. A row longer than that still gives 1.
    std::size_t most = xcb_get_maximum_request_length(c_) * 4 - 64;  // the request's own fields
    return std::max(1, static_cast<int>(most / row_bytes));
}

void Connection::flush() {
    if (xcb_flush(c_) <= 0) lost();
}

void Connection::lost() const {
    throw RunStopped{2, "zembrast: the connection to the X server was lost"};
}

void Connection::watch(xcb_window_t window) {
    // A live entry is left alone, so watching twice adds no duplicate. One marked gone is dropped
    // and entered afresh, since an id may come into use again.
    if (!gone(window))
        for (const Watched& w : watched_)
            if (w.window == window) return;
    forget(window);
    watched_.push_back({window, false});
}

void Connection::forget(xcb_window_t window) {
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.window == window; }),
                   watched_.end());
}

bool Connection::gone(xcb_window_t window) const {
    for (const Watched& w : watched_)
        if (w.window == window) return w.gone;
    // A window that was never watched, or was forgotten, counts as not gone.
    return false;
}

}  // namespace platform::x11
