// The platform's screen kept for a saver on Wayland, where it is black but
// for a picture: only what is not black is held, in square tiles made where
// something not black is drawn and let go once black all over again.  Each
// tile knows the box around what in it may not be black, so that the box
// around the whole picture is at hand without a look at a pixel; the panel
// shows that box alone, in a subsurface of its size over a black pixel
// stretched over the output (panel.h).  GDI takes it back to draw what only
// it can (text, the prompt).
#pragma once

#include "backends/backend.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::wayland {

class TiledScreen final : public KeptScreen {
public:
    static constexpr int kTile = 64;  // pixels a side

    explicit TiledScreen(Size size);
    Size size() const { return size_; }
    // GDI has taken it back: it is kept here no longer.
    bool given_back() const { return given_back_; }

    void fill(const Rect& r, std::uint32_t colour) override;
    void copy(const BitmapPixels& bitmap, const Rect& from, Point to) override;
    void forget(const void*) override {}  // its pixels were copied, never held
    void take_back(Surface& into) override;

    // Around everything not black (perhaps a little black too); empty where
    // the screen is black all over.
    Rect box() const;
    // The part r of the screen into a buffer of `size` (rows its width
    // apart), each pixel a square of `scale` of the panel's, the buffer's
    // top-left corner at `at` of the panel (a multiple of the scale): all of
    // r that the buffer shows is written, black where black.
    void put(const Rect& r, std::uint32_t* into, Size size, Point at, int scale) const;
    // Tiles held now (for the tests of its memory).
    std::size_t tiles() const;

private:
    struct Tile {
        std::uint32_t pixels[kTile * kTile] = {};
        Rect inked;  // around what may not be black, in the screen's pixels
        std::uint32_t* row(int y, int x) { return pixels + (y % kTile) * kTile + x % kTile; }
        const std::uint32_t* row(int y, int x) const { return pixels + (y % kTile) * kTile + x % kTile; }
    };
    std::unique_ptr<Tile>& tile_at(int tx, int ty) { return tiles_[static_cast<std::size_t>(ty) * columns_ + tx]; }
    const Tile* tile_at(int tx, int ty) const { return tiles_[static_cast<std::size_t>(ty) * columns_ + tx].get(); }
    // The tiles r crosses, each with the part of r in it.
    template <typename F>
    void each_tile(const Rect& r, F&& f);
    // What is left of the box once the part `black` is black.
    static Rect without(const Rect& inked, const Rect& black);
    static void shrink(Tile& t);

    Size size_;
    int columns_, rows_;
    std::vector<std::unique_ptr<Tile>> tiles_;
    bool given_back_ = false;
};

}  // namespace platform::wayland
