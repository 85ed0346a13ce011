// The headless backend: a screen in memory, a virtual clock that jumps to
// the next thing due, and input from a script.  Every run with the same
// script is the same run.
//
// Implements: screen_size, now, poll, wait (takes the script's snapshots),
// present (nothing: snapshots read the screen itself), warp_cursor and
// show_cursor (nothing: the platform owns the pointer), play_sound and
// stop_sound (no output; the trace records the calls).
#pragma once

#include "backends/backend.h"
#include "backends/headless/script.h"
#include "base/ending_signals.h"
#include "base/wiping.h"

#include <deque>
#include <memory>

namespace platform::headless {

// Whether SIGTERM, SIGINT, SIGQUIT and SIGHUP make the next poll a Terminate
// event (the program's run) or end the process as they would (a test's own).
enum class Termination { Default, Caught };

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(Size screen, std::deque<ScriptEvent> script, Termination termination = Termination::Default);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    Size screen_size() const override { return screen_; }
    Millis now() override { return clock_; }
    std::optional<InputEvent> poll() override;
    void wait(std::optional<Millis> deadline) override;
    void present(const Screen& screen, const Region& dirty) override;
    void warp_cursor(Point) override {}
    void show_cursor(bool) override {}
    bool play_sound(std::span<const BYTE>) override { return true; }
    void stop_sound() override {}

private:
    Size screen_;
    Millis clock_ = 0;
    Millis busy_ = 0;  // what each poll costs the clock
    std::deque<ScriptEvent> script_;
    WipingDeque<InputEvent> pending_;  // the rest of the line being delivered, wiped as taken
    const Screen* screen_pixels_ = nullptr;  // GDI's, once presented
    std::unique_ptr<EndingSignals> signals_;  // when caught
};

}  // namespace platform::headless
