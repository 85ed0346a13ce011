// A zygote of an X11 lock's holder that stops between its fork and its
// answer, as one another program stopped at that moment would: its middle
// child has ended, unreaped, and the drawing it forked is the holder's child
// already, the holder never told of it.  Started as `stalled_zygote HOLDER
// CONTROL_INI`, it forks a first drawing (which asks for the lock and then
// crashes, so that the holder asks for the next) and the zygote, and becomes
// the holder, as the program does.
#include "as_holder.h"
#include "holder/wire.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace platform;

namespace {

int stalled_zygote(int socket, pid_t holder) {
    // The holder's request, whatever it holds, and the drawing's socket.
    char request[64];
    Fd theirs;
    for (;;) {
        iovec part{request, sizeof request};
        msghdr h{};
        h.msg_iov = &part;
        h.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        h.msg_control = control;
        h.msg_controllen = sizeof control;
        if (::recvmsg(socket, &h, 0) <= 0) return 0;
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        if (c && c->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
            theirs = Fd(fd);
            break;
        }
    }
    pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            // The drawing, the holder's child once the middle one ends: it
            // waits on its socket until the holder lets it go.
            for (int i = 0; ::getppid() != holder; ++i)
                if (i == 5000) ::_exit(2);
                else ::usleep(1000);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != holder) ::_exit(2);
            pollfd p{theirs.get(), POLLIN, 0};
            ::poll(&p, 1, 30000);
            ::_exit(0);
        }
        ::_exit(0);
    }
    // The middle one ended, and left unreaped: then stopped, before the answer.
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(middle), &ended, WEXITED | WNOWAIT);
    ::raise(SIGSTOP);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return testhelpers::as_holder(argc, argv, "stalled_zygote", testhelpers::asks_then_crashes, stalled_zygote, false);
}
