// GDI's objects: a bitmap is in one memory DC at a time and cannot be
// deleted while it is; what a memory DC draws goes into the bitmap it holds.
#include "support/platform_test.h"

#include <cstring>
#include <vector>

using namespace testsupport;

namespace {

class GdiObjects : public PlatformTest {
protected:
    void SetUp() override { Start(); }

    // A bitmap of 2 x 2 pixels of one colour, as a module's resource holds it.
    HBITMAP bitmap_of(BYTE r, BYTE g, BYTE b) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        std::vector<BYTE> dib(sizeof h + 2 * 8);  // rows of 6 bytes padded to 8
        std::memcpy(dib.data(), &h, sizeof h);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                BYTE* p = dib.data() + sizeof h + y * 8 + x * 3;
                p[0] = b, p[1] = g, p[2] = r;
            }
        return session->gdi.make_bitmap(dib);
    }
    platform::Pixel pixel(int x, int y) { return session->gdi.screen().at(x, y); }
    // What the bitmap in the memory DC shows, copied to the screen's corner.
    platform::Pixel shown(HDC memory, int x, int y) {
        HDC screen = GetDC(NULL);
        BitBlt(screen, 0, 0, 2, 2, memory, 0, 0, SRCCOPY);
        ReleaseDC(NULL, screen);
        return pixel(x, y);
    }
};

TEST_F(GdiObjects, ABitmapIsInOneMemoryDcAtATimeAndStaysWhileItIs) {
    HBITMAP red = bitmap_of(255, 0, 0);
    ASSERT_TRUE(red);
    HDC a = CreateCompatibleDC(NULL), b = CreateCompatibleDC(NULL);
    HGDIOBJ stock = SelectObject(a, red);
    EXPECT_TRUE(stock);
    EXPECT_FALSE(SelectObject(b, red));  // a holds it
    EXPECT_FALSE(SelectObject(b, GetStockObject(WHITE_BRUSH)));  // not a bitmap
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_EQ(shown(a, 1, 1), platform::rgb(255, 0, 0));

    // Drawn into through the DC, the bitmap keeps what was drawn.
    RECT corner{0, 0, 1, 1};
    FillRect(a, &corner, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(shown(a, 0, 0), platform::rgb(255, 255, 255));
    EXPECT_EQ(shown(a, 1, 1), platform::rgb(255, 0, 0));

    // Selected out, it goes to the other DC, and with that DC gone it can go.
    EXPECT_EQ(SelectObject(a, stock), HGDIOBJ(red));
    EXPECT_TRUE(SelectObject(b, red));
    EXPECT_EQ(shown(b, 0, 0), platform::rgb(255, 255, 255));
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteObject(red));
    BITMAP bm;
    EXPECT_EQ(GetObject(red, sizeof bm, &bm), 0);
    EXPECT_FALSE(SelectObject(a, red));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_EQ(session->gdi.live_dcs(), 0u);
}

}  // namespace
