// make_picture FILE.bmp: the picture "KRELVANOR", a 116 x 116 DIB of 8 bits
// a pixel whose colour table holds the platform's twenty static colours at
// 0-9 and 246-255 and black between; the emblem uses black (0), white (255)
// and cyan (254).
#include "../common/bytes.h"
#include "emblem.h"

namespace {

constexpr int kSize = 116;

struct Colour {
    int r, g, b;
};

// The static colours of the platform's system palette.
constexpr Colour kLow[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                             {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
constexpr Colour kHigh[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                              {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture FILE.bmp\n");
        return 2;
    }
    std::vector<assets::Ink> inks = assets::draw_emblem(kSize);
    const unsigned kTable = 256 * 4, kPixels = kSize * kSize;

    tools::Bytes file;
    file.text("BM");  // the file header, which the resource compiler drops
    file.u32(14 + 40 + kTable + kPixels);
    file.u16(0);
    file.u16(0);
    file.u32(14 + 40 + kTable);

    file.u32(40);     // biSize
    file.u32(kSize);  // biWidth
    file.u32(kSize);  // biHeight: positive, rows from the bottom up
    file.u16(1);      // biPlanes
    file.u16(8);      // biBitCount
    file.u32(0);      // biCompression: none
    file.u32(0);      // biSizeImage
    file.u32(0);      // biXPelsPerMeter
    file.u32(0);      // biYPelsPerMeter
    file.u32(0);      // biClrUsed: all 256
    file.u32(0);      // biClrImportant
    for (int i = 0; i < 256; ++i) {
        Colour c = i < 10 ? kLow[i] : i >= 246 ? kHigh[i - 246] : Colour{0, 0, 0};
        file.u8(c.b);
        file.u8(c.g);
        file.u8(c.r);
        file.u8(0);
    }
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            assets::Ink ink = inks[static_cast<std::size_t>(y) * kSize + x];
            file.u8(ink == assets::Ink::White ? 255 : ink == assets::Ink::Cyan ? 254 : 0);
        }
    return tools::write(file, argv[1]);
}
