// GDI: the screen surface, the objects (brushes and bitmaps) and the
// device contexts that draw on the screen -- clipped to what is visible of
// their window -- or into a bitmap.
#pragma once

#include "base/geometry.h"
#include "gdi/font.h"
#include "gdi/screen.h"
#include "gdi/surface.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace platform {
class KeptScreen;
}

namespace platform::gdi {

struct Object {
    enum class Type { Brush, Bitmap };
    Type type = Type::Brush;
    bool stock = false;
    // Brushes
    bool hollow = false;
    COLORREF colour = 0;
    // Bitmaps: pixels of the screen's format, top row first
    int width = 0;
    int height = 0;
    std::vector<Pixel> bits;
    std::uint64_t stamp = 0;  // new whenever bits change
    HDC selected_in;  // the memory DC that holds it, if any
};

// Every field is set by Gdi::make_dc, which hands out pooled ones again.
struct DeviceContext {
    HDC handle;
    HWND window;         // null for the whole screen and for memory DCs
    Point origin;        // where the DC's (0, 0) is on the screen
    Region clip;         // on the screen
    bool paint = false;  // made by BeginPaint, released by EndPaint
    bool memory = false;
    HBITMAP bitmap;      // memory DCs: the bitmap drawn into
    Object* selected = nullptr;  // and that bitmap itself, which cannot go while selected
};

Pixel to_pixel(COLORREF c);

class Gdi {
public:
    Gdi();
    ~Gdi();
    void init(Size screen);
    // A screen of the new size, black and all to be presented; what was on
    // it is painted again by its windows.
    void resize_screen(Size screen);

    // The screen as the platform holds it: its size, what changed and its
    // pixels; while the host keeps the screen, its size alone (the pixels
    // are the host's).
    Surface& screen() { return *screen_.surface_; }
    // Hands what changed to the backend; from then on draws into the host's
    // own memory of the screen where the backend lends it, or has the host
    // draw in a screen it keeps.
    void present();

    HGDIOBJ stock_object(int index) const;
    Object* object(HGDIOBJ h) const;
    Object* bitmap(HBITMAP h) const;
    bool delete_object(HGDIOBJ h);
    // The colour a brush paints, system-colour brushes included; none for a
    // hollow brush or a handle that is no brush.
    std::optional<COLORREF> brush_colour(HBRUSH brush) const;
    // A device bitmap made from a DIB (header, colour table, pixels);
    // null for a DIB it cannot read.
    HBITMAP make_bitmap(std::span<const BYTE> dib);

    HDC make_dc(HWND window, Point origin, Region clip, bool paint);
    HDC make_memory_dc();
    DeviceContext* dc(HDC h) const;
    bool release_dc(HDC h);
    HGDIOBJ select_bitmap(DeviceContext& dc, HBITMAP bitmap);

    void fill(DeviceContext& dc, const Rect& logical, Pixel colour);
    // One pixel, clipped; what it changes is handed on by touched().
    void plot(DeviceContext& dc, int x, int y, Pixel colour);
    void touched(DeviceContext& dc, const Rect& logical);
    // One pixel mixed into what is there, alpha 0 (none) to 255 (all).
    void blend(DeviceContext& dc, int x, int y, Pixel colour, BYTE alpha);
    // A one-pixel outline inside the rectangle.
    void frame(DeviceContext& dc, const Rect& logical, Pixel colour);
    // The dotted outline of the control that has the focus.
    void focus_frame(DeviceContext& dc, const Rect& logical);
    void text(DeviceContext& dc, const Font& font, int x, int y, std::string_view text, Pixel colour);
    bool copy(DeviceContext& dst, const Rect& logical, DeviceContext& src, Point from);

    Fonts fonts;

    std::size_t live_dcs() const { return dcs_.size() - spare_dcs_.size(); }
    std::size_t live_objects() const;  // stock objects not counted

private:
    HGDIOBJ add_object(std::unique_ptr<Object> o);
    void changed(Object& bitmap) { bitmap.stamp = ++stamps_; }
    // The screen's pixels, to draw in or read: taken back from the host
    // that keeps them, the first time; after a present, in the memory the
    // host lends for the next picture.
    Surface& pixels();
    // The memory of the next picture: the host's picture lent, or the
    // platform's own.
    void next_picture();

    // A screen of the size, in memory of the platform's own.
    void own_screen(Size size);

    Screen screen_;    // handed to the backend at each present; never moves
    Rect kept_dirty_;             // around what it was asked to draw since the last present
    bool picture_due_ = false;    // presented: the next drawing asks for a picture to draw in
    std::uint64_t stamps_ = 0;
    std::unordered_map<WORD, std::unique_ptr<Object>> objects_;
    // Every DC made; those released wait in spare_dcs_ to be made again, as
    // a window's DC is made and released at every step of a saver.
    std::vector<std::unique_ptr<DeviceContext>> dcs_;
    std::vector<DeviceContext*> spare_dcs_;
    HGDIOBJ stock_[NULL_BRUSH + 1];
    HBITMAP stock_bitmap_;  // the 1 x 1 bitmap a new memory DC holds
};

}  // namespace platform::gdi
