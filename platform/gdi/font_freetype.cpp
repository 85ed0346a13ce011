// The glyphs of a font file, through FreeType, made when first drawn.
#include "gdi/font.h"

#include "base/fd.h"
#include "base/say.h"
#include "gdi/gdi.h"
#include "kernel/ansi.h"

#include <fcntl.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace platform::gdi {

struct Fonts::Library {
    FT_Library ft = nullptr;
    ~Library() {
        if (ft) FT_Done_FreeType(ft);
    }
};

struct Font::Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

struct Font::FaceSize {
    FT_Size size = nullptr;
    // Freed with its face, which outlives it.
    ~FaceSize() {
        if (size) FT_Done_Size(size);
    }
};

namespace {

// The screen's resolution: 96 pixels to the inch.
constexpr int kDpi = 96;

// A font file is a regular file of a font's size: a FIFO or a device in its
// place is not opened (FreeType would wait on it), a huge one not read.
constexpr std::uintmax_t kMaxFontFile = 32 << 20;

// Sans-serif faces with the metrics of the platform's own (Arial's, as
// Liberation Sans has them), DejaVu Sans where those are missing: the files
// there are, in the order they are tried.
std::vector<std::string> font_files(bool bold, const std::filesystem::path& first_dir) {
    const char* names[] = {bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf",
                           bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"};
    std::vector<std::filesystem::path> dirs;
    if (!first_dir.empty()) dirs.push_back(first_dir);
    for (const char* d : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
                          "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF"})
        dirs.emplace_back(d);
    std::vector<std::string> files;
    for (const char* name : names)
        for (const auto& d : dirs) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(d / name, ec) && std::filesystem::file_size(d / name, ec) <= kMaxFontFile &&
                !ec)
                files.push_back((d / name).string());
        }
    return files;
}

}  // namespace

Font::~Font() = default;

const Font::Glyph& Font::glyph(BYTE c) const {
    std::unique_ptr<Glyph>& slot = glyphs_[c];
    if (slot) return *slot;
    slot = std::make_unique<Glyph>();
    FT_Face f = face_->face;
    FT_Activate_Size(size_->size);
    char32_t cp = ansi::to_unicode(c);
    if (!cp || FT_Load_Char(f, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return *slot;
    FT_GlyphSlot g = f->glyph;
    slot->advance = static_cast<int>(g->advance.x >> 6);
    slot->left = g->bitmap_left;
    slot->top = g->bitmap_top;
    slot->width = static_cast<int>(g->bitmap.width);
    slot->height = static_cast<int>(g->bitmap.rows);
    slot->ink.resize(static_cast<std::size_t>(slot->width) * slot->height);
    for (int y = 0; y < slot->height; ++y)
        for (int x = 0; x < slot->width; ++x) {
            const unsigned char* row = g->bitmap.buffer + y * g->bitmap.pitch;
            slot->ink[static_cast<std::size_t>(y) * slot->width + x] = row[x];
        }
    return *slot;
}

Fonts::Fonts() : library_(std::make_unique<Library>()) {}

std::shared_ptr<Font::Face> Fonts::face_of(const std::string& file) {
    for (const auto& [path, face] : faces_)
        if (path == file) return face;
    for (const std::string& bad : unusable_)
        if (bad == file) return nullptr;
    auto face = std::make_shared<Font::Face>();
    bool usable = FT_New_Face(library_->ft, file.c_str(), 0, &face->face) == 0;
    // A face that opens may still draw nothing: a letter is drawn to see.
    if (usable) {
        usable = FT_Set_Char_Size(face->face, 0, 12 * 64, kDpi, kDpi) == 0 &&
                 FT_Load_Char(face->face, 'A', FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
        const FT_Bitmap& b = face->face->glyph->bitmap;
        bool inked = false;
        for (unsigned y = 0; usable && !inked && y < b.rows; ++y)
            for (unsigned x = 0; !inked && x < b.width; ++x) inked = b.buffer[y * b.pitch + x] != 0;
        usable = usable && inked;
    }
    if (!usable) {
        // A file that cannot be opened at all says why; no descriptor left
        // is the run's want, not the file's fault, and is tried again.
        Fd probe(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!probe.valid()) {
            int error = errno;
            error_ = "the font " + file + " cannot be opened: " + in_words(error);
            if (error != EMFILE && error != ENFILE) unusable_.push_back(file);
            return nullptr;
        }
        error_ = "the font " + file + " cannot be read or draws nothing";
        unusable_.push_back(file);
        return nullptr;
    }
    faces_.emplace_back(file, face);
    return face;
}
Fonts::~Fonts() = default;

const Font* Fonts::get(const std::string& face, int points, bool bold) {
    std::string key = face + "/" + std::to_string(points) + (bold ? "b" : "");
    for (const Entry& e : fonts_)
        if (e.key == key) return e.font.get();
    if (!library_->ft && FT_Init_FreeType(&library_->ft) != 0) {
        error_ = "the font library cannot start";
        return nullptr;
    }
    std::vector<std::string> files = font_files(bold, first_dir_);
    if (files.empty()) {
        error_ = "no font: neither Liberation Sans nor DejaVu Sans was found (install fonts-liberation2, or set "
                 "ZEMBRAST_FONT_DIR)";
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font);
    // The first of the files that can be used; one that cannot (broken,
    // cut short, drawing nothing) gives way to the next.
    std::string file;
    for (const std::string& candidate : files) {
        font->face_ = face_of(candidate);
        if (font->face_) {
            file = candidate;
            break;
        }
    }
    if (!font->face_) return nullptr;
    FT_Face f = font->face_->face;
    font->size_ = std::make_unique<Font::FaceSize>();
    if (FT_New_Size(f, &font->size_->size) != 0 || FT_Activate_Size(font->size_->size) != 0) {
        error_ = "the font " + file + " has no size " + std::to_string(points);
        return nullptr;
    }
    FT_Set_Char_Size(f, 0, points * 64, kDpi, kDpi);
    font->ascent_ = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
    font->height_ = static_cast<int>((f->size->metrics.height + 63) >> 6);
    int letters = 0;
    for (char c = 'A'; c <= 'Z'; ++c) letters += font->glyph(static_cast<BYTE>(c)).advance;
    for (char c = 'a'; c <= 'z'; ++c) letters += font->glyph(static_cast<BYTE>(c)).advance;
    font->average_width_ = (letters + 26) / 52;
    fonts_.push_back({key, std::move(font)});
    return fonts_.back().font.get();
}

}  // namespace platform::gdi
