// The three asset files, read back field by field, and the generators that
// made them, which must make them again byte for byte; the fonts' glyphs,
// kept as text, and the web build's table made of them.
#include "gdi/font.h"
#include "gdi/font_table.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>

using testsupport::read_file;

namespace {

const std::string kResources = SOURCE_DIR "/saver/resources/";

struct Reader {
    std::string d;
    unsigned u8(std::size_t at) const { return static_cast<unsigned char>(d.at(at)); }
    unsigned u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16); }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    std::string tag(std::size_t at) const { return d.substr(at, 4); }
};

TEST(Assets, ThePictureIsA116By116EightBitDibOfThreeColours) {
    Reader f{read_file(kResources + "krelvanor.bmp")};
    ASSERT_EQ(f.d.size(), 14u + 40 + 1024 + 116 * 116);
    EXPECT_EQ(f.d.substr(0, 2), "BM");
    EXPECT_EQ(f.u32(10), 14u + 40 + 1024);  // where the pixels begin
    const std::size_t h = 14;                // the resource: what follows the file header
    EXPECT_EQ(f.u32(h + 0), 40u);
    EXPECT_EQ(f.s32(h + 4), 116);
    EXPECT_EQ(f.s32(h + 8), 116);  // positive: bottom-up
    EXPECT_EQ(f.u16(h + 12), 1u);
    EXPECT_EQ(f.u16(h + 14), 8u);
    for (std::size_t field : {16, 20, 24, 28, 32, 36}) EXPECT_EQ(f.u32(h + field), 0u) << "field at " << field;

    const unsigned statics[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                     {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (unsigned i = 0; i < 256; ++i) {
        std::size_t e = h + 40 + i * 4;
        unsigned expected[3] = {0, 0, 0};
        if (i < 10 || i >= 246) {
            for (int c = 0; c < 3; ++c) expected[c] = statics[i < 10 ? i : i - 236][c];
        }
        EXPECT_EQ(f.u8(e + 2), expected[0]) << "entry " << i;  // red
        EXPECT_EQ(f.u8(e + 1), expected[1]) << "entry " << i;  // green
        EXPECT_EQ(f.u8(e + 0), expected[2]) << "entry " << i;  // blue
        EXPECT_EQ(f.u8(e + 3), 0u);
    }
    std::set<unsigned> used;
    const std::size_t pixels = h + 40 + 1024;
    for (int y = 0; y < 116; ++y)
        for (int x = 0; x < 116; ++x) {
            unsigned index = f.u8(pixels + static_cast<std::size_t>(y) * 116 + x);
            used.insert(index);
            if (x == 0 || y == 0 || x == 115 || y == 115) {
                EXPECT_EQ(index, 0u) << "the edge at " << x << "," << y;
            }
        }
    EXPECT_EQ(used, (std::set<unsigned>{0, 254, 255}));
}

TEST(Assets, TheSoundIsAWaveOfTheStatedSizes) {
    Reader f{read_file(kResources + "bounce.wav")};
    ASSERT_EQ(f.d.size(), 20138u + 8);
    EXPECT_EQ(f.tag(0), "RIFF");
    EXPECT_EQ(f.u32(4), 20138u);
    EXPECT_EQ(f.tag(8), "WAVE");
    EXPECT_EQ(f.tag(12), "fmt ");
    EXPECT_EQ(f.u32(16), 16u);
    EXPECT_EQ(f.u16(20), 1u);      // PCM
    EXPECT_EQ(f.u16(22), 1u);      // one channel
    EXPECT_EQ(f.u32(24), 22050u);  // samples a second
    EXPECT_EQ(f.u32(28), 22050u);  // bytes a second
    EXPECT_EQ(f.u16(32), 1u);      // block alignment
    EXPECT_EQ(f.u16(34), 8u);      // bits a sample
    EXPECT_EQ(f.tag(36), "data");
    EXPECT_EQ(f.u32(40), 18866u);
    // The samples make a sound, and it ends in silence.
    unsigned low = 255, high = 0;
    for (std::size_t i = 44; i < 44 + 18866; ++i) low = std::min(low, f.u8(i)), high = std::max(high, f.u8(i));
    EXPECT_GT(high - low, 150u);
    EXPECT_NEAR(static_cast<int>(f.u8(44 + 18865)), 128, 1);
    // The further chunks carry no sound and fill the file to its stated size.
    std::size_t at = 44 + 18866;
    std::vector<std::string> chunks;
    while (at < f.d.size()) {
        chunks.push_back(f.tag(at));
        EXPECT_NE(f.tag(at), "data");
        at += 8 + f.u32(at + 4) + (f.u32(at + 4) & 1);
    }
    EXPECT_EQ(at, f.d.size());
    EXPECT_FALSE(chunks.empty());
}

TEST(Assets, TheIconIsOne32By32ImageOf16Colours) {
    Reader f{read_file(kResources + "zembrast.ico")};
    EXPECT_EQ(f.u16(0), 0u);
    EXPECT_EQ(f.u16(2), 1u);  // an icon
    ASSERT_EQ(f.u16(4), 1u);  // one image
    EXPECT_EQ(f.u8(6), 32u);
    EXPECT_EQ(f.u8(7), 32u);
    EXPECT_EQ(f.u8(8), 16u);
    EXPECT_EQ(f.u16(10), 1u);
    EXPECT_EQ(f.u16(12), 4u);
    EXPECT_EQ(f.u32(14), 744u);
    const std::size_t image = f.u32(18);
    ASSERT_EQ(f.d.size(), image + 744);
    EXPECT_EQ(f.u32(image + 0), 40u);
    EXPECT_EQ(f.s32(image + 4), 32);
    EXPECT_EQ(f.s32(image + 8), 64);  // the colour image and the mask
    EXPECT_EQ(f.u16(image + 12), 1u);
    EXPECT_EQ(f.u16(image + 14), 4u);
    EXPECT_EQ(f.u32(image + 20), 640u);
    // 40 + 16 * 4 + 512 + 128 = 744
}

TEST(Assets, TheGeneratorsMakeTheCommittedFilesAgain) {
    testsupport::TempDir dir;
    const std::pair<const char*, const char*> makers[] = {
        {MAKE_PICTURE, "krelvanor.bmp"}, {MAKE_SOUND, "bounce.wav"}, {MAKE_ICON, "zembrast.ico"}};
    for (const auto& [tool, file] : makers) {
        auto r = testsupport::run_process({tool, (dir / file).string()}, {});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(dir / file) == read_file(kResources + file)) << file << " differs from what " << tool << " makes";
    }
}

// The web build draws its text from these glyphs: they must be the glyphs
// the native build draws with FreeType, or the two builds show different
// pixels.
TEST(Assets, TheKeptGlyphsAreTheGlyphsFreeTypeDrawsNow) {
    testsupport::TempDir dir;
    auto r = testsupport::run_process({MAKE_GLYPHS, (dir / "glyphs.txt").string()}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(dir / "glyphs.txt") == read_file(SOURCE_DIR "/platform/data/glyphs.txt"))
        << "platform/data/glyphs.txt differs from what make_glyphs makes: cmake --build build --target assets";
}

// The table as the web build compiles it from the kept glyphs, glyph by
// glyph against FreeType's.
TEST(Assets, TheWebBuildsTableDrawsEveryGlyphAsFreeTypeDoes) {
    namespace table = platform::gdi::table;
    platform::gdi::Fonts fonts;
    ASSERT_EQ(table::kFontCount, std::size(table::kPoints) * 2);
    for (std::size_t i = 0; i < table::kFontCount; ++i) {
        const table::TableFont& t = table::kFonts[i];
        const platform::gdi::Font* f = fonts.get("System", t.points, t.bold);
        ASSERT_TRUE(f) << fonts.error();
        std::string font = std::to_string(t.points) + (t.bold ? " points bold" : " points");
        EXPECT_EQ(t.height, f->height()) << font;
        EXPECT_EQ(t.ascent, f->ascent()) << font;
        EXPECT_EQ(t.average_width, f->average_width()) << font;
        int differ = 0;
        for (int c = 0; c < 256; ++c) {
            const table::TableGlyph& g = t.glyphs[c];
            const platform::gdi::Font::Glyph& want = f->glyph(static_cast<BYTE>(c));
            std::vector<BYTE> ink(t.ink + g.ink, t.ink + g.ink + std::size_t{g.width} * g.height);
            bool same = g.advance == want.advance && g.left == want.left && g.top == want.top &&
                        g.width == want.width && g.height == want.height && ink == want.ink;
            if (!same && differ++ < 3) ADD_FAILURE() << "character " << c << " of " << font << " differs";
        }
        EXPECT_EQ(differ, 0) << "glyphs of " << font << " differ from FreeType's";
    }
}

// Glyphs that cannot be taken are said with their line, and no table is
// written.
TEST(Assets, GlyphsThatCannotBeTakenAreSaidWithTheirLine) {
    struct Row {
        const char* text;
        const char* said;
    };
    const std::string font = "font 8 regular height 12 ascent 10 average 6\n";
    const Row rows[] = {
        {"", ":0: no font"},
        {"fount 8 regular height 12 ascent 10 average 6\n", ":1: \"font\" expected"},
        {"font 8 italic height 12 ascent 10 average 6\n", ":1: \"regular\" or \"bold\" expected"},
        {"# a comment\nfont 8 regular height 12 ascent 10\n", ":2: \"average\" expected"},
        {"font 8 regular height 12 ascent 10 average 6\nglyph 1 advance 0 left 0 top 0 size 0x0\n",
         ":2: the glyph of character 0 expected"},
        {"font 8 regular height 12 ascent 10 average 6\nglyph 0 advance 200 left 0 top 0 size 0x0\n",
         ":2: advance is no number from -128 to 127"},
        {"font 8 regular height 12 ascent 10 average 6\nglyph 0 advance 1 left 0 top 0 size 2x1\n0g00\n",
         ":3: a row of ink holds what is no lower-case hex digit"},
        {"font 8 regular height 12 ascent 10 average 6\nglyph 0 advance 1 left 0 top 0 size 2x2\n00ff\n00\n",
         ":4: a row of 2 pixels (two hex digits each) expected"},
        {"font 8 regular height 12 ascent 10 average 6\nglyph 0 advance 1 left 0 top 0 size 1x1\n",
         ": the file ends where a row of ink should be"},
    };
    for (const Row& row : rows) {
        testsupport::TempDir dir;
        testsupport::write_file(dir / "glyphs.txt", row.text);
        auto r = testsupport::run_process({GLYPH_TABLE, (dir / "glyphs.txt").string(), (dir / "table.cpp").string()}, {});
        EXPECT_EQ(r.status, 1) << row.text;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << row.text << " said: " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "table.cpp")) << row.text;
    }
    // One font of blank glyphs is a table.
    testsupport::TempDir dir;
    std::string whole = font;
    for (int c = 0; c < 256; ++c) whole += "glyph " + std::to_string(c) + " advance 0 left 0 top 0 size 0x0\n";
    testsupport::write_file(dir / "glyphs.txt", whole);
    auto r = testsupport::run_process({GLYPH_TABLE, (dir / "glyphs.txt").string(), (dir / "table.cpp").string()}, {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir / "table.cpp").find("kFontCount = 1;"), std::string::npos);
}

}  // namespace
