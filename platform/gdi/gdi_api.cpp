// The Win16 face of GDI: stock objects, fills, bitmaps, memory device
// contexts and BitBlt.
#include "gdi/gdi.h"
#include "kernel/resource.h"
#include "session.h"
#include "trace/trace.h"

#include <cstring>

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
    session().gdi.fill(*dc, platform::Rect::from(*lprc), platform::gdi::to_pixel(*colour));
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
    auto& gdi = session().gdi;
    platform::gdi::DeviceContext* dc = gdi.dc(hdc);
    // DCs hold bitmaps only (brushes go to FillRect): anything else is refused.
    return dc ? gdi.select_bitmap(*dc, HBITMAP(hgdiobj)) : nullptr;
}

HDC WINAPI CreateCompatibleDC(HDC) { return session().gdi.make_memory_dc(); }

BOOL WINAPI DeleteDC(HDC hdc) {
    platform::gdi::DeviceContext* dc = session().gdi.dc(hdc);
    // The DCs of windows go back with ReleaseDC and EndPaint.
    if (!dc || !dc->memory) return FALSE;
    return session().gdi.release_dc(hdc);
}

BOOL WINAPI BitBlt(HDC hdcDest, INT nXDest, INT nYDest, INT nWidth, INT nHeight, HDC hdcSrc, INT nXSrc, INT nYSrc,
                   DWORD dwRop) {
    auto& gdi = session().gdi;
    platform::gdi::DeviceContext* dst = gdi.dc(hdcDest);
    if (!dst || nWidth < 0 || nHeight < 0) return FALSE;
    platform::Rect r = platform::Rect::from_size(nXDest, nYDest, nWidth, nHeight);
    switch (dwRop) {
        case BLACKNESS: gdi.fill(*dst, r, platform::rgb(0, 0, 0)); return TRUE;
        case WHITENESS: gdi.fill(*dst, r, platform::rgb(255, 255, 255)); return TRUE;
        case SRCCOPY: {
            platform::gdi::DeviceContext* src = gdi.dc(hdcSrc);
            return src && gdi.copy(*dst, r, *src, {nXSrc, nYSrc});
        }
        default: return FALSE;  // the other raster operations are not supported
    }
}

INT WINAPI GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void FAR* lpvObject) {
    platform::gdi::Object* b = session().gdi.bitmap(HBITMAP(hgdiobj));
    if (!b || cbBuffer <= 0 || !lpvObject) return 0;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = static_cast<INT>(b->width);
    bm.bmHeight = static_cast<INT>(b->height);
    bm.bmWidthBytes = static_cast<INT>(b->width * 4);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    INT n = cbBuffer < static_cast<INT>(sizeof bm) ? cbBuffer : static_cast<INT>(sizeof bm);
    std::memcpy(lpvObject, &bm, static_cast<std::size_t>(n));
    return n;
}

HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap) {
    HBITMAP bm;
    if (const platform::ResourceEntry* e = platform::kernel::find_resource(hinst, RT_BITMAP, lpszBitmap))
        bm = session().gdi.make_bitmap(e->data);
    platform::trace::Call("LoadBitmap").handle(hinst).text(lpszBitmap).returns(bm);
    return bm;
}
