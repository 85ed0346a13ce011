// The wait after wrong passwords.  Every OK given to a saver's password
// prompt (a dialog with a password field, in a saver's run) is a guess.
// The first few cost nothing, for the typing slips of the user in front of
// the screen; from then on each guess holds the keyboard and the mouse's
// buttons back for a time that doubles up to a cap, so that a program
// typing guesses gets a few a minute.  The wait begins when the guess is
// compared (dialog.cpp sees the OK): a wrong one's notice takes no OK,
// Enter or Escape until the wait is over, so no next guess comes before;
// its OK is greyed meanwhile, so the user sees why.
// Keys and clicks that come meanwhile are dropped, not kept for later: the
// next guess is typed afresh, as the user sees it.  Key releases, and
// presses of Shift, Ctrl and Alt, still come through, so no key is left
// held.  The count is the run's: nothing of it is kept on disk.
#pragma once

#include "base/clock.h"

#include <windows.h>

#include <optional>

namespace platform::user {

class GuessDelay {
public:
    // Guesses that cost no wait, and the wait after the first that does,
    // doubled with each guess after it up to the cap.
    static constexpr int kFreeGuesses = 3;
    static constexpr Millis kFirstWait = 2000;
    static constexpr Millis kLongestWait = 30000;

    // The wait after the n-th guess (counted from 1).  The lock's holder
    // keeps the same count, for its own prompt.
    static constexpr Millis wait_after(int guesses) {
        if (guesses <= kFreeGuesses) return 0;
        Millis wait = kFirstWait;
        for (int n = kFreeGuesses + 1; n < guesses && wait < kLongestWait; ++n) wait *= 2;
        return wait < kLongestWait ? wait : kLongestWait;
    }

    // Only a saver's run guards its prompt: the settings' password
    // dialogs are the user's own, at a desktop already open.
    explicit GuessDelay(bool guards) : guards_(guards) {}

    bool guards() const { return guards_; }
    // A guess was put to the prompt at `now`.
    void guessed(Millis now);
    // The count goes on from an earlier run's (the lock's holder keeps it
    // while the saver is started again): so many guesses, and a wait of
    // `left` from `now` still to come.
    void resume(int guesses, Millis left, Millis now);
    // Whether a key or a click that comes at `now` is dropped.
    bool holds(Millis now) const { return now < held_until_; }
    // Whether any guess has cost a wait this run: until one has, nothing
    // of the delay needs the clock.
    bool has_waited() const { return held_until_ != 0; }
    Millis held_until() const { return held_until_; }
    int guesses() const { return guesses_; }

    // The wait shown: the default button of a dialog made during it (the
    // wrong guess's notice) is greyed until it is over.
    void grey_until_over(HWND dialog);
    // When the queue is to wake to show the wait over; none while nothing
    // is greyed.
    std::optional<Millis> wakes_at() const;
    // The button given back, once the wait is over.
    void wake(Millis now);

private:
    bool guards_;
    HWND greyed_;
    int guesses_ = 0;
    Millis held_until_ = 0;
};

}  // namespace platform::user
