// A lock's signals: those sent by other programs are ignored, but a fault of
// the process's own still ends it as it would, not in a loop of the faulting
// instruction or a run that goes on past its abort.
#include "startup/signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>

namespace {

// A fault taken for another's would come again for good: two seconds of
// CPU time end that with SIGKILL, and the test says so.
void write_to_a_read_only_page() {
    struct rlimit cpu{2, 2};
    ::setrlimit(RLIMIT_CPU, &cpu);
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::_Exit(3);
    *static_cast<volatile int*>(page) = 1;
    std::_Exit(0);
}

// Killed by the signal, as by default -- or, in a sanitized build, ended by
// the sanitizer's report of it, which was there before.
std::function<bool(int)> died_of(int signal) {
    return [signal](int status) {
        if (WIFSIGNALED(status)) return WTERMSIG(status) == signal;
        return ZEMBRAST_SANITIZED && WIFEXITED(status) && WEXITSTATUS(status) != 0;
    };
}

TEST(LockSignals, AFaultOfTheProcessesOwnStillEndsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::startup::ignore_stray_signals();
            write_to_a_read_only_page();
        },
        died_of(SIGSEGV), "");
    EXPECT_EXIT(
        {
            platform::startup::ignore_stray_signals();
            std::abort();
        },
        died_of(SIGABRT), "");
    EXPECT_EXIT(
        {
            platform::startup::ignore_stray_signals();
            ::raise(SIGBUS);
            std::_Exit(0);
        },
        died_of(SIGBUS), "");
}

}  // namespace
