// A zygote of an X11 lock's holder that stops between its fork and its
// answer, as one another program stopped at that moment would: its middle
// child has ended, unreaped, and the drawing it forked is the holder's child
// already, the holder never told of it.  Started as `stalled_zygote HOLDER
// CONTROL_INI`, it forks a first drawing (which asks for the lock and then
// crashes, so that the holder asks for the next) and the zygote, and becomes
// the holder, as the program does.
#include "holder/held_profile.h"
#include "holder/wire.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Asks for the lock, and once it is held ends as a crash does.
int first_drawing(int socket) {
    holder::Message answer;
    std::string error;
    if (!holder::ask_for_lock(socket, 10000, answer, error) || answer.kind != holder::Kind::Held) return 2;
    ::usleep(200000);
    return 3;
}

[[noreturn]] void stalled_zygote(int socket, pid_t holder) {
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
        ssize_t n = ::recvmsg(socket, &h, 0);
        if (n <= 0) ::_exit(0);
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
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "stalled_zygote HOLDER CONTROL_INI\n");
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
        std::fprintf(stderr, "stalled_zygote: %s\n", error.c_str());
        return 1;
    }
    pid_t holder = ::getpid();
    pid_t drawing = ::fork();
    if (drawing == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        ::close(starter[1]);
        return first_drawing(ends[1]);
    }
    ::close(ends[1]);
    pid_t zygote = ::fork();
    if (zygote == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        stalled_zygote(starter[1], holder);
    }
    ::close(starter[1]);
    std::vector<std::string> args = {argv[1],   "--profile", std::to_string(profile.get()), "--drawing",
                                     std::to_string(drawing), "--socket", std::to_string(ends[0]),
                                     "--zygote", std::to_string(zygote), "--zygote-socket",
                                     std::to_string(starter[0])};
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(argv[1], holder_argv.data());
    std::perror("stalled_zygote: the holder");
    return 1;
}
