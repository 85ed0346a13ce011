#include "backends/headless/headless.h"
#include "base/say.h"
#include "base/fd.h"
#include "startup/make_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::startup {

namespace {

// No sensible script comes near this; /dev/zero would never end.
constexpr std::size_t kMaxScript = 16 << 20;

// How long the script's reader waits for a FIFO's writer, or a pipe's next
// lines: one that never comes ends the start-up, not the wait.
constexpr int kScriptPatienceMs = 5000;

// SIGTERM, SIGINT and SIGQUIT are held back from the start for the backend to hear;
// one that came while the run had not started yet ends it as it ends any
// program.
void end_if_told_to_stop() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return;
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        if (!sigismember(&pending, signal)) continue;
        ::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    }
}

// The script's text, read to its end or to the limit; a pipe or a FIFO will
// do, opened without blocking so that a FIFO without a writer is waited for
// boundedly, SIGTERM heard.
bool read_script(const std::string& path, std::string& text, std::string& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "cannot read the script " + path;
        return false;
    }
    char buf[65536];
    int waited = 0;
    for (;;) {
        // A FIFO whose writer has not come yet reads as its end: it is read
        // once it has something, or its writer has gone.
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            end_if_told_to_stop();
            waited += 100;
            if (waited < kScriptPatienceMs) continue;
            error = "the script " + path + " gave nothing for " + std::to_string(kScriptPatienceMs / 1000) +
                    " seconds: nothing writes to it";
            return false;
        }
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            error = "cannot read the script " + path;
            return false;
        }
        waited = 0;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > kMaxScript) {
            error = "the script " + path + " is longer than 16 MB: no script is";
            return false;
        }
    }
}

}  // namespace

std::unique_ptr<Backend> make_headless(const Settings& settings, int& status) {
    Size screen = settings.screen.value_or(Size{640, 480});
    std::deque<headless::ScriptEvent> script;
    if (settings.script) {
        std::string text, why;
        if (!read_script(*settings.script, text, why)) {
            say(why);
            status = 2;
            return nullptr;
        }
        headless::ScriptError error;
        if (!headless::parse_script(text, screen, script, error)) {
            say(*settings.script + ":" + std::to_string(error.line) + ": " + error.message);
            status = 2;
            return nullptr;
        }
    }
    // SIGTERM, SIGINT and SIGQUIT end a headless run as they end one on a display.
    return std::make_unique<headless::HeadlessBackend>(screen, std::move(script), headless::Termination::Caught);
}

}  // namespace platform::startup
