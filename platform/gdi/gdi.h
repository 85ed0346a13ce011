// GDI: the screen surface, the objects (brushes now; bitmaps, pens and fonts
// as the module needs them) and the device contexts that draw on the
// screen, clipped to what is visible of their window.
#pragma once

#include "base/geometry.h"
#include "gdi/surface.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <unordered_map>

namespace platform::gdi {

struct Object {
    enum class Type { Brush, Bitmap };
    Type type = Type::Brush;
    bool stock = false;
    bool hollow = false;
    COLORREF colour = 0;
};

struct DeviceContext {
    HDC handle;
    HWND window;         // null for the whole screen
    Point origin;        // where the DC's (0, 0) is on the screen
    Region clip;         // on the screen
    bool paint = false;  // made by BeginPaint, released by EndPaint
};

Pixel to_pixel(COLORREF c);

class Gdi {
public:
    Gdi();
    ~Gdi();
    void init(Size screen);

    Surface& screen() { return *screen_; }
    // Hands what changed to the backend.
    void present();

    HGDIOBJ stock_object(int index) const;
    Object* object(HGDIOBJ h) const;
    bool delete_object(HGDIOBJ h);
    // The colour a brush paints, system-colour brushes included; none for a
    // hollow brush or a handle that is no brush.
    std::optional<COLORREF> brush_colour(HBRUSH brush) const;

    HDC make_dc(HWND window, Point origin, Region clip, bool paint);
    DeviceContext* dc(HDC h) const;
    bool release_dc(HDC h);

    void fill(DeviceContext& dc, const Rect& logical, COLORREF colour);

    std::size_t live_dcs() const { return dcs_.size(); }
    std::size_t live_objects() const;  // stock objects not counted

private:
    std::unique_ptr<Surface> screen_;
    std::unordered_map<WORD, std::unique_ptr<Object>> objects_;
    std::unordered_map<WORD, std::unique_ptr<DeviceContext>> dcs_;
    HGDIOBJ stock_[NULL_BRUSH + 1];
};

}  // namespace platform::gdi
