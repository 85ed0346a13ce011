#include "backends/wayland/buffer.h"

#include "base/fd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::wayland {

std::unique_ptr<Buffer> Buffer::make(wl_shm* shm, Size size, std::string& error, std::uint32_t format) {
    if (size.cx <= 0 || size.cy <= 0 || size.cx > INT_MAX / 4 / size.cy) {
        error = "a picture of " + std::to_string(size.cx) + "x" + std::to_string(size.cy) + " pixels";
        return nullptr;
    }
    std::unique_ptr<Buffer> b(new Buffer);
    b->size_ = size;
    b->bytes_ = static_cast<std::size_t>(size.cx) * size.cy * 4;
    Fd fd(::memfd_create("zembrast-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(b->bytes_)) != 0) {
        error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        return nullptr;
    }
    // The compositor may trust its size: it cannot shrink under it.
    ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    // Its pages made at once, in one call: the picture comes to touch every
    // one of them (a row is less than two pages, and the picture crosses
    // every row), and one fault at a time, as it reaches them, costs many
    // times more.
    void* p = ::mmap(nullptr, b->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd.get(), 0);
    if (p == MAP_FAILED) {
        error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        return nullptr;
    }
    b->pixels_ = static_cast<std::uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.get(), static_cast<std::int32_t>(b->bytes_));
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, size.cx, size.cy, size.cx * 4, format);
    wl_shm_pool_destroy(pool);
    static const wl_buffer_listener kEvents = {release};
    wl_buffer_add_listener(b->buffer_, &kEvents, b.get());
    return b;
}

Buffer::~Buffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pixels_) ::munmap(pixels_, bytes_);
}

void Buffer::attach(wl_surface* surface) {
    wl_surface_attach(surface, buffer_, 0, 0);
    busy_ = true;
}

void Buffer::release(void* self, wl_buffer*) { static_cast<Buffer*>(self)->busy_ = false; }

}  // namespace platform::wayland
