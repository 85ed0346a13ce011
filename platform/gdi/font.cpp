// What every font does whatever made its glyphs: measuring and drawing
// text.  The glyphs come from FreeType (font_freetype.cpp) or, in the web
// build, from the table made of the same FreeType glyphs (font_table.h).
#include "gdi/font.h"

#include "gdi/gdi.h"

namespace platform::gdi {

int Font::width(std::string_view text) const {
    int w = 0;
    for (char c : text) w += glyph(static_cast<BYTE>(c)).advance;
    return w;
}

void Font::draw(Gdi& gdi, DeviceContext& dc, int x, int y, std::string_view text, Pixel colour) const {
    int pen = x;
    for (char ch : text) {
        const Glyph& g = glyph(static_cast<BYTE>(ch));
        int gx = pen + g.left, gy = y + ascent_ - g.top;
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (BYTE a = g.ink[static_cast<std::size_t>(row) * g.width + col]) gdi.blend(dc, gx + col, gy + row, colour, a);
        pen += g.advance;
    }
}

}  // namespace platform::gdi
