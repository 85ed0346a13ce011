// The platform's screen at the scale, as the X server gets it: in memory
// shared with the server where it can be (MIT-SHM), so that a present is one
// request a changed rectangle and no copy; else sent in requests of the
// pixels.  At scale 1 the platform draws in this memory itself.
#pragma once

#include "backends/x11/connection.h"
#include "gdi/surface.h"

#include <cstdint>

namespace platform::x11 {

class Picture {
public:
    // The pixels of the size, shared with the server where it can be.
    Picture(Connection& connection, Size size);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    Size size() const { return size_; }
    Pixel* row(int y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * size_.cx; }
    bool ok() const { return pixels_ != nullptr; }

    // The rectangle of the picture (clipped to it), to the drawable with its
    // top-left corner at `at`.
    void put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& r, Point at);

private:
    bool share();

    Connection& connection_;
    Size size_;
    Pixel* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint32_t segment_ = 0;  // the server's name of the shared memory; 0 for none
    bool mapped_ = false;        // pixels_ is a mapping (else new[])
};

}  // namespace platform::x11
