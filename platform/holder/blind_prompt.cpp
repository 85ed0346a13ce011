#include "holder/blind_prompt.h"

#include "base/wiping.h"
#include "user/guess_delay.h"

// The module's scrambler, the one its prompt compares with.
#include "password.h"

#include <algorithm>

namespace platform::holder {

namespace {

constexpr int kDot = 8, kGap = 6, kMargin = 10;
constexpr std::uint32_t kField = 0xC0C0C0, kDim = 0x404040;

}  // namespace

BlindPrompt::BlindPrompt(std::string stored, int guesses, Millis held_until)
    : stored_(std::move(stored)), guesses_(guesses), held_until_(held_until) {}

BlindPrompt::~BlindPrompt() {
    clear();
    wipe_bytes(stored_.data(), stored_.size());
}

BlindPrompt::Look BlindPrompt::look(const Rect& screen, Millis now) {
    // The field: as wide as the longest password's dots, in the middle of
    // the platform's screen (the primary monitor).
    int w = kLongest * (kDot + kGap) - kGap + 2 * kMargin, h = kDot + 2 * kMargin;
    int x = screen.left + (screen.width() - w) / 2, y = screen.top + (screen.height() - h) / 2;
    dim_shown_ = now < held_until_;
    Look l{Rect::from_size(x, y, w, h), {}, dim_shown_ ? kDim : kField};
    for (int i = 0; i < length_; ++i)
        l.dots.push_back(Rect::from_size(x + kMargin + i * (kDot + kGap), y + kMargin, kDot, kDot));
    return l;
}

bool BlindPrompt::key(const InputEvent& e, Millis now) {
    if (e.type != InputEvent::Type::KeyDown) return false;
    if (now < held_until_) return false;  // the wait's keys are dropped
    if (e.vk == VK_RETURN) {
        ++guesses_;
        if (right()) return true;
        held_until_ = now + user::GuessDelay::wait_after(guesses_);
        clear();
    } else if (e.vk == VK_ESCAPE) {
        clear();
    } else if (e.vk == VK_BACK) {
        if (length_ > 0) typed_[--length_] = '\0';
    } else if (e.vk == 0 && e.ch != 0 && length_ < kLongest) {
        typed_[length_++] = static_cast<char>(e.ch);
    }
    return false;
}

std::optional<Millis> BlindPrompt::wakes_at() const {
    if (!dim_shown_) return std::nullopt;
    return held_until_;
}

// As the saver's prompt compares: what was typed made the stored form
// (upper-cased, scrambled), then the two compared without regard to case.
bool BlindPrompt::right() {
    char scrambled[kLongest + 1] = {};
    std::copy(typed_, typed_ + length_, scrambled);
    ConvertString(scrambled);
    char stored[kLongest + 1] = {};
    std::copy_n(stored_.data(), std::min<std::size_t>(stored_.size(), kLongest), stored);
    bool same = lstrcmpi(stored, scrambled) == 0;
    wipe_bytes(scrambled, sizeof scrambled);
    wipe_bytes(stored, sizeof stored);
    return same;
}

void BlindPrompt::clear() {
    wipe_bytes(typed_, sizeof typed_);
    length_ = 0;
}

}  // namespace platform::holder
