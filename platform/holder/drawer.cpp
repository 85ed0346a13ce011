#include "holder/drawer.h"

#include "base/say.h"
#include "holder/held_profile.h"
#include "holder/wire.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform::holder {

namespace {

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

Drawer::~Drawer() {
    if (running()) kill();
}

bool Drawer::start(int guesses, Millis wait_left, std::string& error) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = "cannot start the saver's drawing: " + in_words(errno);
        return false;
    }
    Fd mine(ends[0]), theirs(ends[1]);
    // Everything the child needs is made before the fork: after it, the
    // child only moves descriptors and execs.
    std::string socket_setting = std::string(kSocketVariable) + "=" + std::to_string(theirs.get());
    std::string guesses_setting =
        std::string(kGuessesVariable) + "=" + std::to_string(guesses) + ":" + std::to_string(wait_left);
    std::string profile_setting = std::string(kProfileVariable) + "=" + std::to_string(profile_.get());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with(kSocketVariable + std::string("=")) || v.starts_with(kGuessesVariable + std::string("=")) ||
            v.starts_with(kProfileVariable + std::string("=")) || v.starts_with("ZEMBRAST_DETACH="))
            continue;
        env.emplace_back(v);
    }
    env.push_back(socket_setting);
    env.push_back(profile_setting);
    env.push_back(guesses_setting);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot start the saver's drawing: " + in_words(errno);
        return false;
    }
    if (pid == 0) {
        // Killed with the holder: a drawing without its lock is nothing.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::fcntl(theirs.get(), F_SETFD, 0);
        ::fcntl(profile_.get(), F_SETFD, 0);
        ::fexecve(program_.get(), argv.data(), envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    pidfd_ = Fd(pidfd_open(pid));
    socket_ = std::move(mine);
    if (!pidfd_.valid()) {
        error = "cannot watch the saver's drawing: " + in_words(errno);
        kill();
        return false;
    }
    return true;
}

bool Drawer::adopt(pid_t pid, Fd socket, std::string& error) {
    pid_ = pid;
    socket_ = std::move(socket);
    pidfd_ = Fd(pidfd_open(pid));
    if (!pidfd_.valid()) {
        error = "cannot watch the saver's drawing: " + in_words(errno);
        kill();
        return false;
    }
    return true;
}

Drawer::End Drawer::reap() {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    pidfd_ = Fd();
    socket_ = Fd();
    // An end not learnt is no exit the drawing chose: a crash.
    if (reaped < 0) return {false, 0};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

void Drawer::stop() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void Drawer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap();
}

std::string signal_name(int signal) {
    const char* abbrev = ::sigabbrev_np(signal);
    if (abbrev) return std::string("SIG") + abbrev;
    return "signal " + std::to_string(signal);
}

}  // namespace platform::holder
