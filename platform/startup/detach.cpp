#include "startup/detach.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace platform::startup {

Fd detach(std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot detach: ") + std::strerror(errno);
        return Fd();
    }
    pid_t run = ::fork();
    if (run < 0) {
        error = std::string("cannot detach: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return Fd();
    }
    if (run == 0) {
        ::close(ends[0]);
        // Out of the session of whoever started it: its terminal's hang-up
        // ends it no more than it ends a daemon.
        ::setsid();
        return Fd(ends[1]);
    }
    ::close(ends[1]);
    char told = 0;
    ssize_t n;
    while ((n = ::read(ends[0], &told, 1)) < 0 && errno == EINTR) {
    }
    // Shown: the run goes on alone.  Not shown: the run ended first (a
    // refusal, a missing display: its line is said already), and its status
    // is this one's.
    if (n == 1) ::_exit(0);
    int status = 0;
    while (::waitpid(run, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

void tell_shown(Fd& told) {
    if (!told.valid()) return;
    char shown = 'S';
    while (::write(told.get(), &shown, 1) < 0 && errno == EINTR) {
    }
    told = Fd();
}

}  // namespace platform::startup
