#include "backends/headless/headless.h"

#include "backends/headless/png.h"

#include <signal.h>

namespace platform::headless {

namespace {

volatile sig_atomic_t g_terminate = 0;

extern "C" void on_termination(int) { g_terminate = 1; }

}  // namespace

void catch_termination() {
    struct sigaction sa{};
    sa.sa_handler = on_termination;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

HeadlessBackend::HeadlessBackend(Size screen, std::deque<ScriptEvent> script)
    : screen_(screen), script_(std::move(script)) {}

std::optional<InputEvent> HeadlessBackend::poll() {
    if (g_terminate) {
        g_terminate = 0;
        InputEvent e;
        e.type = InputEvent::Type::Terminate;
        return e;
    }
    if (pending_.empty() && !script_.empty() && !script_.front().snapshot && script_.front().time <= clock_) {
        pending_.assign(script_.front().input.begin(), script_.front().input.end());
        script_.pop_front();
    }
    if (pending_.empty()) return std::nullopt;
    InputEvent e = pending_.front();
    pending_.pop_front();
    return e;
}

void HeadlessBackend::wait(std::optional<DWORD> deadline) {
    for (;;) {
        if (!pending_.empty()) return;
        if (script_.empty()) throw RunStopped{3, "script ended"};
        const ScriptEvent& next = script_.front();
        // Input due at a time comes before a tick due at the same time; a
        // snapshot waits until that tick has been handled too.
        if (deadline && (*deadline < next.time || (next.snapshot && *deadline <= next.time))) {
            if (*deadline > clock_) clock_ = *deadline;
            return;
        }
        if (next.time > clock_) clock_ = next.time;
        if (!next.snapshot) return;
        std::string error;
        if (!screen_surface_ || !write_png(*screen_surface_, next.path, error))
            throw RunStopped{2, "zembrast: " + (error.empty() ? std::string("nothing to take a snapshot of") : error)};
        script_.pop_front();
    }
}

void HeadlessBackend::present(const Surface& screen, const Region&) { screen_surface_ = &screen; }

}  // namespace platform::headless
