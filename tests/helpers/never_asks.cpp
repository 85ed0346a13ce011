// A first drawing of a lock's holder that never asks for the lock, as
// one stopped or hung at its start: it waits on its socket until the holder
// is gone.  Started as `never_asks HOLDER CONTROL_INI [--wayland]`, it
// forks that drawing and the zygote of those after it, and becomes the
// holder (of a sway lock, with --wayland), as the program does.
#include "as_holder.h"
#include "startup/zygote.h"

#include <poll.h>

#include <string>

using namespace platform;

namespace {

int silent(int socket) {
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, 60000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool wayland = argc == 4 && std::string(argv[3]) == "--wayland";
    return testhelpers::as_holder(
        wayland ? 3 : argc, argv, "never_asks", silent,
        [](int socket, pid_t holder) { return silent(startup::serve_drawings(Fd(socket), holder).socket); }, wayland);
}
