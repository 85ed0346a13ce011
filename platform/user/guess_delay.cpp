#include "user/guess_delay.h"

#include <algorithm>

namespace platform::user {

Millis GuessDelay::wait_after(int guesses) {
    if (guesses <= kFreeGuesses) return 0;
    Millis wait = kFirstWait;
    for (int n = kFreeGuesses + 1; n < guesses && wait < kLongestWait; ++n) wait *= 2;
    return std::min(wait, kLongestWait);
}

void GuessDelay::guessed(Millis now) {
    if (!guards_) return;
    ++guesses_;
    if (Millis wait = wait_after(guesses_)) held_until_ = now + wait;
}

}  // namespace platform::user
