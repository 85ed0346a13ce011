#include "backends/core/display_backend.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace platform {

// A protected saver hears SIGHUP no more than the other stray signals:
// only SIGTERM, SIGINT and SIGQUIT end it.  A lock holder's drawing hears
// none: its end is the holder's word.
DisplayBackend::DisplayBackend(const DisplayOptions& options, std::unique_ptr<Sound> sound)
    : must_lock_(options.must_lock),
      shown_(options.shown),
      sound_(std::move(sound)),
      signals_(!options.must_lock, options.holder_socket < 0),
      start_(monotonic_ms()) {}

DisplayBackend::~DisplayBackend() = default;

std::optional<InputEvent> DisplayBackend::poll() {
    if (std::exchange(signalled_, false) && signals_.caught()) {
        terminated_ = true;
        return event_of(InputEvent::Type::Terminate);
    }
    open();
    if (!pending_.empty()) return take();
    // Straight after a wait (the queue's next call is this one) the display
    // has been read and the time is the wait's.  Only a platform too busy
    // to wait reads the display here, now and then.
    bool after_wait = std::exchange(waited_, false);
    Millis t = after_wait ? last_read_ : now();
    bool read = !after_wait && t - last_read_ >= kReadInterval;
    if (read) last_read_ = t;
    gather({read, after_wait, t});
    if (sounding_) sounding_ = !sound_->rest_when_done();
    if (pending_.empty()) return std::nullopt;  // most polls of a running saver: no call for nothing
    return take();
}

void DisplayBackend::wait(std::optional<Millis> deadline) {
    open();
    prepare_sleep();
    if (!pending_.empty()) return;
    deadline = earliest(deadline, next_due());
    Millis t = now();
    int timeout = -1;
    if (deadline) timeout = *deadline > t ? static_cast<int>(std::min<Millis>(*deadline - t, INT_MAX)) : 0;
    if (sleep(timeout, signals_.fd())) signalled_ = true;
    last_read_ = now();
    waited_ = true;
}

// What a signal does to a protected saver, on every display: the run ends
// (as the module ends it), and the user is told what is true of the lock
// then -- a compositor's own lock stays until a locker unlocks it; any other
// lock goes with the process.  The module's own end gives the lock back.
std::string DisplayBackend::end_run() {
    if (terminated_ && must_lock_) {
        if (lock_outlives_run() && lock_held())
            return "zembrast: ended by a signal; the session stays locked until a screen locker unlocks it";
        return "zembrast: ended by a signal; the screen is no longer locked";
    }
    give_back_lock();
    return "";
}

// The display comes when the platform first needs it.  A saver that must
// lock does not run where its mode cannot; once it runs, it runs on
// whatever befalls.
void DisplayBackend::open_now() {
    opened_ = true;
    std::string error;
    if (!open_display(error)) throw RunStopped{2, "zembrast: " + error + (must_lock_ ? lock_refusal() : "")};
    if (must_lock_ && !lock_held())
        throw RunStopped{2, "zembrast: cannot lock the screen: " + why_unlocked() + lock_refusal()};
}

void DisplayBackend::tell_shown() {
    auto shown = std::exchange(shown_, nullptr);
    if (shown) shown();
}

InputEvent DisplayBackend::take() {
    InputEvent e = pending_.front();
    pending_.pop_front();
    handing(e);
    return e;
}

}  // namespace platform
