// The platform's screen kept on the X server, for a saver: a pixmap at the
// scale that GDI's fills and bitmap copies are drawn in by requests (each
// bitmap sent once, as a pixmap of its own, and again only when its pixels
// change), and that a present copies to the window.  No pixel passes
// through the client and no screen is held in it, until GDI takes the
// screen back (one read of the pixmap) to draw what only it can.  Only for
// the platform's own pixel format: the colours are the server's as they
// are.
#pragma once

#include "backends/backend.h"
#include "backends/x11/connection.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class ServerScreen : public KeptScreen {
public:
    // `size`: the platform's screen; the pixmap is `scale` times it, black.
    ServerScreen(Connection& connection, Size size, int scale);
    ~ServerScreen();
    ServerScreen(const ServerScreen&) = delete;
    ServerScreen& operator=(const ServerScreen&) = delete;

    Size size() const { return size_; }
    // GDI has taken the screen back: it is kept here no longer.
    bool given_back() const { return given_back_; }

    void fill(const Rect& r, std::uint32_t colour) override;
    void copy(const BitmapPixels& bitmap, const Rect& from, Point to) override;
    void forget(const void* bitmap) override;
    void take_back(Surface& into) override;

    // The rectangles of the platform's screen, to the window, the screen's
    // top-left corner at `origin` there.
    void show(xcb_window_t window, const std::vector<Rect>& rects, Point origin);

private:
    struct Sent {
        xcb_pixmap_t pixmap;
        std::uint64_t stamp;
    };
    const Sent& sent(const BitmapPixels& bitmap);
    void put(xcb_pixmap_t pixmap, const BitmapPixels& bitmap);
    void send_fills();
    xcb_rectangle_t scaled(const Rect& r) const;

    Connection& connection_;
    Size size_;
    int scale_;
    xcb_pixmap_t pixmap_;
    xcb_gcontext_t gc_;
    std::uint32_t foreground_ = 0;
    std::vector<xcb_rectangle_t> fills_;  // of the foreground, not sent yet
    bool given_back_ = false;
    std::unordered_map<const void*, Sent> bitmaps_;
};

}  // namespace platform::x11
