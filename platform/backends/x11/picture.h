// The platform's screen at the scale, as the X server gets it: in memory
// shared with the server where it can be (MIT-SHM), so that a present is one
// request a changed rectangle; else sent in requests of the pixels.  In the
// server's pixel format: where that is the platform's own (24-bit colour in
// 32 bits) the platform draws in this memory itself at scale 1; where it is
// not (16 bits a pixel, say), the changed rectangles are converted into it.
#pragma once

#include "backends/x11/connection.h"
#include "gdi/surface.h"

#include <array>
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
    bool ok() const { return data_ != nullptr; }
    // The platform's own pixels, where the format is the platform's: row y.
    bool platforms() const { return format_.platforms(); }
    Pixel* row(int y) { return reinterpret_cast<Pixel*>(data_ + static_cast<std::size_t>(y) * stride_); }
    int stride_pixels() const { return static_cast<int>(stride_ / sizeof(Pixel)); }

    // Nothing written in it yet: all black, and none of its pages touched.
    bool fresh() const { return fresh_; }
    // The platform's pixels from `from`, `count` of them, each `scale` wide,
    // into row y from x on, in the server's format.
    void set(int x, int y, const Pixel* from, int count, int scale);
    // Row y from x, `width` pixels, copied onto the `times` rows below it.
    void repeat_row(int x, int y, int width, int times);

    // The rectangle of the picture (clipped to it), to the drawable with its
    // top-left corner at `at`.
    void put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& r, Point at);

private:
    bool share();
    std::uint32_t server_pixel(Pixel p) const;

    Connection& connection_;
    PixelFormat format_;
    Size size_;
    std::size_t bytes_per_pixel_ = 4;
    std::size_t stride_ = 0;  // bytes a row, padded to 32 bits as the server's rows are
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint32_t segment_ = 0;  // the server's name of the shared memory; 0 for none
    bool mapped_ = false;        // data_ is a mapping (else new[])
    bool fresh_ = true;
    std::array<std::array<std::uint32_t, 256>, 3> channel_{};  // red, green, blue: an 8-bit value in the server's bits
};

}  // namespace platform::x11
