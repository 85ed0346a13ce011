#include "backends/headless/headless.h"

#include "backends/headless/png.h"
#include "gdi/screen.h"

namespace platform::headless {

HeadlessBackend::HeadlessBackend(Size screen, std::deque<ScriptEvent> script, Termination termination)
    : screen_(screen), script_(std::move(script)) {
    if (termination == Termination::Caught) signals_ = std::make_unique<EndingSignals>(true);
}

HeadlessBackend::~HeadlessBackend() = default;

std::optional<InputEvent> HeadlessBackend::poll() {
    if (signals_ && signals_->caught()) {
        InputEvent e;
        e.type = InputEvent::Type::Terminate;
        return e;
    }
    // Time passes while the platform works, where the script says it does.
    clock_ += busy_;
    while (!script_.empty() && script_.front().busy && script_.front().time <= clock_) {
        busy_ = *script_.front().busy;
        script_.pop_front();
    }
    if (pending_.empty() && !script_.empty() && !script_.front().snapshot && script_.front().time <= clock_) {
        pending_.append(script_.front().input.begin(), script_.front().input.end());
        script_.pop_front();
    }
    if (pending_.empty()) return std::nullopt;
    InputEvent e = pending_.front();
    pending_.pop_front();
    return e;
}

void HeadlessBackend::wait(std::optional<Millis> deadline) {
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
        if (!screen_pixels_ || !write_png(screen_pixels_->pixels(), next.path, error))
            throw RunStopped{2, "zembrast: " + (error.empty() ? std::string("nothing to take a snapshot of") : error)};
        script_.pop_front();
    }
}

void HeadlessBackend::present(const Screen& screen, const Region&) { screen_pixels_ = &screen; }

}  // namespace platform::headless
