#include "user/guess_delay.h"

#include "session.h"

#include <algorithm>

namespace platform::user {

void GuessDelay::guessed(Millis now) {
    if (!guards_) return;
    ++guesses_;
    if (Millis wait = wait_after(guesses_)) held_until_ = now + wait;
}

void GuessDelay::resume(int guesses, Millis left, Millis now) {
    if (!guards_) return;
    guesses_ = std::max(guesses, 0);
    if (left > 0) held_until_ = now + left;
}

void GuessDelay::grey_until_over(HWND dialog) {
    auto& s = session();
    Dialog* d = s.dialogs.get(dialog);
    // One button at a time: the one greyed first is given back first.
    if (!d || greyed_ || !holds(s.backend().now())) return;
    HWND button = s.dialogs.default_button(*d);
    if (!button || !IsWindowEnabled(button)) return;
    s.windows.enable(button, false);
    greyed_ = button;
}

std::optional<Millis> GuessDelay::wakes_at() const {
    if (!greyed_) return std::nullopt;
    return held_until_;
}

void GuessDelay::wake(Millis now) {
    if (!greyed_ || holds(now)) return;
    auto& s = session();
    HWND button = greyed_;
    greyed_ = nullptr;
    if (!s.windows.get(button)) return;
    s.windows.enable(button, true);
    // The focus it lost as it was greyed, back, where its dialog has the
    // activation still.
    if (Dialog* d = s.dialogs.of(button); d && s.windows.active() == d->hwnd && !s.windows.get(s.windows.focus()))
        s.dialogs.focus_control(button);
}

}  // namespace platform::user
