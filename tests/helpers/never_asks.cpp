// A first drawing of a lock's holder that never asks for the lock, as
// one stopped or hung at its start: it waits on its socket until the holder
// is gone.  Started as `never_asks HOLDER CONTROL_INI [--wayland] [--told
// FILE]`, it forks that drawing and the zygote of those after it, and
// becomes the holder (of a sway lock, with --wayland; telling FILE that the
// lock is up, as ZEMBRAST_DETACH's caller is told), as the program does.
#include "as_holder.h"
#include "startup/zygote.h"

#include <fcntl.h>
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
    bool wayland = false;
    int told = -1;
    int given = argc;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wayland") wayland = true;
        else if (a == "--told" && i + 1 < argc) told = ::open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else return 1;
        given = 3;
    }
    return testhelpers::as_holder(
        given, argv, "never_asks", silent,
        [](int socket, pid_t holder) { return silent(startup::serve_drawings(Fd(socket), holder).socket); }, wayland,
        told);
}
