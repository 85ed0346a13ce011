// The holder's own prompt, for when the saver cannot be drawn at all (its
// process has failed again and again): the password typed on the lock's
// black screen, with no font and no dialog -- a field in the middle of the
// primary monitor, a dot for each character typed -- and compared as the
// saver's own prompt compares it (upper-cased, scrambled, against the
// stored form).  Wrong guesses cost the same growing wait as the saver's,
// counted on from the saver's; the field is dim while it lasts, and what is
// typed meanwhile is dropped.
#pragma once

#include "backends/backend.h"
#include "backends/x11/connection.h"
#include "backends/x11/mode.h"

#include <optional>
#include <string>

namespace platform::holder {

class BlindPrompt {
public:
    static constexpr int kLongest = 20;  // characters, as the saver's field takes

    // stored: the password's stored form, as control.ini had it at the
    // start; guesses: those made so far, and when their wait ends.
    BlindPrompt(x11::Connection& connection, std::string stored, int guesses, Millis held_until);
    ~BlindPrompt();
    BlindPrompt(const BlindPrompt&) = delete;
    BlindPrompt& operator=(const BlindPrompt&) = delete;

    // Drawn anew in the window as laid out (after an exposure, a new window).
    void draw(xcb_window_t window, const x11::Layout& layout, Millis now);
    // A key: whether the password typed is right (and the lock may go).
    bool key(const InputEvent& e, Millis now);
    // When the field is to be drawn again, its wait over.
    std::optional<Millis> wakes_at() const;
    int guesses() const { return guesses_; }

private:
    bool right();
    void clear();

    x11::Connection& connection_;
    std::string stored_;
    char typed_[kLongest + 1] = {};
    int length_ = 0;
    int guesses_;
    Millis held_until_;
    bool dim_shown_ = false;
    xcb_gcontext_t gc_ = 0;
    xcb_window_t window_ = 0;
    x11::Layout layout_;
};

}  // namespace platform::holder
