// A drawing of a sway lock's holder that passes it a memory file it may cut
// short, then cuts it short under the compositor.  Started as `bad_drawing
// HOLDER CONTROL_INI`, it forks itself as the first drawing and as the
// zygote of those after it, and becomes the holder, as the program does;
// every drawing does the same.
#include "holder/held_profile.h"
#include "holder/wire.h"
#include "startup/zygote.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    if (argc != 3) {
        std::fprintf(stderr, "bad_drawing HOLDER CONTROL_INI\n");
        return 1;
    }
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    Fd profile = holder::seal_profile(text.str(), error);
    int ends[2], starter[2];
    if (!profile.valid() || ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, starter) != 0) {
        std::fprintf(stderr, "bad_drawing: %s\n", error.c_str());
        return 1;
    }
    pid_t holder = ::getpid();
    // The first drawing, then the zygote of those after it, as the program
    // forks them.
    pid_t drawing = ::fork();
    if (drawing == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        ::close(starter[1]);
        return draw(ends[1]);
    }
    ::close(ends[1]);
    pid_t zygote = ::fork();
    if (zygote == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        startup::DrawingStart start = startup::serve_drawings(Fd(starter[1]), holder);
        return draw(start.socket);
    }
    ::close(starter[1]);
    std::vector<std::string> args = {argv[1],   "--profile", std::to_string(profile.get()), "--drawing",
                                     std::to_string(drawing), "--socket", std::to_string(ends[0]),
                                     "--zygote", std::to_string(zygote), "--zygote-socket",
                                     std::to_string(starter[0]), "--wayland"};
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(argv[1], holder_argv.data());
    std::perror("bad_drawing: the holder");
    return 1;
}
