// Points, rectangles and regions in the platform's own arithmetic: host
// integers, so that nothing wraps inside the window manager.  The Win16
// surface converts to and from the 16-bit RECT and POINT at its border.
#pragma once

#include <windows.h>

#include <algorithm>
#include <span>
#include <vector>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(Point, Point) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(Size, Size) = default;
};

// Left and top inside, right and bottom outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect from_size(int x, int y, int cx, int cy) { return {x, y, x + cx, y + cy}; }
    static Rect from(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
    RECT to_win16() const;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersect(const Rect& other) const {
        Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
        return r.empty() ? Rect{} : r;
    }
    bool overlaps(const Rect& other) const { return !intersect(other).empty(); }
    bool covers(const Rect& other) const {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
    Rect unite(const Rect& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The rectangles of a region: the first few in place, so that the regions
// made and dropped at every step (what is visible of a window, what changed)
// cost no allocation.
class RectList {
public:
    RectList() = default;
    RectList(const RectList&) = default;
    RectList& operator=(const RectList&) = default;
    RectList(RectList&& o) noexcept : more_(std::move(o.more_)), size_(o.size_) {
        std::copy_n(o.few_, kFew, few_);
        o.clear();
    }
    RectList& operator=(RectList&& o) noexcept {
        if (this != &o) {
            std::copy_n(o.few_, kFew, few_);
            more_ = std::move(o.more_);
            size_ = o.size_;
            o.clear();
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Rect* begin() const { return size_ > kFew ? more_.data() : few_; }
    const Rect* end() const { return begin() + size_; }
    Rect* begin() { return size_ > kFew ? more_.data() : few_; }
    Rect* end() { return begin() + size_; }
    void push_back(const Rect& r) {
        if (size_ < kFew) few_[size_++] = r;
        else push_back_more(r);
    }
    void clear() {
        more_.clear();
        size_ = 0;
    }

private:
    void push_back_more(const Rect& r);

    static constexpr std::size_t kFew = 4;
    Rect few_[kFew];
    std::vector<Rect> more_;  // all of them, when there are more than a few
    std::size_t size_ = 0;
};

// A set of pixels as disjoint rectangles: what is visible of a window, what
// needs presenting.  Small by nature here, so a plain list serves.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& r) {
        if (!r.empty()) rects_.push_back(r);
    }

    bool empty() const { return rects_.empty(); }
    std::span<const Rect> rects() const { return {rects_.begin(), rects_.size()}; }
    Rect bounds() const;

    void add(const Rect& r);
    void subtract(const Rect& r);
    void intersect(const Rect& r);
    void offset(int dx, int dy);
    void clear() { rects_.clear(); }

private:
    RectList rects_;
};

}  // namespace platform
