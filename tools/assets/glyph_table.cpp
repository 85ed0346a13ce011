// glyph_table GLYPHS.txt FILE.cpp: the glyphs of the platform's fonts, kept
// as text (platform/data/glyphs.txt, made by make_glyphs), written as the
// table the web build draws its text from (gdi/font_table.h).  Run at build
// time, by node in the web build.  A line it cannot take is said with its
// number, and nothing is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Bad {
    std::string what;
};

class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    // The next line that is not a comment or empty; false at the end.
    bool next(std::string& line) {
        while (std::getline(in_, line)) {
            ++number_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] != '#') return true;
        }
        return false;
    }
    std::string line_or_end(const char* wanted) {
        std::string line;
        if (!next(line)) throw Bad{std::string("the file ends where ") + wanted + " should be"};
        return line;
    }
    int number() const { return number_; }

private:
    std::istream& in_;
    int number_ = 0;
};

// A whole number of the line's next word, within [low, high].
long field(std::istringstream& words, const char* name, long low, long high) {
    std::string word;
    if (!(words >> word) || word != name) throw Bad{std::string("\"") + name + "\" expected"};
    long value = 0;
    if (!(words >> value) || value < low || value > high)
        throw Bad{std::string(name) + " is no number from " + std::to_string(low) + " to " + std::to_string(high)};
    return value;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Glyph {
    long advance, left, top, width, height;
    std::size_t ink;
};

struct FontData {
    long points;
    bool bold;
    long height, ascent, average;
    std::vector<Glyph> glyphs;
    std::vector<int> ink;
};

FontData read_font(Reader& r, const std::string& header) {
    FontData f;
    std::istringstream words(header);
    std::string word, weight;
    words >> word;
    if (word != "font") throw Bad{"\"font\" expected"};
    if (!(words >> f.points) || f.points < 1 || f.points > 72) throw Bad{"the points are no number from 1 to 72"};
    if (!(words >> weight) || (weight != "regular" && weight != "bold")) throw Bad{"\"regular\" or \"bold\" expected"};
    f.bold = weight == "bold";
    f.height = field(words, "height", 1, 255);
    f.ascent = field(words, "ascent", 0, 255);
    f.average = field(words, "average", 1, 255);
    if (words >> word) throw Bad{"\"" + word + "\" after the font's fields"};
    for (long c = 0; c < 256; ++c) {
        std::istringstream g(r.line_or_end("a glyph"));
        Glyph glyph{};
        if (field(g, "glyph", 0, 255) != c) throw Bad{"the glyph of character " + std::to_string(c) + " expected"};
        glyph.advance = field(g, "advance", -128, 127);
        glyph.left = field(g, "left", -128, 127);
        glyph.top = field(g, "top", -128, 127);
        char x = 0;
        if (!(g >> word) || word != "size" || !(g >> glyph.width >> x >> glyph.height) || x != 'x' || glyph.width < 0 ||
            glyph.width > 255 || glyph.height < 0 || glyph.height > 255)
            throw Bad{"size WxH of 0 to 255 pixels expected"};
        if (g >> word) throw Bad{"\"" + word + "\" after the glyph's fields"};
        glyph.ink = f.ink.size();
        for (long y = 0; y < glyph.height; ++y) {
            std::string row = r.line_or_end("a row of ink");
            if (row.size() != static_cast<std::size_t>(glyph.width) * 2)
                throw Bad{"a row of " + std::to_string(glyph.width) + " pixels (two hex digits each) expected"};
            for (std::size_t i = 0; i < row.size(); i += 2) {
                int high = hex(row[i]), low = hex(row[i + 1]);
                if (high < 0 || low < 0) throw Bad{"a row of ink holds what is no lower-case hex digit"};
                f.ink.push_back(high * 16 + low);
            }
        }
        f.glyphs.push_back(glyph);
    }
    return f;
}

void write_font(std::ostringstream& table, std::ostringstream& inks, const FontData& f, int index) {
    inks << "const std::uint8_t kInk" << index << "[] = {";
    for (std::size_t i = 0; i < f.ink.size(); ++i) inks << (i % 24 ? "" : "\n    ") << f.ink[i] << ",";
    inks << "\n    0};\n";  // a font whose glyphs have no ink still has an array
    table << "    {" << f.points << ", " << (f.bold ? "true" : "false") << ", " << f.height << ", " << f.ascent << ", "
          << f.average << ", kInk" << index << ",\n     {";
    for (std::size_t c = 0; c < f.glyphs.size(); ++c) {
        const Glyph& g = f.glyphs[c];
        table << (c % 4 ? " " : "\n     ") << "{" << g.advance << ", " << g.left << ", " << g.top << ", " << g.width
              << ", " << g.height << ", " << g.ink << "},";
    }
    table << "}},\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyph_table GLYPHS.txt FILE.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "glyph_table: cannot read %s\n", argv[1]);
        return 1;
    }
    Reader r(in);
    std::ostringstream table, inks;
    int count = 0;
    try {
        for (std::string line; r.next(line); ++count) write_font(table, inks, read_font(r, line), count);
        if (count == 0) throw Bad{"no font"};
    } catch (const Bad& bad) {
        std::fprintf(stderr, "glyph_table: %s:%d: %s\n", argv[1], r.number(), bad.what.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// The glyphs of the platform's fonts, made by tools/assets/glyph_table\n"
           "// from " << argv[1] << ".\n"
           "#include \"gdi/font_table.h\"\n\n"
           "namespace platform::gdi::table {\n\n"
           "namespace {\n\n"
        << inks.str() << "\n}  // namespace\n\nconst TableFont kFonts[] = {\n"
        << table.str() << "};\n\nconst std::size_t kFontCount = " << count << ";\n\n}  // namespace platform::gdi::table\n";
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "glyph_table: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
