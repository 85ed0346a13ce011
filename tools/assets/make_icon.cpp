// make_icon FILE.ico: the saver's icon, one 32 x 32 image of 16 colours
// (744 bytes: header, colour table, colour pixels, mask), the emblem on a
// transparent ground.
#include "../common/bytes.h"
#include "emblem.h"

#include <cmath>

namespace {

constexpr int kSize = 32;

// The platform's 16 colours.
constexpr int kPalette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr int kBlack = 0, kCyan = 14, kWhite = 15;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon FILE.ico\n");
        return 2;
    }
    std::vector<assets::Ink> inks = assets::draw_emblem(kSize, true);
    // Outside the ring the desktop shows through.
    auto transparent = [](int x, int y) { return std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) > 15.5; };

    tools::Bytes image;
    image.u32(40);
    image.u32(kSize);
    image.u32(kSize * 2);  // the colour image and the mask together
    image.u16(1);
    image.u16(4);
    image.u32(0);
    image.u32(kSize * kSize / 2 + kSize * kSize / 8);  // 512 + 128
    image.u32(0);
    image.u32(0);
    image.u32(0);
    image.u32(0);
    for (const auto& c : kPalette) {
        image.u8(static_cast<unsigned>(c[2]));
        image.u8(static_cast<unsigned>(c[1]));
        image.u8(static_cast<unsigned>(c[0]));
        image.u8(0);
    }
    for (int y = kSize - 1; y >= 0; --y)  // colour pixels, from the bottom up
        for (int x = 0; x < kSize; x += 2) {
            auto index = [&](int px) {
                if (transparent(px, y)) return kBlack;
                assets::Ink ink = inks[static_cast<std::size_t>(y) * kSize + px];
                return ink == assets::Ink::White ? kWhite : ink == assets::Ink::Cyan ? kCyan : kBlack;
            };
            image.u8(static_cast<unsigned>((index(x) << 4) | index(x + 1)));
        }
    for (int y = kSize - 1; y >= 0; --y)  // the mask: 1 where transparent
        for (int x = 0; x < kSize; x += 8) {
            unsigned bits = 0;
            for (int b = 0; b < 8; ++b) bits |= (transparent(x + b, y) ? 1u : 0u) << (7 - b);
            image.u8(bits);
        }

    tools::Bytes file;
    file.u16(0);  // reserved
    file.u16(1);  // an icon
    file.u16(1);  // one image
    file.u8(kSize);
    file.u8(kSize);
    file.u8(16);  // colours
    file.u8(0);
    file.u16(1);  // planes
    file.u16(4);  // bits a pixel
    file.u32(static_cast<std::uint32_t>(image.size()));
    file.u32(6 + 16);
    file.append(image);
    return tools::write(file, argv[1]);
}
