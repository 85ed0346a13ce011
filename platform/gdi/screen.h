// The platform's screen as GDI hands it to the host at each present: its
// pixels, and who holds them.  There is one a run, and it stays where it is
// (GDI's): a backend may keep it from one present to the next and then reads
// the screen as it is now -- never memory gone with an old size, with a
// lending taken back, or with a screen the host kept and gave up.
#pragma once

#include "gdi/surface.h"

#include <memory>

namespace platform {

class KeptScreen;
namespace gdi {
class Gdi;
}

class Screen {
public:
    Screen() = default;
    // A screen of the size in memory of its own (GDI makes its own so).
    explicit Screen(Size size) : surface_(std::make_unique<Surface>(size.cx, size.cy)) {}
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    enum class Holder {
        Own,   // memory of the platform's own
        Lent,  // the host's memory (Backend::lend_screen), until a ScreenResized takes it back;
               // or its picture (Backend::lend_picture), until the next present
        Kept,  // the host keeps the pixels itself (Backend::keep_screen): here the size alone
    };
    Holder holder() const { return kept_ ? Holder::Kept : lent_ ? Holder::Lent : Holder::Own; }
    Size size() const { return {surface_->width(), surface_->height()}; }
    // The pixels, where the platform holds them; while the host keeps the
    // screen, black and never drawn in.
    const Surface& pixels() const { return *surface_; }
    // The pixels to draw in: GDI's alone (a backend is handed the screen const).
    Surface& pixels() { return *surface_; }

private:
    friend class gdi::Gdi;
    std::unique_ptr<Surface> surface_;
    bool lent_ = false;           // the pixels are the host's memory
    bool picture_ = false;        // lent a picture at a time
    KeptScreen* kept_ = nullptr;  // the host's, while it keeps the screen
};

}  // namespace platform
