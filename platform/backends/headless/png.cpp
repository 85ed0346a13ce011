/*
 * Encodes the surface through libpng, one row at a time, each pixel packed into three bytes. The
 * file closes itself on every return, while the libpng structures are destroyed by hand on each
 * path that created them.
 */
#include "backends/headless/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace platform::headless {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_png(const Surface& screen, const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot write the snapshot " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // This serves both failures: libpng does nothing when the write structure is itself null.
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory writing " + path;
        return false;
    }
    // Allocated before setjmp, because libpng reports errors by jumping back there, past any
    // destructor of an object made later.
    std::vector<png_byte> row(static_cast<std::size_t>(screen.width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write the snapshot " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width()), static_cast<png_uint_32>(screen.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screen.height(); ++y) {
        const Pixel* src = screen.row(y);
        for (int x = 0; x < screen.width(); ++x) {
            // The cast keeps the low eight bits, so 0x112233 is stored as 11, 22, 33.
            row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last bytes may still sit in the stdio buffer, and the closer ignores what fclose
    // returns, so a full disk must be noticed here.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write the snapshot " + path;
        return false;
    }
    return true;
}

}  // namespace platform::headless
