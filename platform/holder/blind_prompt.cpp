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

xcb_rectangle_t rect(int x, int y, int w, int h) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
            static_cast<std::uint16_t>(h)};
}

}  // namespace

BlindPrompt::BlindPrompt(x11::Connection& connection, std::string stored, int guesses, Millis held_until)
    : connection_(connection), stored_(std::move(stored)), guesses_(guesses), held_until_(held_until) {
    gc_ = xcb_generate_id(connection_.c());
    std::uint32_t values[] = {kField, 0};
    xcb_create_gc(connection_.c(), gc_, connection_.root(), XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
}

BlindPrompt::~BlindPrompt() {
    clear();
    wipe_bytes(stored_.data(), stored_.size());
    xcb_free_gc(connection_.c(), gc_);
}

void BlindPrompt::draw(xcb_window_t window, const x11::Layout& layout, Millis now) {
    window_ = window;
    layout_ = layout;
    xcb_connection_t* c = connection_.c();
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    // The field: as wide as the longest password's dots, in the middle of
    // the platform's screen (the primary monitor).
    int w = kLongest * (kDot + kGap) - kGap + 2 * kMargin, h = kDot + 2 * kMargin;
    int sw = layout.screen.cx * layout.scale, sh = layout.screen.cy * layout.scale;
    int x = layout.origin.x + (sw - w) / 2, y = layout.origin.y + (sh - h) / 2;
    dim_shown_ = now < held_until_;
    std::uint32_t colour = dim_shown_ ? kDim : kField;
    xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &colour);
    xcb_rectangle_t frame = rect(x, y, w - 1, h - 1);
    xcb_poly_rectangle(c, window, gc_, 1, &frame);
    std::vector<xcb_rectangle_t> dots;
    for (int i = 0; i < length_; ++i) dots.push_back(rect(x + kMargin + i * (kDot + kGap), y + kMargin, kDot, kDot));
    if (!dots.empty()) xcb_poly_fill_rectangle(c, window, gc_, static_cast<std::uint32_t>(dots.size()), dots.data());
    connection_.flush();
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
    } else {
        return false;
    }
    if (window_) draw(window_, layout_, now);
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
