// What a helper that stands in for part of a lock's processes does to start
// them as the program does: `HELPER HOLDER CONTROL_INI`, it forks the first
// drawing and the zygote of those after it, and becomes the holder (HOLDER,
// exec'd), handing it control.ini sealed, both and their sockets.
#pragma once

#include "holder/held_profile.h"
#include "holder/wire.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace testhelpers {

// A first drawing that asks for the lock, and once it is held ends as a
// crash does (so that the holder asks for the next).
inline int asks_then_crashes(int socket) {
    platform::holder::Message answer;
    std::string error;
    if (!platform::holder::ask_for_lock(socket, 10000, answer, error) || answer.kind != platform::holder::Kind::Held)
        return 2;
    ::usleep(200000);
    return 3;
}

// draw: the first drawing, on its socket; zygote: the zygote, on its
// socket, told the holder's pid.  Each returns its process's status.
// told: where the holder tells that the lock is up (ZEMBRAST_DETACH's
// descriptor), -1 for none.  Returns only where the holder cannot be
// started.
inline int as_holder(int argc, char** argv, const char* name, const std::function<int(int socket)>& draw,
                     const std::function<int(int socket, pid_t holder)>& zygote, bool wayland, int told = -1) {
    using platform::Fd;
    if (argc != 3) {
        std::fprintf(stderr, "%s HOLDER CONTROL_INI\n", name);
        return 1;
    }
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    Fd profile = platform::holder::seal_profile(text.str(), error);
    int ends[2], starter[2];
    if (!profile.valid() || ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, starter) != 0) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    pid_t holder = ::getpid();
    pid_t drawing = ::fork();
    if (drawing == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        ::close(starter[1]);
        ::_exit(draw(ends[1]));
    }
    ::close(ends[1]);
    pid_t zygote_pid = ::fork();
    if (zygote_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        ::close(starter[0]);
        ::_exit(zygote(starter[1], holder));
    }
    ::close(starter[1]);
    std::vector<std::string> args = {argv[1],   "--profile", std::to_string(profile.get()), "--drawing",
                                     std::to_string(drawing), "--socket", std::to_string(ends[0]),
                                     "--zygote", std::to_string(zygote_pid), "--zygote-socket",
                                     std::to_string(starter[0])};
    if (wayland) args.push_back("--wayland");
    if (told >= 0) args.insert(args.end(), {"--told", std::to_string(told)});
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(argv[1], holder_argv.data());
    std::fprintf(stderr, "%s: the holder: %s\n", name, std::strerror(errno));
    return 1;
}

}  // namespace testhelpers
