// The platform's screen kept for a saver on Wayland, where it is black but
// for a picture: only what is not black is held, as pieces, each what is
// seen of one fill of a colour or of one copy of a bitmap (its pixels held
// once a stamp of theirs, as the X server holds a pixmap): a Region, no two
// pieces' overlapping, and black wherever none is.  A saver's step -- its
// picture copied to its new place, the strips it left filled black --
// leaves one piece, so a step costs a few rectangles' arithmetic and no
// pixel, and the box around the picture is at hand; the panel shows that
// box alone, in a subsurface of its size over a black pixel stretched over
// the output (panel.h), drawn from the bitmap's pixels.  Where pieces grow
// many, or hold more of bitmaps' past pixels than a screen's (a bitmap
// drawn in between its copies), they are drawn into one of the box's size.  GDI takes the screen
// back to draw what only it can (text, the prompt).
#pragma once

#include "backends/backend.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::wayland {

class SparseScreen final : public KeptScreen {
public:
    explicit SparseScreen(Size size) : size_(size) {}
    Size size() const { return size_; }
    // GDI has taken it back: it is kept here no longer.
    bool given_back() const { return given_back_; }

    void fill(const Rect& r, std::uint32_t colour) override;
    void copy(const BitmapPixels& bitmap, const Rect& from, Point to) override;
    void forget(const void* bitmap) override { bitmaps_.erase(bitmap); }
    void take_back(Surface& into) override;

    // Around everything not black (and some black, perhaps: a bitmap's
    // own); empty where the screen is black all over.
    Rect box() const;
    // The part r of the screen into a buffer of `size` (rows its width
    // apart), each pixel a square of `scale` of the panel's, the buffer's
    // top-left corner at `at` of the panel (a multiple of the scale): all of
    // r that the buffer shows is written, black where black.
    void put(const Rect& r, std::uint32_t* into, Size size, Point at, int scale) const;
    // The pieces held now, and their pixels' bytes (for the tests of its
    // memory).
    std::size_t pieces() const { return pieces_.size(); }
    std::size_t bytes() const;

private:
    struct Pixels {
        int width, height;
        std::vector<std::uint32_t> pixels;
        const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    };
    struct Piece {
        Region region;  // where it is seen
        std::uint32_t colour = 0;             // where it has no pixels
        std::shared_ptr<const Pixels> pixels;  // the screen's (x, y) at their (x + dx, y + dy)
        int dx = 0, dy = 0;
        const void* bitmap = nullptr;  // whose they are (none: the pieces drawn into one)
    };
    struct Bitmap {
        std::uint64_t stamp;
        std::shared_ptr<const Pixels> pixels;
    };
    // Every piece loses r, which what comes next covers.
    void cover(const Rect& r);
    // Many pieces, many rectangles, or more pixels of bitmaps as they were
    // than a screen's: one piece of the box's pixels.
    void bound();
    // The bytes of the pixels the pieces hold that no bitmap has now.
    std::size_t past_bytes() const;

    Size size_;
    std::vector<Piece> pieces_;  // in the order drawn
    std::unordered_map<const void*, Bitmap> bitmaps_;
    bool given_back_ = false;
};

}  // namespace platform::wayland
