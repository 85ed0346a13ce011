#include "backends/x11/picture.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::x11 {

Picture::Picture(Connection& connection, Size size) : connection_(connection), size_(size) {
    bytes_ = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) * sizeof(Pixel);
    if (connection_.has_shm() && share()) return;
    pixels_ = new Pixel[static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy)]();
}

Picture::~Picture() {
    if (segment_) xcb_shm_detach(connection_.c(), segment_);
    if (mapped_) ::munmap(pixels_, bytes_);
    else delete[] pixels_;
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
    if (error) {
        std::free(error);
        ::munmap(map, bytes_);
        return false;
    }
    pixels_ = static_cast<Pixel*>(map);
    mapped_ = true;
    segment_ = segment;
    return true;
}

void Picture::put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& r0, Point at) {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    xcb_connection_t* c = connection_.c();
    auto w = static_cast<std::uint16_t>(r.width());
    if (segment_) {
        xcb_shm_put_image(c, drawable, gc, static_cast<std::uint16_t>(size_.cx), static_cast<std::uint16_t>(size_.cy),
                          static_cast<std::uint16_t>(r.left), static_cast<std::uint16_t>(r.top), w,
                          static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(at.x + r.left),
                          static_cast<std::int16_t>(at.y + r.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        return;
    }
    // As many rows a request as the server takes.
    std::size_t most = xcb_get_maximum_request_length(c) * 4 - 64;
    int rows = std::max(1, static_cast<int>(most / (static_cast<std::size_t>(w) * sizeof(Pixel))));
    std::vector<Pixel> band;
    for (int y = r.top; y < r.bottom; y += rows) {
        int h = std::min(rows, r.bottom - y);
        band.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int k = 0; k < h; ++k) std::memcpy(&band[static_cast<std::size_t>(k) * w], row(y + k) + r.left, w * sizeof(Pixel));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, w, static_cast<std::uint16_t>(h),
                      static_cast<std::int16_t>(at.x + r.left), static_cast<std::int16_t>(at.y + y), 0, 24,
                      static_cast<std::uint32_t>(band.size() * sizeof(Pixel)), reinterpret_cast<const std::uint8_t*>(band.data()));
    }
}

}  // namespace platform::x11
