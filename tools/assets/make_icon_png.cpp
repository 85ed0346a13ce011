// make_icon_png SIZE FILE.png: the emblem as the desktop's icon of the
// settings, SIZE x SIZE pixels (RGBA), transparent outside the ring; made at
// build time, with nothing committed.
#include "emblem.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    // Text that is not a number gives 0, so it ends in the same usage message as a wrong count of
    // arguments.
    int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 512) {
        std::fprintf(stderr, "usage: make_icon_png SIZE FILE.png (SIZE from 16 to 512)\n");
        return 2;
    }
    // Below 48 pixels the simplified emblem is drawn.
    std::vector<assets::Ink> inks = assets::draw_emblem(size, size < 48);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
    // For size 32 this is 15.5, half a pixel more than the radius the emblem is drawn with.
    double radius = size / 2.0 - 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            assets::Ink ink = inks[static_cast<std::size_t>(y) * size + x];
            int r = 0, g = 0, b = 0;
            if (ink == assets::Ink::White) r = g = b = 255;
            if (ink == assets::Ink::Cyan) g = b = 255;
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
            // The distance is taken from the pixel's centre. At size 16 a corner lies about 10.6
            // from the middle, beyond 7.5, and is transparent.
            p[3] = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > radius ? 0 : 255;
        }
    // libpng needs the structure zeroed before the version is set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // The second 0 is the row stride and means rows packed without gaps, as the buffer above has
    // them.
    if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon_png: cannot write %s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}
