#include "holder/drawer.h"

#include "base/say.h"
#include "startup/zygote.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::holder {

namespace {

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

// The drawings the zygote forks come to the holder, as the first is: it
// is the subreaper of the processes that descend from it.  So may what a
// zygote leaves, which the holder learns of by SIGCHLD, held back for a
// descriptor it sleeps on (its disposition stays the default: waitpid
// still tells each end).
Drawer::Drawer(pid_t zygote, Fd zygote_socket) : zygote_(zygote), zygote_socket_(std::move(zygote_socket)) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, SIGCHLD);
    if (::sigprocmask(SIG_BLOCK, &ended, nullptr) == 0)
        children_ = Fd(::signalfd(-1, &ended, SFD_NONBLOCK | SFD_CLOEXEC));
}

Drawer::~Drawer() {
    if (running()) kill();
}

bool Drawer::start(int guesses, Millis wait_left, std::string& error) {
    if (zygote_ <= 0) {
        error = "the process that starts its drawings is gone";
        return false;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = "cannot start the saver's drawing: " + in_words(errno);
        return false;
    }
    Fd mine(ends[0]), theirs(ends[1]);
    if (!startup::ask_for_drawing(zygote_socket_.get(), theirs.get(), guesses, wait_left, error)) {
        forget_zygote();
        return false;
    }
    asked_for_ = std::move(mine);
    asked_at_ = monotonic_ms();
    return true;
}

std::optional<Millis> Drawer::answer_due() const {
    if (!starting()) return std::nullopt;
    return asked_at_ + startup::kAnswerPatience;
}

bool Drawer::take_answer(std::string& error) {
    bool started = adopt_answered(error);
    reap_strays();
    return started;
}

bool Drawer::adopt_answered(std::string& error) {
    Fd mine = std::move(asked_for_);
    pid_t pid = startup::drawing_answered(zygote_socket_.get(), error);
    if (pid < 0) {
        forget_zygote();
        return false;
    }
    // The zygote's word is checked: a child of the holder's, not the zygote.
    siginfo_t child{};
    if (pid == zygote_ || ::waitid(P_PID, static_cast<id_t>(pid), &child, WEXITED | WNOHANG | WNOWAIT) != 0) {
        error = "the process that starts its drawings named none of the holder's";
        forget_zygote();
        return false;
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

// A zygote that failed once is not asked again: it is ended, and the
// holder takes the password itself from here on.
void Drawer::forget_zygote() {
    if (zygote_ <= 0) return;
    ::kill(zygote_, SIGKILL);
    while (::waitpid(zygote_, nullptr, 0) < 0 && errno == EINTR) {
    }
    zygote_ = -1;
    zygote_socket_ = Fd();
    asked_for_ = Fd();
    reap_strays();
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
    // The strays it kept from view, ended before it, are reaped now.
    reap_strays();
    // An end not learnt is no exit the drawing chose: a crash.
    if (reaped < 0) return {false, 0};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// One ended child is looked at without reaping it (WNOWAIT), and reaped
// only when it is none of those watched: their pids are no other
// process's until their own ends reap them.  The first ended child the
// kernel names may be a watched one; the rest wait behind it until it is
// reaped, which is followed by another look.
void Drawer::reap_strays() {
    signalfd_siginfo taken;
    while (children_.valid() && ::read(children_.get(), &taken, sizeof taken) == sizeof taken) {
    }
    if (starting()) return;
    for (;;) {
        siginfo_t child{};
        if (::waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) != 0 || child.si_pid <= 0) return;
        if (child.si_pid == pid_ || child.si_pid == zygote_) return;
        siginfo_t reaped{};
        if (::waitid(P_PID, static_cast<id_t>(child.si_pid), &reaped, WEXITED | WNOHANG) != 0) return;
    }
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
