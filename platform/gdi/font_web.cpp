// The fonts of the web build: every glyph from the table made of the same
// FreeType glyphs the native build draws, so that both show the same pixels.
#include "gdi/font.h"
#include "gdi/font_table.h"

namespace platform::gdi {

// Empty, but the unique_ptr members of Font and Fonts need complete types where the destructors
// below are defined.
struct Fonts::Library {};
struct Font::Face {};
struct Font::FaceSize {};

Font::~Font() = default;

// Dereferences without a check, since get() fills all 256 slots before it hands a font out.
const Font::Glyph& Font::glyph(BYTE c) const { return *glyphs_[c]; }

Fonts::Fonts() = default;
Fonts::~Fonts() = default;

const Font* Fonts::get(const std::string& face, int points, bool bold) {
    std::string key = face + "/" + std::to_string(points) + (bold ? "b" : "");
    for (const Entry& e : fonts_)
        if (e.key == key) return e.font.get();
    const table::TableFont* found = nullptr;
    // The face takes no part in the search, only in the key: two faces of one size and weight
    // become two Font objects with equal glyphs.
    for (std::size_t i = 0; i < table::kFontCount; ++i)
        if (table::kFonts[i].points == points && table::kFonts[i].bold == bold) found = &table::kFonts[i];
    if (!found) {
        error_ = "no font of " + std::to_string(points) + " points" + (bold ? " bold" : "") + " in this build";
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font);
    font->height_ = found->height;
    font->ascent_ = found->ascent;
    font->average_width_ = found->average_width;
    for (int c = 0; c < 256; ++c) {
        const table::TableGlyph& t = found->glyphs[c];
        auto g = std::make_unique<Font::Glyph>();
        g->advance = t.advance;
        g->left = t.left;
        g->top = t.top;
        g->width = t.width;
        g->height = t.height;
        // A 5 x 7 glyph whose ink starts at 100 takes bytes 100 to 134.
        g->ink.assign(found->ink + t.ink, found->ink + t.ink + static_cast<std::size_t>(t.width) * t.height);
        font->glyphs_[c] = std::move(g);
    }
    // The Font lives on the heap, so pointers handed out stay good when the vector grows.
    fonts_.push_back({key, std::move(font)});
    return fonts_.back().font.get();
}

}  // namespace platform::gdi
