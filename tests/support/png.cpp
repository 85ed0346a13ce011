/*
 * Decodes a PNG through libpng's simplified API in two steps, header then pixels, and packs the
 * result into one integer a pixel; a failure in either step gives an empty image.
 */
#include "support/png.h"

#include <png.h>

namespace testsupport {

Image read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    // Bytes 12 34 56 (hex) become 0x00123456.
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = (static_cast<std::uint32_t>(rgb[i * 3]) << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    return out;
}

}  // namespace testsupport
