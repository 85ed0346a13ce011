#include "gdi/gdi.h"

#include "session.h"
#include "trace/trace.h"
#include "user/metrics.h"

namespace platform::gdi {

Pixel to_pixel(COLORREF c) { return rgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

Gdi::Gdi() = default;
Gdi::~Gdi() = default;

void Gdi::init(Size screen) {
    screen_ = std::make_unique<Surface>(screen.cx, screen.cy);
    static constexpr COLORREF kStockBrushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                                 RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0)};
    for (int i = 0; i <= NULL_BRUSH; ++i) {
        auto o = std::make_unique<Object>();
        o->stock = true;
        o->colour = kStockBrushes[i];
        o->hollow = i == NULL_BRUSH;
        stock_[i] = HGDIOBJ(session().handles.allocate(HandleKind::GdiObject, o.get()));
        objects_.emplace(stock_[i].value, std::move(o));
    }
}

void Gdi::present() {
    session().backend().present(*screen_, screen_->dirty());
    screen_->clear_dirty();
}

HGDIOBJ Gdi::stock_object(int index) const {
    return (index >= 0 && index <= NULL_BRUSH) ? stock_[index] : HGDIOBJ();
}

Object* Gdi::object(HGDIOBJ h) const { return session().handles.get<Object>(h.value, HandleKind::GdiObject); }

bool Gdi::delete_object(HGDIOBJ h) {
    Object* o = object(h);
    if (!o) return false;
    if (o->stock) return true;  // stock objects are never deleted
    session().handles.release(h.value);
    objects_.erase(h.value);
    return true;
}

std::optional<COLORREF> Gdi::brush_colour(HBRUSH brush) const {
    if (brush.value >= 1 && brush.value <= COLOR_ENDCOLORS + 1) return user::sys_color(brush.value - 1);
    Object* o = object(brush);
    if (!o || o->type != Object::Type::Brush || o->hollow) return std::nullopt;
    return o->colour;
}

HDC Gdi::make_dc(HWND window, Point origin, Region clip, bool paint) {
    auto dc = std::make_unique<DeviceContext>();
    dc->handle = HDC(session().handles.allocate(HandleKind::DeviceContext, dc.get()));
    if (!dc->handle) return nullptr;
    dc->window = window;
    dc->origin = origin;
    dc->clip = std::move(clip);
    dc->paint = paint;
    HDC h = dc->handle;
    dcs_.emplace(h.value, std::move(dc));
    return h;
}

DeviceContext* Gdi::dc(HDC h) const { return session().handles.get<DeviceContext>(h.value, HandleKind::DeviceContext); }

bool Gdi::release_dc(HDC h) {
    if (!dc(h)) return false;
    session().handles.release(h.value);
    dcs_.erase(h.value);
    return true;
}

void Gdi::fill(DeviceContext& dc, const Rect& logical, COLORREF colour) {
    Rect target = logical.offset(dc.origin.x, dc.origin.y);
    Pixel p = to_pixel(colour);
    for (const Rect& c : dc.clip.rects()) screen_->fill(target.intersect(c), p);
}

std::size_t Gdi::live_objects() const {
    std::size_t n = 0;
    for (const auto& [h, o] : objects_) n += !o->stock;
    return n;
}

}  // namespace platform::gdi

using platform::session;

HGDIOBJ WINAPI GetStockObject(INT fnObject) { return session().gdi.stock_object(fnObject); }

BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj) {
    BOOL ok = session().gdi.delete_object(hgdiobj);
    platform::trace::Call("DeleteObject").handle(hgdiobj).returns(ok);
    return ok;
}

INT WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr) {
    platform::gdi::DeviceContext* dc = session().gdi.dc(hdc);
    std::optional<COLORREF> colour = session().gdi.brush_colour(hbr);
    if (!dc || !lprc || !colour) return FALSE;
    // A rectangle whose right or bottom edge lies before its left or top
    // edge is empty: it paints nothing.
    session().gdi.fill(*dc, platform::Rect::from(*lprc), *colour);
    return TRUE;
}
