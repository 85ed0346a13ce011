/*
 * Hands out icon handles and paints icons pixel by pixel. The stock icons are made by init, which
 * must run before stock can find them; a module's icon is added when it is first loaded. LoadIcon
 * chooses between the two by whether an instance is given. Drawing then either computes a stock
 * shape or decodes the image in the module's resources. The Icon objects are owned here, and the
 * session's handle table is given plain pointers to them.
 */
#include "user/icon.h"

#include "kernel/resource.h"
#include "session.h"
#include "trace/trace.h"

#include <cmath>
#include <cstdint>

namespace platform::user {

void Icons::init() {
    for (WORD id : {32512, 32513, 32514, 32515, 32516}) {
        // Each Icon has its own allocation, so the pointer given to the handle table stays good
        // when the vector grows.
        icons_.push_back(std::make_unique<Icon>(Icon{id, nullptr, HINSTANCE()}));
        stock_.push_back(HICON(session().handles.allocate(HandleKind::Icon, icons_.back().get())));
    }
}

HICON Icons::stock(WORD id) const {
    for (HICON h : stock_)
        if (get(h)->stock_id == id) return h;
    return nullptr;
}

HICON Icons::load(HINSTANCE instance, const ResourceEntry& group) {
    // One handle for each group: loading it again gives the same icon.
    for (const auto& [entry, handle] : loaded_)
        if (entry == &group) return handle;
    // The icon keeps the address of the resource entry, not a copy, so the entry must stay in
    // place while the icon is in use.
    icons_.push_back(std::make_unique<Icon>(Icon{0, &group, instance}));
    HICON h = HICON(session().handles.allocate(HandleKind::Icon, icons_.back().get()));
    loaded_.emplace_back(&group, h);
    return h;
}

namespace {

constexpr int kSize = 32;

// The stock icons, drawn: a red disc with a white cross (hand), a yellow
// disc with a black exclamation mark, a blue disc with a white "i"
// (asterisk), a green disc with a white "?" (question), and a little window
// (application).
void draw_stock(gdi::Gdi& gdi, gdi::DeviceContext& dc, int ox, int oy, WORD id) {
    auto px = [&](int x, int y, Pixel c) { gdi.plot(dc, ox + x, oy + y, c); };
    const Pixel black = rgb(0, 0, 0), white = rgb(255, 255, 255);
    if (id == 32512) {
        for (int y = 4; y < 28; ++y)
            for (int x = 3; x < 29; ++x) {
                // The window covers x 3 to 28 and y 4 to 27; inside its black edge, rows 5 to 8
                // form the dark blue title bar.
                bool edge = x == 3 || x == 28 || y == 4 || y == 27;
                px(x, y, edge ? black : y < 9 ? rgb(0, 0, 128) : white);
            }
        gdi.touched(dc, Rect::from_size(ox, oy, kSize, kSize));
        return;
    }
    Pixel disc = id == 32513 ? rgb(255, 0, 0) : id == 32515 ? rgb(255, 255, 0) : id == 32516 ? rgb(0, 0, 255) : rgb(0, 128, 0);
    Pixel mark = id == 32515 ? black : white;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Measured from the pixel's centre, so that the disc is symmetrical: column 0 gives
            // -15.5 and column 31 gives 15.5.
            double dx = x + 0.5 - 16, dy = y + 0.5 - 16, r2 = dx * dx + dy * dy;
            if (r2 > 15.0 * 15.0) continue;
            // The ring between radius 14 and radius 15 is the black outline.
            Pixel c = r2 > 14.0 * 14.0 ? black : disc;
            bool on = false;
            switch (id) {
                case 32513:  // a cross
                    // Two diagonal bands, cut off by a square reaching 8 from the centre.
                    on = (std::abs(dx - dy) < 2.5 || std::abs(dx + dy) < 2.5) && std::abs(dx) < 8 && std::abs(dy) < 8;
                    break;
                case 32515:  // !
                    on = std::abs(dx) < 2 && ((dy > -10 && dy < 4) || (dy > 6 && dy < 10));
                    break;
                case 32516:  // i
                    on = std::abs(dx) < 2 && ((dy > -2 && dy < 10) || (dy > -9 && dy < -5));
                    break;
                default:  // ?
                    // The hook is a ring of radius 5 centred 4 above the middle, without its lower
                    // left quarter; a stem and a dot follow below it.
                    on = (std::abs(std::hypot(dx, dy + 4) - 5) < 1.8 && !(dy > -4 && dx < 0)) ||
                         (std::abs(dx) < 1.8 && dy > 0 && dy < 5) || (std::abs(dx) < 1.8 && dy > 7 && dy < 10);
            }
            px(x, y, on ? mark : c);
        }
    gdi.touched(dc, Rect::from_size(ox, oy, kSize, kSize));
}

unsigned le16(const BYTE* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const BYTE* p) { return le16(p) | (static_cast<std::uint32_t>(le16(p + 2)) << 16); }

// A module's icon: the first image of its group, a 4-bit DIB whose mask
// says where the ground shows through.
void draw_image(gdi::Gdi& gdi, gdi::DeviceContext& dc, int ox, int oy, const Icon& icon) {
    const auto& g = icon.group->data;
    // A group is a 6-byte header, with the image count at offset 4, and then 14-byte entries; at
    // least one entry must be there.
    if (g.size() < 6 + 14 || le16(g.data() + 4) == 0) return;
    // The last two bytes of the first entry hold the number of its RT_ICON resource.
    WORD number = static_cast<WORD>(le16(g.data() + 6 + 12));
    const ResourceEntry* image = kernel::find_resource(icon.instance, RT_ICON, MAKEINTRESOURCE(number));
    if (!image || image->data.size() < 40) return;
    const BYTE* d = image->data.data();
    // The height in the header counts the colour rows and the mask rows together, so 64 means an
    // icon 32 high.
    int w = static_cast<int>(le32(d + 4)), h = static_cast<int>(le32(d + 8)) / 2, bpp = le16(d + 14);
    if (bpp != 4 || w <= 0 || h <= 0 || w > 64 || h > 64) return;
    // Rows are padded to 4 bytes: at a width of 32 a colour row takes 16 bytes and a mask row 4.
    std::size_t stride = ((static_cast<std::size_t>(w) * 4 + 31) / 32) * 4, mask_stride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    // The 40-byte header is followed by 16 palette entries, the pixels and the mask; a 32 x 32
    // icon has them at 40, 104 and 616 and ends at 744.
    std::size_t colours = 40, pixels = colours + 16 * 4, mask = pixels + stride * h;
    if (mask + mask_stride * h > image->data.size()) return;
    for (int y = 0; y < h; ++y) {
        int row = h - 1 - y;  // stored from the bottom up
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of a mask byte; a set bit leaves the ground as
            // it is.
            if ((d[mask + mask_stride * row + x / 8] >> (7 - x % 8)) & 1) continue;
            // Two pixels share a byte, the left one in the high half.
            int index = (d[pixels + stride * row + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            // Palette entries are stored blue, green, red.
            const BYTE* q = d + colours + index * 4;
            gdi.plot(dc, ox + x, oy + y, rgb(q[2], q[1], q[0]));
        }
    }
    gdi.touched(dc, Rect::from_size(ox, oy, w, h));
}

}  // namespace

void Icons::draw(gdi::Gdi& gdi, gdi::DeviceContext& dc, int x, int y, HICON h) const {
    Icon* icon = get(h);
    if (!icon) return;
    if (icon->stock_id) draw_stock(gdi, dc, x, y, icon->stock_id);
    else if (icon->group) draw_image(gdi, dc, x, y, *icon);
}

Icon* Icons::get(HICON icon) const { return session().handles.get<Icon>(icon.value, HandleKind::Icon); }

}  // namespace platform::user

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon) {
    auto& icons = platform::session().icons;
    HICON icon;
    if (!hinst) {
        if (IS_INTRESOURCE(lpszIcon)) icon = icons.stock(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(lpszIcon)));
    } else if (const platform::ResourceEntry* e = platform::kernel::find_resource(hinst, RT_GROUP_ICON, lpszIcon)) {
        icon = icons.load(hinst, *e);
    }
    platform::trace::Call("LoadIcon").handle(hinst).text(lpszIcon).returns(icon);
    return icon;
}

BOOL WINAPI DrawIcon(HDC hdc, INT x, INT y, HICON hicon) {
    auto& s = platform::session();
    platform::gdi::DeviceContext* dc = s.gdi.dc(hdc);
    // Both handles are checked here because draw returns nothing; TRUE speaks for the handles, not
    // for pixels drawn.
    if (!dc || !s.icons.get(hicon)) return FALSE;
    s.icons.draw(s.gdi, *dc, x, y, hicon);
    return TRUE;
}
