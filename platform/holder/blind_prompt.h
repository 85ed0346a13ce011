// The holder's own prompt, for when the saver cannot be drawn at all (its
// process has failed again and again): the password typed on the lock's
// black screen, with no font and no dialog -- a field in the middle of the
// primary monitor, a dot for each character typed -- and compared as the
// saver's own prompt compares it (upper-cased, scrambled, against the
// stored form).  Wrong guesses cost the same growing wait as the saver's,
// counted on from the saver's; the field is dim while it lasts, and what is
// typed meanwhile is dropped.  What it looks like is rectangles of one
// colour, which each lock draws its own way (X11's with core requests,
// Wayland's in a buffer of its own).
#pragma once

#include "backends/backend.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::holder {

class BlindPrompt {
public:
    static constexpr int kLongest = 20;  // characters, as the saver's field takes

    // stored: the password's stored form, as control.ini had it at the
    // start; guesses: those made so far, and when their wait ends.
    BlindPrompt(std::string stored, int guesses, Millis held_until);
    ~BlindPrompt();
    BlindPrompt(const BlindPrompt&) = delete;
    BlindPrompt& operator=(const BlindPrompt&) = delete;

    // The field as it is to be drawn now, in the middle of `screen` (the
    // primary monitor's place, in the display's pixels): its frame (one
    // pixel wide), a dot for each character typed, all of one colour.
    struct Look {
        Rect frame;
        std::vector<Rect> dots;
        std::uint32_t colour;
    };
    Look look(const Rect& screen, Millis now);
    // A key: whether the password typed is right (and the lock may go).
    // The field is to be drawn again after it.
    bool key(const InputEvent& e, Millis now);
    // When the field is to be drawn again, its wait over.
    std::optional<Millis> wakes_at() const;
    int guesses() const { return guesses_; }

private:
    bool right();
    void clear();

    std::string stored_;
    char typed_[kLongest + 1] = {};
    int length_ = 0;
    int guesses_;
    Millis held_until_;
    bool dim_shown_ = false;
};

}  // namespace platform::holder
