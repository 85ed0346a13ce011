#include "base/ending_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

EndingSignals::EndingSignals(bool hang_up, bool heard) {
    if (!heard) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    if (hang_up) sigaddset(&set, SIGHUP);
    sigset_t before;
    if (::sigprocmask(SIG_BLOCK, &set, &before) != 0) return;
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

EndingSignals::~EndingSignals() {
    if (fd_ >= 0) ::close(fd_);
}

bool EndingSignals::caught() {
    signalfd_siginfo info;
    return fd_ >= 0 && ::read(fd_, &info, sizeof info) == sizeof info;
}

}  // namespace platform
