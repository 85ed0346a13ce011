#include "gdi/gdi.h"

#include "session.h"
#include "trace/trace.h"
#include "user/metrics.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {

// A COLORREF has red in its lowest byte, so the channels are taken out one by one.
Pixel to_pixel(COLORREF c) { return rgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

Gdi::Gdi() = default;
Gdi::~Gdi() = default;

// The table gets a bare pointer and objects_ the ownership; when no handle is to be had, the
// object is freed on return and the caller gets the null handle.
HGDIOBJ Gdi::add_object(std::unique_ptr<Object> o) {
    HGDIOBJ h = HGDIOBJ(session().handles.allocate(HandleKind::GdiObject, o.get()));
    if (h) objects_.emplace(h.value, std::move(o));
    return h;
}

void Gdi::init(Size screen) {
    own_screen(screen);
    static constexpr COLORREF kStockBrushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                                 RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0)};
    for (int i = 0; i <= NULL_BRUSH; ++i) {
        auto o = std::make_unique<Object>();
        o->stock = true;
        o->colour = kStockBrushes[i];
        o->hollow = i == NULL_BRUSH;
        stock_[i] = add_object(std::move(o));
    }
    auto b = std::make_unique<Object>();
    b->type = Object::Type::Bitmap;
    b->stock = true;
    b->width = b->height = 1;
    b->bits.assign(1, 0);
    stock_bitmap_ = HBITMAP(add_object(std::move(b)));
}

// A host that kept the old screen, or lent its memory, has taken it back
// with the event that brought the new size.
void Gdi::resize_screen(Size screen) { own_screen(screen); }

void Gdi::own_screen(Size size) {
    screen_.kept_ = nullptr;
    screen_.surface_ = std::make_unique<Surface>(size.cx, size.cy);
    screen_.lent_ = screen_.picture_ = false;
    picture_due_ = false;
}

void Gdi::present() {
    Backend& backend = session().backend();
    // A host that keeps the screen draws in it itself from now on: this
    // surface, untouched, keeps only its size, and what changed is the box
    // around what the host was asked to draw.  Asked only while the screen
    // is black, so that nothing drawn need be handed over.
    Surface& pixels = *screen_.surface_;
    if (screen_.holder() == Screen::Holder::Own && pixels.all_black()) screen_.kept_ = backend.keep_screen();
    if (screen_.kept_) {
        backend.present(screen_, Region(kept_dirty_));
        kept_dirty_ = {};
        return;
    }
    backend.present(screen_, pixels.dirty());
    pixels.clear_dirty();
    // Where the host lends its memory of the screen (whole now that it has
    // been presented), GDI draws into it from now on: one screen, not two.
    // A screen still all black stays known so: black is not written again,
    // and the host's pages no one wrote to cost nothing.
    if (std::optional<ScreenMemory> m = backend.lend_screen()) {
        screen_.surface_ = std::make_unique<Surface>(pixels.width(), pixels.height(), m->pixels, m->stride,
                                                     pixels.all_black());
        screen_.surface_->clear_dirty();
        screen_.lent_ = true;
    }
    // The picture presented is the host's now: the next is drawn in memory
    // it lends for it, asked for when the drawing starts (by then a host
    // that shows one picture while the next is drawn has let an older go).
    picture_due_ = !screen_.lent_ || screen_.picture_;
}

void Gdi::next_picture() {
    picture_due_ = false;
    Surface& now = *screen_.surface_;
    std::optional<ScreenMemory> m = session().backend().lend_picture(screen_);
    std::unique_ptr<Surface> next;
    if (m) {
        next = std::make_unique<Surface>(now.width(), now.height(), m->pixels, m->stride, m->black);
    } else if (screen_.picture_) {
        // None to lend: the picture presented into memory of the platform's
        // own (its black is there already).
        next = std::make_unique<Surface>(now.width(), now.height());
        const Surface& from = now;
        for (int y = 0; y < from.height(); ++y) {
            const Pixel* in = from.row(y);
            int first = 0, last = from.width();
            while (first < last && !in[first]) ++first;
            while (last > first && !in[last - 1]) --last;
            if (first < last) std::copy(in + first, in + last, next->row(y) + first);
        }
    } else {
        return;
    }
    next->clear_dirty();
    for (const Rect& r : now.dirty().rects()) next->mark_dirty(r);
    screen_.surface_ = std::move(next);
    screen_.lent_ = screen_.picture_ = m.has_value();
}

HGDIOBJ Gdi::stock_object(int index) const {
    return (index >= 0 && index <= NULL_BRUSH) ? stock_[index] : HGDIOBJ();
}

Object* Gdi::object(HGDIOBJ h) const { return session().handles.get<Object>(h.value, HandleKind::GdiObject); }

Object* Gdi::bitmap(HBITMAP h) const {
    Object* o = object(h);
    return o && o->type == Object::Type::Bitmap ? o : nullptr;
}

bool Gdi::delete_object(HGDIOBJ h) {
    Object* o = object(h);
    if (!o) return false;
    if (o->stock) return true;  // stock objects are never deleted
    if (o->selected_in) return false;  // a bitmap in use by a DC stays
    if (screen_.kept_ && o->type == Object::Type::Bitmap) screen_.kept_->forget(o);
    session().handles.release(h.value);
    objects_.erase(h.value);
    return true;
}

std::optional<COLORREF> Gdi::brush_colour(HBRUSH brush) const {
    // Small values are no handles but a system colour's index plus one: 6 asks for sys_color(5),
    // which is COLOR_WINDOW.
    if (brush.value >= 1 && brush.value <= COLOR_ENDCOLORS + 1) return user::sys_color(brush.value - 1);
    Object* o = object(brush);
    if (!o || o->type != Object::Type::Brush || o->hollow) return std::nullopt;
    return o->colour;
}

HBITMAP Gdi::make_bitmap(std::span<const BYTE> dib) {
    BITMAPINFOHEADER h;
    if (dib.size() < sizeof h) return nullptr;
    // Copied out, as the bytes need not be aligned for the header's fields.
    std::memcpy(&h, dib.data(), sizeof h);
    int bpp = h.biBitCount;
    // The bounds on width and height also keep the negation and the size sums below from
    // overflowing.
    if (h.biSize < 40 || h.biSize > dib.size() || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) || h.biWidth <= 0 || h.biWidth > 8192 || h.biHeight == 0 ||
        h.biHeight < -8192 || h.biHeight > 8192)
        return nullptr;
    int width = h.biWidth;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // A count of 0 means the full table for the depth, 16 colours at 4 bits; 24-bit pixels carry
    // their own colour, and a table they come with is not skipped.
    std::size_t colours = bpp == 24 ? 0 : (h.biClrUsed ? h.biClrUsed : (1u << bpp));
    if (colours > 256) return nullptr;
    std::size_t table = h.biSize;
    std::size_t pixels = table + colours * 4;
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, 32 bytes.
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    // This check covers the table and every row, so the reads below need none of their own.
    if (pixels + stride * height > dib.size()) return nullptr;

    auto o = std::make_unique<Object>();
    o->type = Object::Type::Bitmap;
    o->width = width;
    o->height = height;
    o->bits.resize(static_cast<std::size_t>(width) * height);
    changed(*o);
    auto colour = [&](std::size_t index) -> Pixel {
        // A short table is allowed: with 10 colours at 4 bits, the indices 10 to 15 come out as 0.
        if (index >= colours) return 0;
        const BYTE* q = dib.data() + table + index * 4;
        return rgb(q[2], q[1], q[0]);
    };
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the bottom up unless the height is negative.
        const BYTE* row = dib.data() + pixels + stride * static_cast<std::size_t>(h.biHeight > 0 ? height - 1 - y : y);
        Pixel* out = &o->bits[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
                case 1: out[x] = colour((row[x / 8] >> (7 - x % 8)) & 1); break;
                // Even columns are in the high half of the byte: x = 3 reads the low half of byte
                // 1.
                case 4: out[x] = colour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
                case 8: out[x] = colour(row[x]); break;
                default: out[x] = rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
            }
        }
    }
    return HBITMAP(add_object(std::move(o)));
}

HDC Gdi::make_dc(HWND window, Point origin, Region clip, bool paint) {
    if (spare_dcs_.empty()) {
        dcs_.push_back(std::make_unique<DeviceContext>());
        spare_dcs_.push_back(dcs_.back().get());
    }
    DeviceContext* dc = spare_dcs_.back();
    // The DC leaves the spare list only once it has a handle, so a failed allocation keeps it for
    // the next call.
    HDC h = HDC(session().handles.allocate(HandleKind::DeviceContext, dc));
    if (!h) return nullptr;
    spare_dcs_.pop_back();
    dc->handle = h;
    dc->window = window;
    dc->origin = origin;
    dc->clip = std::move(clip);
    dc->paint = paint;
    dc->memory = false;
    dc->bitmap = nullptr;
    dc->selected = nullptr;
    return h;
}

HDC Gdi::make_memory_dc() {
    HDC h = make_dc(nullptr, {0, 0}, Region(), false);
    if (DeviceContext* d = dc(h)) {
        // Set before the selection, as select_bitmap() refuses a DC that is not a memory one. The
        // stock bitmap is never marked as selected, so many DCs can hold it at once.
        d->memory = true;
        select_bitmap(*d, stock_bitmap_);
    }
    return h;
}

DeviceContext* Gdi::dc(HDC h) const { return session().handles.get<DeviceContext>(h.value, HandleKind::DeviceContext); }

bool Gdi::release_dc(HDC h) {
    DeviceContext* d = dc(h);
    if (!d) return false;
    // Unmarks the bitmap, which delete_object() would otherwise refuse to delete from then on.
    if (Object* b = d->selected; b && !b->stock) b->selected_in = nullptr;
    session().handles.release(h.value);
    d->handle = nullptr;
    spare_dcs_.push_back(d);
    return true;
}

// Returns the bitmap held before, for the caller to select back later, or null when the selection
// is refused and nothing has changed.
HGDIOBJ Gdi::select_bitmap(DeviceContext& d, HBITMAP h) {
    Object* b = bitmap(h);
    // Only a memory DC holds a bitmap, and a bitmap is in one DC at a time.
    if (!b || !d.memory || (b->selected_in && b->selected_in != d.handle)) return nullptr;
    HBITMAP old = d.bitmap;
    // Cleared before the new mark is set, so that selecting the bitmap already held leaves it
    // marked.
    if (d.selected) d.selected->selected_in = nullptr;
    if (!b->stock) b->selected_in = d.handle;
    d.bitmap = h;  // what is drawn into it is clipped to the bitmap itself
    d.selected = b;
    return old;
}

void Gdi::fill(DeviceContext& d, const Rect& logical, Pixel p) {
    if (d.memory) {
        Object* b = d.selected;
        if (!b) return;
        Rect r = logical.intersect({0, 0, b->width, b->height});
        changed(*b);
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(&b->bits[static_cast<std::size_t>(y) * b->width + r.left],
                      &b->bits[static_cast<std::size_t>(y) * b->width + r.right], p);
        return;
    }
    Rect target = logical.offset(d.origin.x, d.origin.y);
    for (const Rect& c : d.clip.rects()) {
        if (!screen_.kept_) {
            pixels().fill(target.intersect(c), p);
            continue;
        }
        Rect piece = target.intersect(c).intersect(screen_.surface_->bounds());
        if (piece.empty()) continue;
        screen_.kept_->fill(piece, p);
        kept_dirty_ = kept_dirty_.unite(piece);
    }
}

bool Gdi::copy(DeviceContext& dst, const Rect& logical, DeviceContext& src, Point from) {
    // Where the pixels come from: a bitmap, or the screen.
    const Pixel* src_bits;
    int src_stride;
    Rect src_bounds;
    Object* from_bitmap = nullptr;
    if (src.memory) {
        Object* b = from_bitmap = src.selected;
        if (!b) return false;
        src_bits = b->bits.data();
        src_stride = b->width;
        src_bounds = {0, 0, b->width, b->height};
    } else {
        src_bits = pixels().row(0);
        src_stride = screen_.surface_->stride();
        from = {from.x + src.origin.x, from.y + src.origin.y};
        src_bounds = screen_.surface_->bounds();
    }
    // Only the part of the rectangle that the source has is copied.
    int dx = logical.left - from.x, dy = logical.top - from.y;
    Rect r = logical.intersect(src_bounds.offset(dx, dy));
    if (r.empty()) return true;

    auto row_of = [&](int y) { return src_bits + static_cast<std::size_t>(y - dy) * src_stride; };
    if (dst.memory) {
        Object* b = dst.selected;
        if (!b) return false;
        r = r.intersect({0, 0, b->width, b->height});
        changed(*b);
        for (int y = r.top; y < r.bottom; ++y)
            std::copy(row_of(y) + (r.left - dx), row_of(y) + (r.right - dx),
                      &b->bits[static_cast<std::size_t>(y) * b->width + r.left]);
        return true;
    }
    Rect target = r.offset(dst.origin.x, dst.origin.y);
    for (const Rect& c : dst.clip.rects()) {
        Rect piece = target.intersect(c);
        if (piece.empty()) continue;
        if (screen_.kept_) {
            // From a bitmap: a copy from the screen has taken it back.
            const Object& b = *from_bitmap;
            Point at{piece.left - dst.origin.x - dx, piece.top - dst.origin.y - dy};
            screen_.kept_->copy({&b, b.stamp, b.width, b.height, b.bits.data()},
                        Rect::from_size(at.x, at.y, piece.width(), piece.height()), {piece.left, piece.top});
            kept_dirty_ = kept_dirty_.unite(piece);
            continue;
        }
        Surface& screen = pixels();
        for (int y = piece.top; y < piece.bottom; ++y) {
            int ly = y - dst.origin.y;
            const Pixel* in = row_of(ly) + (piece.left - dst.origin.x - dx);
            std::copy(in, in + piece.width(), screen.row(y) + piece.left);
        }
        screen.mark_dirty(piece);
    }
    return true;
}

void Gdi::plot(DeviceContext& d, int x, int y, Pixel colour) {
    if (d.memory) {
        Object* b = d.selected;
        if (b && x >= 0 && y >= 0 && x < b->width && y < b->height) {
            b->bits[static_cast<std::size_t>(y) * b->width + x] = colour;
            changed(*b);
        }
        return;
    }
    Point p{x + d.origin.x, y + d.origin.y};
    for (const Rect& c : d.clip.rects()) {
        if (c.contains(p)) {
            // A single pixel takes the screen back from the host, where fills and bitmap copies
            // leave it there.
            pixels().row(p.y)[p.x] = colour;
            return;
        }
    }
}

void Gdi::blend(DeviceContext& d, int x, int y, Pixel colour, BYTE alpha) {
    auto mix = [&](Pixel under) {
        auto channel = [&](int shift) {
            int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((under >> shift) & 0xFF);
            // Adding 127 rounds to the nearest: 200 over 100 at alpha 128 is (25600 + 12700 + 127)
            // / 255 = 150. Alpha 0 gives exactly the old value, 255 exactly the new.
            return static_cast<Pixel>((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
        };
        return channel(16) | channel(8) | channel(0);
    };
    if (d.memory) {
        Object* b = d.selected;
        if (b && x >= 0 && y >= 0 && x < b->width && y < b->height) {
            Pixel& p = b->bits[static_cast<std::size_t>(y) * b->width + x];
            p = mix(p);
            changed(*b);
        }
        return;
    }
    Point p{x + d.origin.x, y + d.origin.y};
    for (const Rect& c : d.clip.rects()) {
        if (c.contains(p)) {
            Pixel& q = pixels().row(p.y)[p.x];
            q = mix(q);
            // Stops at the first rectangle holding the point, so the colour is mixed in once.
            return;
        }
    }
}

void Gdi::touched(DeviceContext& d, const Rect& logical) {
    if (d.memory || screen_.kept_) return;  // what the host keeps, it knows it drew
    Rect target = logical.offset(d.origin.x, d.origin.y);
    for (const Rect& c : d.clip.rects()) screen_.surface_->mark_dirty(target.intersect(c));
}

// Built from fills, so it can be drawn on a screen the host keeps. Right and bottom are exclusive:
// for {10, 10, 20, 15} the last column is 19 and the last row 14.
void Gdi::frame(DeviceContext& d, const Rect& r, Pixel colour) {
    if (r.empty()) return;
    fill(d, {r.left, r.top, r.right, r.top + 1}, colour);
    fill(d, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill(d, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fill(d, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

void Gdi::focus_frame(DeviceContext& d, const Rect& r) {
    if (r.empty()) return;
    // Every second pixel, counted from the rectangle's own corner: from 10 to 20 the dots are at
    // 10, 12, 14, 16 and 18.
    for (int x = r.left; x < r.right; x += 2) {
        plot(d, x, r.top, 0);
        plot(d, x, r.bottom - 1, 0);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        plot(d, r.left, y, 0);
        plot(d, r.right - 1, y, 0);
    }
    touched(d, r);
}

void Gdi::text(DeviceContext& d, const Font& font, int x, int y, std::string_view s, Pixel colour) {
    font.draw(*this, d, x, y, s, colour);
    // The two extra pixels on each side are for ink that starts left of the pen or runs past the
    // last advance.
    touched(d, {x - 2, y, x + font.width(s) + 2, y + font.height()});
}

Surface& Gdi::pixels() {
    if (screen_.kept_) {
        // Everything asked of the host is in what it gives back; all of it
        // is presented again, from the platform's own memory now.
        screen_.kept_->take_back(*screen_.surface_);
        screen_.kept_ = nullptr;
        kept_dirty_ = {};
        screen_.surface_->mark_dirty(screen_.surface_->bounds());
    }
    if (picture_due_) next_picture();
    return *screen_.surface_;
}

std::size_t Gdi::live_objects() const {
    std::size_t n = 0;
    // Stock objects stay in objects_ for good, as delete_object() reports success without erasing
    // them, so the flag leaves them out.
    for (const auto& [h, o] : objects_) n += !o->stock;
    return n;
}

}  // namespace platform::gdi
