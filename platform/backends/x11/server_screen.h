// The platform's screen kept by the X server, for a saver: in the window
// itself, where GDI's fills and bitmap copies are drawn by requests (each
// bitmap sent once, as a pixmap of its own, and again only when its pixels
// change), so that no pixel passes through the client, no screen is held in
// it and a tick costs the server what drawing it costs, no copy more.
// Without a copy of its own it has no backing: a part of the window the
// server loses (an Expose) makes the backend start the screen anew, and the
// windows paint themselves again, as they would on the display the module
// was written for.  GDI takes the screen back (one read of the window) to
// draw what only it can.  Only for the platform's own pixel format: the
// colours are the server's as they are.
#pragma once

#include "backends/backend.h"
#include "backends/x11/connection.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class ServerScreen final : public KeptScreen {
public:
    // `size`: the platform's screen, `scale` times as large in the window,
    // its top-left corner at `origin` there; made black.
    ServerScreen(Connection& connection, xcb_window_t window, Size size, int scale, Point origin);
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
    // Sends what is drawn and not sent yet (fills wait for the next of
    // their colour).
    void send_fills();

private:
    struct Sent {
        xcb_pixmap_t pixmap;
        std::uint64_t stamp;
    };
    const Sent& sent(const BitmapPixels& bitmap);
    void put(xcb_pixmap_t pixmap, const BitmapPixels& bitmap);
    xcb_rectangle_t scaled(const Rect& r) const;

    Connection& connection_;
    xcb_window_t window_;
    Size size_;
    int scale_;
    Point origin_;
    xcb_gcontext_t gc_;
    std::uint32_t foreground_ = 0;
    std::vector<xcb_rectangle_t> fills_;  // of the foreground, not sent yet
    bool given_back_ = false;
    std::unordered_map<const void*, Sent> bitmaps_;
};

}  // namespace platform::x11
