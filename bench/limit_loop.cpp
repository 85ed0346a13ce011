// limit_loop: the least an X11 program can do to show what the saver shows --
// the floor of bench/side_by_side.sh.  The picture (the saver's own bitmap)
// lives in a pixmap on the X server; every 50 ms of an absolute timer it
// moves as the saver's does, and the program sends one CopyArea to its new
// place and one PolyFillRectangle of the two strips it uncovered, and waits
// for no reply.  A full-screen override-redirect window, black; SIGTERM
// ends it.
//
//   limit_loop PICTURE.bmp    (an uncompressed 8-bit BMP, as the saver's is)
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "motion.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Turns an 8-bit BMP into 32-bit pixels, uploads them once to a server-side pixmap, and from then
// on sends only coordinates. The loader checks the file's sizes and offsets before it reads pixels
// through the palette. The main loop sleeps in one poll over a timer, a signal descriptor and the
// X socket; a timer tick advances the motion and, if the picture moved, queues the copy and the
// fills and flushes them together.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// Reads n bytes, at most 4, lowest byte first: 36 04 in hex gives 0x0436, or 1078. It checks no
// bounds, so the caller must know that at + n lies within b.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

bool load(const char* path, Bitmap& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header and a 40-byte info header, which covers the fixed
    // offsets read here. A file that cannot be opened yields no bytes and fails here too.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le(b, 28, 2) != 8 || le(b, 30, 4) != 0) return false;
    // The pixel data starts at bits, the palette at header, right after the info header.
    std::size_t bits = le(b, 10, 4), header = 14 + le(b, 14, 4);
    out.width = static_cast<int>(le(b, 18, 4));
    out.height = static_cast<int>(le(b, 22, 4));
    // BMP rows are padded to a multiple of 4 bytes: a width of 116 stays 116, 117 becomes 120.
    std::size_t stride = (static_cast<std::size_t>(out.width) + 3) & ~std::size_t{3};
    if (out.width <= 0 || out.height <= 0 || bits + stride * static_cast<std::size_t>(out.height) > b.size()) return false;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Rows are stored bottom first, so y 0 reads the last one. The byte found there picks
            // a 4-byte palette entry: with header 54, index 2 is at byte 62.
            std::size_t entry = header + 4 * b[bits + static_cast<std::size_t>(out.height - 1 - y) * stride + static_cast<std::size_t>(x)];
            // An entry must end before the pixel data, which was checked to fit in the file, so
            // this also bounds the three colour reads below.
            if (entry + 3 > bits) return false;
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(b[entry + 2]) << 16 | static_cast<std::uint32_t>(b[entry + 1]) << 8 | b[entry];
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Bitmap pic;
    if (argc < 2 || !load(argv[1], pic)) {
        std::fprintf(stderr, "usage: limit_loop PICTURE.bmp (an uncompressed 8-bit BMP)\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "limit_loop: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    int w = screen->width_in_pixels, h = screen->height_in_pixels;
    xcb_window_t window = xcb_generate_id(c);
    // The values follow the order of the mask bits: background pixel, then override-redirect,
    // which keeps the window manager from placing or framing the window.
    std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    xcb_pixmap_t picture = xcb_generate_id(c);
    // CopyArea requires source and destination of the same depth, so the window, which takes its
    // depth from the root, has to be 24 deep as well.
    xcb_create_pixmap(c, 24, picture, window, static_cast<std::uint16_t>(pic.width), static_cast<std::uint16_t>(pic.height));
    xcb_gcontext_t gc = xcb_generate_id(c);
    // With graphics exposures off, a CopyArea sends no event back; otherwise each step would wake
    // the poll again.
    std::uint32_t gc_values[] = {screen->black_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gc_values);
    // Width, height and depth must agree with the byte count: 116 x 116 pixels at 4 bytes are
    // 53,824.
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, picture, gc, static_cast<std::uint16_t>(pic.width),
                  static_cast<std::uint16_t>(pic.height), 0, 0, 0, 24,
                  static_cast<std::uint32_t>(pic.pixels.size() * 4), reinterpret_cast<const std::uint8_t*>(pic.pixels.data()));
    xcb_flush(c);

    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigaddset(&term, SIGINT);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    int signals = signalfd(-1, &term, SFD_CLOEXEC);
    int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    // The first field is the period, the second the delay to the first tick; a zero delay would
    // leave the timer disarmed.
    itimerspec every{{0, 50'000'000}, {0, 50'000'000}};
    timerfd_settime(timer, 0, &every, nullptr);

    bench::Motion m;
    for (;;) {
        pollfd fds[3] = {{timer, POLLIN, 0}, {signals, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) continue;
        if (fds[1].revents) break;
        // Events are read only to be discarded, since unread ones would keep the socket readable
        // and the poll from sleeping. A lost connection ends the draining and is caught by the
        // check after it.
        if (fds[2].revents)
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
        if (xcb_connection_has_error(c)) return 2;
        if (!fds[0].revents) continue;
        std::uint64_t ticks = 0;
        // The read resets the timer's readiness. It yields the number of expirations, but the
        // motion takes one step whatever that is: after a delay spanning two ticks the picture
        // still moves once.
        if (read(timer, &ticks, sizeof ticks) != sizeof ticks) continue;
        int old_x = m.x, old_y = m.y;
        if (!m.step(w, h, pic.height)) continue;
        int x = m.x, y = m.y;
        // No clipping is done here: the coordinates are signed, and the server cuts off what falls
        // outside the window.
        xcb_copy_area(c, picture, window, gc, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(pic.width), static_cast<std::uint16_t>(pic.height));
        // Widths and heights are unsigned 16-bit, so a negative difference would wrap, -5 becoming
        // 65531. Hence the width is 0 when the picture jumps back to the left, and the height is
        // always taken as larger minus smaller.
        xcb_rectangle_t strips[2] = {
            {static_cast<std::int16_t>(old_x), static_cast<std::int16_t>(old_y),
             static_cast<std::uint16_t>(x > old_x ? x - old_x : 0), static_cast<std::uint16_t>(pic.height)},
            y > old_y ? xcb_rectangle_t{static_cast<std::int16_t>(old_x), static_cast<std::int16_t>(old_y),
                                        static_cast<std::uint16_t>(pic.width), static_cast<std::uint16_t>(y - old_y)}
                      : xcb_rectangle_t{static_cast<std::int16_t>(old_x), static_cast<std::int16_t>(y + pic.height),
                                        static_cast<std::uint16_t>(pic.width), static_cast<std::uint16_t>(old_y - y)}};
        xcb_poly_fill_rectangle(c, window, gc, 2, strips);
        // xcb buffers requests, so without this the copy and the fills could wait in the client
        // while the loop sleeps.
        xcb_flush(c);
    }
    // Closing the connection makes the server free the window, the pixmap and the graphics
    // context.
    xcb_disconnect(c);
    return 0;
}
