// The glyphs of the platform's fonts at the sizes its windows ask for, drawn
// once through FreeType from the host's font files (tools/assets/
// make_glyphs), kept as text (platform/data/glyphs.txt) and made into this
// table at build time (tools/assets/glyph_table): the web build, which has
// neither FreeType nor font files, draws the same pixels from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gdi::table {

struct TableGlyph {
    std::int8_t advance, left, top;
    std::uint8_t width, height;
    std::uint32_t ink;  // where its width x height cover values begin in the font's ink
};

struct TableFont {
    int points;
    bool bold;
    int height, ascent, average_width;
    const std::uint8_t* ink;
    TableGlyph glyphs[256];  // by ANSI character
};

// The sizes made: what the dialogs, menus, captions, message boxes and the
// help viewer ask for.
inline constexpr int kPoints[] = {8, 9, 10};

extern const TableFont kFonts[];
extern const std::size_t kFontCount;

}  // namespace platform::gdi::table
