// The screen an X server keeps for a saver (its window, drawn in by
// requests), on a real Xvfb: what it gives back is what the same fills and
// copies drawn in the platform's own memory make, at the scales and away
// from the window's corner, with fills of several colours between copies
// and a bitmap whose pixels change.
#include "backends/x11/connection.h"
#include "backends/x11/server_screen.h"
#include "gdi/surface.h"
#include "support/process.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testsupport;
using platform::Point;
using platform::Rect;
using platform::Surface;

namespace {

struct Bitmap {
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint64_t stamp = 1;

    platform::BitmapPixels bits() const { return {this, stamp, width, height, pixels.data()}; }
};

// What the server is asked, drawn by hand into `expected` too.
struct Steps {
    platform::x11::ServerScreen& kept;
    Surface& expected;

    void fill(const Rect& r, std::uint32_t colour) {
        kept.fill(r, colour);
        expected.fill(r, colour);
    }
    void copy(const Bitmap& b, const Rect& from, Point to) {
        kept.copy(b.bits(), from, to);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                expected.row(to.y + y)[to.x + x] =
                    b.pixels[static_cast<std::size_t>(from.top + y) * b.width + from.left + x];
    }
};

TEST(ServerScreen, GivesBackWhatItsFillsAndCopiesDrewAtEveryScale) {
    std::string why_not;
    auto x = XServer::xvfb(640, 480, why_not);
    if (!x) GTEST_SKIP() << why_not;
    std::string error;
    auto connection = platform::x11::Connection::open(x->display(), error);
    ASSERT_TRUE(connection) << error;
    xcb_connection_t* c = connection->c();
    xcb_window_t window = xcb_generate_id(c);
    std::uint32_t values[] = {connection->screen().white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->root(), 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, connection->screen().root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);

    Bitmap picture{8, 6, {}};
    for (int i = 0; i < 48; ++i) picture.pixels.push_back(platform::rgb(i * 5, 255 - i * 5, (i % 8) * 30));

    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const platform::Size size{96, 64};
        platform::x11::ServerScreen kept(*connection, window, size, scale, {7, 5});
        Surface expected(size.cx, size.cy);
        Steps s{kept, expected};
        s.fill({0, 0, 96, 20}, platform::rgb(128, 128, 128));  // the rest black, on a white window
        s.fill({10, 10, 50, 40}, platform::rgb(255, 0, 0));
        s.fill({5, 30, 20, 60}, platform::rgb(255, 0, 0));  // sent with the one before
        s.copy(picture, {2, 1, 8, 6}, {20, 15});             // over the fills
        s.fill({24, 17, 30, 19}, platform::rgb(0, 0, 255));  // over the copy
        s.fill({0, 0, 3, 3}, 0);
        // The bitmap's pixels change: its new ones are copied, not the old.
        picture.pixels[0] = platform::rgb(1, 2, 3);
        ++picture.stamp;
        s.copy(picture, {0, 0, 8, 6}, {80, 50});
        kept.forget(&picture);
        s.copy(picture, {0, 0, 4, 4}, {0, 60 - 4});

        Surface back(size.cx, size.cy);
        kept.take_back(back);
        EXPECT_TRUE(kept.given_back());
        int wrong = 0;
        for (int py = 0; py < size.cy; ++py)
            for (int px = 0; px < size.cx; ++px)
                if (back.at(px, py) != expected.at(px, py) && wrong++ < 3)
                    ADD_FAILURE() << "at " << px << "," << py << ": " << std::hex << back.at(px, py) << " where "
                                  << expected.at(px, py) << " was drawn";
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
