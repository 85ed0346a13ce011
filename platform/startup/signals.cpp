#include "startup/signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace platform::startup {

namespace {

// The signals a fault of the process raises.  Another program may send them
// too, and a lock must not end of that.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};

// The others whose default action ends a process (but the ending signals
// and SIGKILL): none means anything to a lock.  Timers of CPU time and
// profiling are not used; SIGXCPU at the soft CPU limit leaves the hard one
// to end the run by SIGKILL.
constexpr int kStray[] = {SIGHUP,  SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT};

// Whether the fault is the process's own: raised by the kernel of its own
// instruction (a positive code, which no other process may give), or sent
// by itself with kill, raise or abort (codes whose sender the kernel fills
// in).  A code another process may choose, sigqueue's, is never the own.
bool own(const siginfo_t* info) {
    if (info->si_code > 0) return true;
    return (info->si_code == SI_USER || info->si_code == SI_TKILL) && info->si_pid == ::getpid();
}

// What each fault's signal did before: the default, or a sanitizer's report.
struct sigaction before[NSIG];

void on_fault(int signal, siginfo_t* info, void*) {
    if (!own(info)) return;
    // That again, and the signal raised again: held while this runs, it
    // comes as this returns, before the faulting instruction could run
    // again (or, past a breakpoint, run on).
    ::sigaction(signal, &before[signal], nullptr);
    ::raise(signal);
}

}  // namespace

void hold_ending_signals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void ignore_stray_signals() {
    for (int signal : kStray) ::signal(signal, SIG_IGN);
    // The real-time signals the C library leaves to programs: none is used.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ::signal(signal, SIG_IGN);
    struct sigaction fault{};
    fault.sa_sigaction = on_fault;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    for (int signal : kFaults) ::sigaction(signal, &fault, &before[signal]);
}

}  // namespace platform::startup
