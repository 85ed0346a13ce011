// make_glyphs FILE: the glyphs of the platform's fonts at the sizes its
// windows ask for, drawn through its own FreeType code from the font files
// it finds here, written as text (platform/data/glyphs.txt) for the table
// the web build draws its text from (tools/assets/glyph_table turns it into
// that table at build time).
#include "gdi/font.h"
#include "gdi/font_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::gdi::Font;

void write_font(std::ostringstream& out, const Font& font, int points, bool bold) {
    out << "font " << points << (bold ? " bold" : " regular") << " height " << font.height() << " ascent "
        << font.ascent() << " average " << font.average_width() << "\n";
    for (int c = 0; c < 256; ++c) {
        const Font::Glyph& g = font.glyph(static_cast<BYTE>(c));
        out << "glyph " << c << " advance " << g.advance << " left " << g.left << " top " << g.top << " size "
            << g.width << "x" << g.height << "\n";
        static const char kHex[] = "0123456789abcdef";
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                BYTE cover = g.ink[static_cast<std::size_t>(y) * g.width + x];
                out << kHex[cover >> 4] << kHex[cover & 15];
            }
            out << "\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_glyphs FILE\n");
        return 2;
    }
    platform::gdi::Fonts fonts;
    std::ostringstream text;
    text << "# The glyphs of the platform's fonts, made by tools/assets/make_glyphs\n"
            "# (\"cmake --build build --target assets\") from the font files a build\n"
            "# with fonts-liberation2 finds, through the platform's FreeType code.\n"
            "# Not edited by hand.\n"
            "#\n"
            "# font POINTS regular|bold height H ascent A average W, then its 256\n"
            "# glyphs by ANSI character, each a line\n"
            "#   glyph C advance A left L top T size WxH\n"
            "# (left and top from the pen on the baseline) and H lines of its ink,\n"
            "# W pixels of two hex digits, the ink's cover of the pixel (00-ff).\n";
    for (int points : platform::gdi::table::kPoints)
        for (bool bold : {false, true}) {
            const Font* font = fonts.get("System", points, bold);
            if (!font) {
                std::fprintf(stderr, "make_glyphs: %s\n", fonts.error().c_str());
                return 1;
            }
            write_font(text, *font, points, bold);
        }
    std::ofstream out(argv[1], std::ios::binary);
    out << text.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_glyphs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
