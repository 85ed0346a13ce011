// make_font_table FILE.cpp: the glyphs of the platform's fonts, drawn through
// its own FreeType code from the font files it finds here, written as the
// table the web build draws its text from (platform/gdi/font_table.cpp).
#include "gdi/font.h"
#include "gdi/font_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::gdi::Font;

// Appends one font to both streams: its ink bytes as an array of their own, its measures and glyph
// records as a table entry that refers to that array by number. On false the streams hold half a
// font, so the caller must give up.
bool write_font(std::ostringstream& out, std::ostringstream& inks, const Font& font, int index, int points, bool bold) {
    inks << "const std::uint8_t kInk" << index << "[] = {";
    std::size_t at = 0;
    std::ostringstream glyphs;
    // The counter is an int because a BYTE would wrap to 0 and never reach 256.
    for (int c = 0; c < 256; ++c) {
        const Font::Glyph& g = font.glyph(static_cast<BYTE>(c));
        // The limits are those of a signed byte for the advance and offsets, and of an unsigned
        // byte for the width and height.
        if (g.advance < -128 || g.advance > 127 || g.left < -128 || g.left > 127 || g.top < -128 || g.top > 127 ||
            g.width > 255 || g.height > 255)
            return false;
        // The last number is where the glyph's ink starts, so it is written before the ink moves
        // the offset on. If the first glyph has 40 ink bytes, the second starts at 40.
        glyphs << (c % 4 ? " " : "\n     ") << "{" << g.advance << ", " << g.left << ", " << g.top << ", " << g.width
               << ", " << g.height << ", " << at << "},";
        for (BYTE cover : g.ink) inks << (at++ % 24 ? "" : "\n    ") << static_cast<int>(cover) << ",";
    }
    inks << "\n    0};\n";  // a font whose glyphs have no ink still has an array
    out << "    {" << points << ", " << (bold ? "true" : "false") << ", " << font.height() << ", " << font.ascent() << ", "
        << font.average_width() << ", kInk" << index << ",\n     {" << glyphs.str() << "}},\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font_table FILE.cpp\n");
        return 2;
    }
    platform::gdi::Fonts fonts;
    // Kept apart because the ink arrays must be defined before the table that names them.
    std::ostringstream table, inks;
    // Numbers the arrays and, after the loops, is the count of fonts written.
    int index = 0;
    for (int points : platform::gdi::table::kPoints)
        for (bool bold : {false, true}) {
            const Font* font = fonts.get("System", points, bold);
            if (!font) {
                std::fprintf(stderr, "make_font_table: %s\n", fonts.error().c_str());
                return 1;
            }
            if (!write_font(table, inks, *font, index++, points, bold)) {
                std::fprintf(stderr, "make_font_table: a glyph of %d points is larger than the table holds\n", points);
                return 1;
            }
        }
    // Opened only once every font has succeeded, so an earlier failure leaves an existing file
    // untouched.
    std::ofstream out(argv[1], std::ios::binary);
    out << "// The glyphs of the platform's fonts, made by tools/assets/make_font_table\n"
           "// (\"cmake --build build --target font_table\") from the font files a build\n"
           "// with fonts-liberation2 finds, through the platform's FreeType code.\n"
           "// Not edited by hand.\n"
           "#include \"gdi/font_table.h\"\n\n"
           "namespace platform::gdi::table {\n\n"
           "namespace {\n\n"
        << inks.str() << "\n}  // namespace\n\nconst TableFont kFonts[] = {\n"
        << table.str() << "};\n\nconst std::size_t kFontCount = " << index << ";\n\n}  // namespace platform::gdi::table\n";
    // Closing flushes the buffer, so a late write error shows in the check below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_font_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
