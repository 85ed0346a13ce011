// A picture in memory shared with the compositor (wl_shm): 32-bit pixels
// 0x00RRGGBB, as the platform draws them (or with alpha, for the pointer's).  The compositor reads it from the
// commit that shows it until it says it has let it go; meanwhile it is busy.
// New, it is black (its pages zeros, and none of them the saver's until
// written).
#pragma once

#include "base/geometry.h"

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::wayland {

class Buffer {
public:
    // None, with the reason, when the memory cannot be had.
    static std::unique_ptr<Buffer> make(wl_shm* shm, Size size, std::string& error,
                                        std::uint32_t format = WL_SHM_FORMAT_XRGB8888);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    Size size() const { return size_; }
    std::uint32_t* row(int y) { return pixels_ + static_cast<std::size_t>(y) * size_.cx; }
    const std::uint32_t* row(int y) const { return pixels_ + static_cast<std::size_t>(y) * size_.cx; }
    wl_buffer* buffer() const { return buffer_; }
    bool busy() const { return busy_; }
    // Hands it to the surface for its next commit.
    void attach(wl_surface* surface);

private:
    Buffer() = default;
    static void release(void* self, wl_buffer*);

    Size size_;
    std::uint32_t* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    wl_buffer* buffer_ = nullptr;
    bool busy_ = false;
};

}  // namespace platform::wayland
