// Points, rectangles and regions in the platform's own arithmetic: host
// integers, so that nothing wraps inside the window manager.  The Win16
// surface converts to and from the 16-bit RECT and POINT at its border.
#pragma once

#include <windows.h>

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
    Rect intersect(const Rect& other) const;
    Rect unite(const Rect& other) const;
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A set of pixels as disjoint rectangles: what is visible of a window, what
// needs presenting.  Small by nature here, so a plain list serves.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    Rect bounds() const;

    void add(const Rect& r);
    void subtract(const Rect& r);
    void intersect(const Rect& r);
    void offset(int dx, int dy);
    void clear() { rects_.clear(); }

private:
    std::vector<Rect> rects_;
};

}  // namespace platform
