/*
 * Holds an image in the server's own pixel format and sends rectangles of it to a drawable. The
 * constructor picks the storage: memory shared with the server where that works, else a heap
 * buffer. Pixels are converted and widened by the scale as a row is written, and that row is then
 * copied downwards to make the squares full height. Sending reads the same bytes either way, but
 * only the heap buffer's travel inside the requests.
 */
#include "backends/x11/picture.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace platform::x11 {

namespace {

// An 8-bit channel value in the bits of the mask: its top bits where the
// mask has fewer, repeated into the low bits where it has more.
std::array<std::uint32_t, 256> channel(std::uint32_t mask) {
    std::array<std::uint32_t, 256> out{};
    if (!mask) return out;
    int shift = std::countr_zero(mask), bits = std::popcount(mask);
    for (std::uint32_t c = 0; c < 256; ++c) {
        // With 5 bits, 255 becomes 255 >> 3 = 31; with 10 bits it becomes 1020 | 3 = 1023, so full
        // brightness stays full.
        std::uint32_t v = bits <= 8 ? c >> (8 - bits) : (c << (bits - 8)) | (c >> (16 - bits));
        out[c] = (v << shift) & mask;
    }
    return out;
}

}  // namespace

Picture::Picture(Connection& connection, Size size)
    : connection_(connection), format_(connection.format()), size_(size) {
    bytes_per_pixel_ = format_.bits / 8u;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 2 bytes take 8, not 6.
    stride_ = (static_cast<std::size_t>(size.cx) * bytes_per_pixel_ + 3) & ~std::size_t{3};
    bytes_ = stride_ * static_cast<std::size_t>(size.cy);
    channel_ = {channel(format_.red), channel(format_.green), channel(format_.blue)};
    if (connection_.has_shm() && share()) return;
    data_ = new std::uint8_t[bytes_]();
}

Picture::~Picture() {
    if (segment_) xcb_shm_detach(connection_.c(), segment_);
    // The storage must be released the way it was obtained, and mapped_ tells which.
    if (mapped_) ::munmap(data_, bytes_);
    else delete[] data_;
}

// A memory file both sides map: the server's copy of its descriptor is sent
// with the request that names it.  A server that cannot take it (a remote
// one) says so, and the pixels go in requests instead.
bool Picture::share() {
    int fd = ::memfd_create("zembrast-screen", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (::ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
        ::close(fd);
        return false;
    }
    void* map = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    xcb_connection_t* c = connection_.c();
    std::uint32_t segment = xcb_generate_id(c);
    // The descriptor is XCB's to close once sent.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1));
    // The check waits for the server's answer, so a refusal is known before any member is set and
    // the constructor can still fall back to the heap.
    if (error) {
        std::free(error);
        ::munmap(map, bytes_);
        return false;
    }
    data_ = static_cast<std::uint8_t*>(map);
    mapped_ = true;
    segment_ = segment;
    return true;
}

std::uint32_t Picture::server_pixel(Pixel p) const {
    return channel_[0][(p >> 16) & 0xFF] | channel_[1][(p >> 8) & 0xFF] | channel_[2][p & 0xFF];
}

// Writes one row only, count * scale pixels wide from x; the caller keeps that within the picture,
// as nothing is clipped here.
void Picture::set(int x, int y, const Pixel* from, int count, int scale) {
    fresh_ = false;
    std::uint8_t* out = data_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * bytes_per_pixel_;
    if (platforms()) {
        Pixel* dst = reinterpret_cast<Pixel*>(out);
        if (scale == 1) std::copy_n(from, count, dst);
        else
            for (int i = 0; i < count; ++i) std::fill_n(dst + i * scale, scale, from[i]);
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t v = server_pixel(from[i]);
        std::uint8_t bytes[4];
        for (std::size_t b = 0; b < bytes_per_pixel_; ++b) {
            // For 3 bytes the shifts run 16, 8, 0 when the most significant byte comes first, else
            // 0, 8, 16.
            std::size_t shift = format_.msb_first ? 8 * (bytes_per_pixel_ - 1 - b) : 8 * b;
            bytes[b] = static_cast<std::uint8_t>(v >> shift);
        }
        for (int k = 0; k < scale; ++k, out += bytes_per_pixel_) std::memcpy(out, bytes, bytes_per_pixel_);
    }
}

// Copies the row at y to the rows below it: a scale of 3 needs times = 2. The width counts the
// picture's pixels, already scaled.
void Picture::repeat_row(int x, int y, int width, int times) {
    fresh_ = false;
    const std::uint8_t* src = data_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * bytes_per_pixel_;
    std::size_t n = static_cast<std::size_t>(width) * bytes_per_pixel_;
    for (int k = 1; k <= times; ++k) std::memcpy(const_cast<std::uint8_t*>(src) + static_cast<std::size_t>(k) * stride_, src, n);
}

// The point is an offset for the whole picture, so a rectangle at left 10 with at.x 5 lands at 15.
void Picture::put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& r0, Point at) {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    xcb_connection_t* c = connection_.c();
    auto w = static_cast<std::uint16_t>(r.width());
    if (segment_) {
        // No pixels are in this request: the server reads them from the segment when it handles
        // it, and no completion event is asked for.
        xcb_shm_put_image(c, drawable, gc, static_cast<std::uint16_t>(stride_ / bytes_per_pixel_),
                          static_cast<std::uint16_t>(size_.cy), static_cast<std::uint16_t>(r.left),
                          static_cast<std::uint16_t>(r.top), w, static_cast<std::uint16_t>(r.height()),
                          static_cast<std::int16_t>(at.x + r.left), static_cast<std::int16_t>(at.y + r.top),
                          format_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        return;
    }
    // As many rows a request as the server takes, each padded to 32 bits.
    std::size_t row = (static_cast<std::size_t>(w) * bytes_per_pixel_ + 3) & ~std::size_t{3};
    int rows = connection_.rows_a_request(row);
    std::vector<std::uint8_t> band;
    for (int y = r.top; y < r.bottom; y += rows) {
        // The last band may be shorter: 10 rows at 4 a request go as 4, 4 and 2.
        int h = std::min(rows, r.bottom - y);
        band.assign(row * static_cast<std::size_t>(h), 0);
        for (int k = 0; k < h; ++k)
            std::memcpy(&band[static_cast<std::size_t>(k) * row],
                        data_ + static_cast<std::size_t>(y + k) * stride_ + static_cast<std::size_t>(r.left) * bytes_per_pixel_,
                        static_cast<std::size_t>(w) * bytes_per_pixel_);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, w, static_cast<std::uint16_t>(h),
                      static_cast<std::int16_t>(at.x + r.left), static_cast<std::int16_t>(at.y + y), 0, format_.depth,
                      static_cast<std::uint32_t>(band.size()), band.data());
    }
}

}  // namespace platform::x11
