// Fonts: the platform's typefaces drawn through FreeType, crisp one-bit
// glyphs as the platform's own screen fonts are.  A font is named by its
// face ("MS Sans Serif", "Helv", "System") and point size; every face of the
// platform is served by the host's Liberation Sans (else DejaVu Sans) files,
// or, in the web build, by a table of their glyphs made at those sizes.
#pragma once

#include "base/geometry.h"
#include "gdi/surface.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gdi {

struct DeviceContext;
class Gdi;

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int height() const { return height_; }  // from one line's top to the next
    int ascent() const { return ascent_; }
    // The average width of the letters, as dialog units are measured.
    int average_width() const { return average_width_; }
    int width(std::string_view text) const;
    int advance(BYTE c) const { return glyph(c).advance; }
    // Draws the text with its top-left at (x, y) of the DC, clipped to it.
    void draw(Gdi& gdi, DeviceContext& dc, int x, int y, std::string_view text, Pixel colour) const;

    struct Glyph {
        int advance = 0;
        int left = 0, top = 0;  // from the pen position on the baseline
        int width = 0, height = 0;
        std::vector<BYTE> ink;  // width x height, the ink's cover of each pixel (0-255)
    };
    // The glyph of an ANSI character; an empty one where the font has none.
    const Glyph& glyph(BYTE c) const;

private:
    friend class Fonts;
    Font() = default;

    struct Face;
    struct FaceSize;
    std::shared_ptr<Face> face_;  // shared by every size of the file
    std::unique_ptr<FaceSize> size_;
    int height_ = 0, ascent_ = 0, average_width_ = 0;
    mutable std::array<std::unique_ptr<Glyph>, 256> glyphs_;
};

class Fonts {
public:
    Fonts();
    ~Fonts();
    // The font for a face and point size (bold or not); null with a reason
    // when the host has no font file to serve it.
    const Font* get(const std::string& face, int points, bool bold);
    const std::string& error() const { return error_; }
    // A folder looked in first (ZEMBRAST_FONT_DIR), before the system's.
    void look_first_in(std::filesystem::path dir) { first_dir_ = std::move(dir); }

private:
    struct Library;
    std::unique_ptr<Library> library_;
    struct Entry {
        std::string key;
        std::unique_ptr<Font> font;
    };
    std::vector<Entry> fonts_;
    // The font files opened, one face each: a new size of a face reads no
    // file, so it can be had whatever befalls the file or the process's
    // descriptors later.
    std::vector<std::pair<std::string, std::shared_ptr<Font::Face>>> faces_;
    std::vector<std::string> unusable_;  // files tried that cannot serve
    // The face of the file, opened once; none when it cannot be used.
    std::shared_ptr<Font::Face> face_of(const std::string& file);
    std::string error_;
    std::filesystem::path first_dir_;
};

}  // namespace platform::gdi
