// A drawing of a sway lock's holder that passes it a memory file it may cut
// short, then cuts it short under the compositor.  Started as `bad_drawing
// HOLDER CONTROL_INI`, it forks itself as the first drawing and as the
// zygote of those after it, and becomes the holder, as the program does;
// every drawing does the same.
#include "as_holder.h"
#include "holder/wire.h"
#include "startup/zygote.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace platform;

namespace {

// The holder's answer of the kind, awaited; false when it is gone.
bool await(int socket, holder::Kind kind, holder::Message& answer) {
    pollfd p{socket, POLLIN, 0};
    for (;;) {
        if (::poll(&p, 1, 10000) <= 0) return false;
        holder::Received r = holder::receive(socket);
        if (r.status == holder::Received::Status::None) continue;
        if (r.status != holder::Received::Status::Message) return false;
        if (r.message.kind == kind) {
            answer = r.message;
            return true;
        }
    }
}

int draw(int socket) {
    holder::Message m, answer;
    m.kind = holder::Kind::Place;
    if (!holder::send(socket, m) || !await(socket, holder::Kind::Layout, answer)) return 2;
    m.kind = holder::Kind::Open;
    if (!holder::send(socket, m) || !await(socket, holder::Kind::Held, answer)) return 2;
    Size px = answer.surface.pixels;
    std::size_t bytes = static_cast<std::size_t>(px.cx) * px.cy * 4;
    // Unsealed: it may shrink.
    int file = ::memfd_create("zembrast-screen", MFD_CLOEXEC);
    if (file < 0 || ::ftruncate(file, static_cast<off_t>(bytes)) != 0) return 2;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (p == MAP_FAILED) return 2;
    auto* pixels = static_cast<std::uint32_t*>(p);
    for (std::size_t i = 0; i < bytes / 4; ++i) pixels[i] = 0x00FF00;
    ::munmap(p, bytes);
    holder::Message buffer;
    buffer.kind = holder::Kind::Buffer;
    buffer.value = 0;
    buffer.surface = answer.surface;
    holder::Message frame;
    frame.kind = holder::Kind::Frame;
    frame.value = 0;
    if (!holder::send(socket, buffer, file) || !holder::send(socket, frame)) return 2;
    ::usleep(300000);
    // Cut short under the compositor, which reads it again for the next frame.
    if (::ftruncate(file, 0) != 0) return 2;
    holder::Message next;
    next.kind = holder::Kind::Released;
    await(socket, holder::Kind::Released, next);
    holder::send(socket, frame);
    // Then as a drawing that hangs on: until the holder is gone.
    pollfd q{socket, POLLIN, 0};
    for (;;) {
        if (::poll(&q, 1, -1) < 0) return 2;
        holder::Received r = holder::receive(socket);
        if (r.status == holder::Received::Status::Gone || r.status == holder::Received::Status::Fault) return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return testhelpers::as_holder(
        argc, argv, "bad_drawing", draw,
        [](int socket, pid_t holder) { return draw(startup::serve_drawings(Fd(socket), holder).socket); }, true);
}
