#include "backends/x11/server_screen.h"

#include "gdi/surface.h"

#include <algorithm>
#include <cstring>

namespace platform::x11 {

namespace {

constexpr std::size_t kBandBytes = 1 << 20;  // of the window read back a request

}  // namespace

ServerScreen::ServerScreen(Connection& connection, xcb_window_t window, Size size, int scale, Point origin)
    : connection_(connection), window_(window), size_(size), scale_(scale), origin_(origin) {
    xcb_connection_t* c = connection_.c();
    gc_ = xcb_generate_id(c);
    // No GraphicsExpose events: every copy is from a pixmap whole.
    std::uint32_t values[] = {foreground_, 0};
    xcb_create_gc(c, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    xcb_rectangle_t all = scaled({0, 0, size.cx, size.cy});
    xcb_poly_fill_rectangle(c, window_, gc_, 1, &all);
}

ServerScreen::~ServerScreen() {
    xcb_connection_t* c = connection_.c();
    for (const auto& [id, s] : bitmaps_) xcb_free_pixmap(c, s.pixmap);
    xcb_free_gc(c, gc_);
}

xcb_rectangle_t ServerScreen::scaled(const Rect& r) const {
    return {static_cast<std::int16_t>(origin_.x + r.left * scale_), static_cast<std::int16_t>(origin_.y + r.top * scale_),
            static_cast<std::uint16_t>(r.width() * scale_), static_cast<std::uint16_t>(r.height() * scale_)};
}

// Fills of one colour in a row go in one request, sent before anything
// else is drawn.
void ServerScreen::fill(const Rect& r, std::uint32_t colour) {
    if (colour != foreground_) {
        send_fills();
        foreground_ = colour;
        xcb_change_gc(connection_.c(), gc_, XCB_GC_FOREGROUND, &colour);
    }
    fills_.push_back(scaled(r));
}

void ServerScreen::send_fills() {
    if (fills_.empty()) return;
    xcb_poly_fill_rectangle(connection_.c(), window_, gc_, static_cast<std::uint32_t>(fills_.size()), fills_.data());
    fills_.clear();
}

void ServerScreen::copy(const BitmapPixels& bitmap, const Rect& from, Point to) {
    send_fills();
    const Sent& s = sent(bitmap);
    xcb_rectangle_t at = scaled(Rect::from_size(to.x, to.y, from.width(), from.height()));
    xcb_copy_area(connection_.c(), s.pixmap, window_, gc_, static_cast<std::int16_t>(from.left * scale_),
                  static_cast<std::int16_t>(from.top * scale_), at.x, at.y, at.width, at.height);
}

// The bitmap's pixmap, made or sent again when its pixels are not those
// the server has.
const ServerScreen::Sent& ServerScreen::sent(const BitmapPixels& bitmap) {
    auto [it, made] = bitmaps_.try_emplace(bitmap.id, Sent{0, 0});
    Sent& s = it->second;
    if (made) {
        s.pixmap = xcb_generate_id(connection_.c());
        xcb_create_pixmap(connection_.c(), connection_.format().depth, s.pixmap, connection_.root(),
                          static_cast<std::uint16_t>(bitmap.width * scale_),
                          static_cast<std::uint16_t>(bitmap.height * scale_));
    }
    if (made || s.stamp != bitmap.stamp) {
        put(s.pixmap, bitmap);
        s.stamp = bitmap.stamp;
    }
    return s;
}

// The bitmap at the scale, in as many rows a request as the server takes.
void ServerScreen::put(xcb_pixmap_t pixmap, const BitmapPixels& bitmap) {
    xcb_connection_t* c = connection_.c();
    int w = bitmap.width * scale_, h = bitmap.height * scale_;
    int rows = connection_.rows_a_request(static_cast<std::size_t>(w) * 4);
    std::vector<std::uint32_t> band;
    for (int y = 0; y < h; y += rows) {
        int n = std::min(rows, h - y);
        band.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const std::uint32_t* in = bitmap.pixels + static_cast<std::size_t>((y + k) / scale_) * bitmap.width;
            std::uint32_t* out = &band[static_cast<std::size_t>(k) * static_cast<std::size_t>(w)];
            if (scale_ == 1) std::copy_n(in, w, out);
            else
                for (int x = 0; x < w; ++x) out[x] = in[x / scale_];
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc_, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, connection_.format().depth,
                      static_cast<std::uint32_t>(band.size() * 4), reinterpret_cast<const std::uint8_t*>(band.data()));
    }
}

void ServerScreen::forget(const void* bitmap) {
    auto it = bitmaps_.find(bitmap);
    if (it == bitmaps_.end()) return;
    xcb_free_pixmap(connection_.c(), it->second.pixmap);
    bitmaps_.erase(it);
}

// Band by band, a pixel of each square of the scale.  The reply's rows are
// the server's, padded to 32 bits; the pixels above the depth's are no
// colour.  What the window shows is what was drawn: it is not covered (a
// lock's window is kept on top; a part another window covered for a while
// came back as an Expose, which makes the screen new).
void ServerScreen::take_back(Surface& into) {
    send_fills();
    xcb_connection_t* c = connection_.c();
    int w = size_.cx * scale_;
    int width = std::min(size_.cx, into.width()), height = std::min(size_.cy, into.height());
    std::size_t stride = static_cast<std::size_t>(w) * 4;
    int rows = std::max(1, static_cast<int>(kBandBytes / stride) / scale_);
    for (int y = 0; y < height; y += rows) {
        int n = std::min(rows, height - y);
        auto reply = own(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<std::int16_t>(origin_.x),
                          static_cast<std::int16_t>(origin_.y + y * scale_),
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(n * scale_), ~0u),
            nullptr));
        if (!reply && xcb_connection_has_error(c)) connection_.lost();
        // A band the server would not give stays black; the run goes on.
        if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) <
                          stride * static_cast<std::size_t>(n * scale_))
            continue;
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        for (int k = 0; k < n; ++k) {
            const std::uint8_t* in = data + static_cast<std::size_t>(k * scale_) * stride;
            Pixel* out = into.row(y + k);
            for (int x = 0; x < width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, in + static_cast<std::size_t>(x * scale_) * 4, 4);
                out[x] = p & 0xFFFFFF;
            }
        }
    }
    given_back_ = true;
}

}  // namespace platform::x11
