// The resource script: the statements of the platform's .rc format that
// the module uses.
//
//   STRINGTABLE [load and memory options]
//   BEGIN
//       id, "text"
//   END
//   name BITMAP [options] "file.bmp"      a DIB (the file without its header)
//   name ICON [options] "file.ico"        an icon group and its images
//   name TYPE [options] "file"            a resource of a type of the module's own
//   name DIALOG ...                       a dialog template (dialog.cpp)
//
// Names and types are numbers or words; words are kept in capitals, as the
// platform matches them without regard to case.  Files are found beside the
// script.
#include "dialog.h"
#include "lexer.h"
#include "model.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace zrc {

namespace {

bool is_name(const Token& t, const char* name) { return t.kind == Token::Kind::Name && t.text == name; }
bool is_punct(const Token& t, const char* p) { return t.kind == Token::Kind::Punct && t.text == p; }

// A block may open with BEGIN or with a brace, and is_end takes either closing form, so the two
// styles can be mixed within one block.
bool is_begin(const Token& t) { return is_name(t, "BEGIN") || is_punct(t, "{"); }
bool is_end(const Token& t) { return is_name(t, "END") || is_punct(t, "}"); }

// A number, with an optional sign; names must have been defined.
std::int64_t number(Lexer& lex, const char* what) {
    Token t = lex.next();
    bool negative = false;
    if (is_punct(t, "-")) {
        negative = true;
        t = lex.next();
    }
    if (t.kind != Token::Kind::Number) {
        // A token that is still a name here has no numeric value, so it gets a message of its own
        // that quotes it.
        if (t.kind == Token::Kind::Name) lex.fail(t, std::string(what) + ": \"" + t.text + "\" is not defined");
        lex.fail(t, std::string("expected ") + what);
    }
    return negative ? -t.number : t.number;
}

std::uint16_t id16(Lexer& lex, const char* what) {
    // Copied before number() consumes anything, so a range error points at the start of the value,
    // including its sign.
    Token at = lex.peek();
    std::int64_t v = number(lex, what);
    if (v < 0 || v > 0xFFFF) lex.fail(at, std::string(what) + " out of range 0-65535");
    return static_cast<std::uint16_t>(v);
}

// Options have no effect on the output. Each token is peeked at before it is taken, so the first
// one that is not an option stays for the caller, and having no options at all is fine.
void skip_options(Lexer& lex) {
    static const char* kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
    for (;;) {
        bool found = false;
        for (const char* o : kOptions) found = found || is_name(lex.peek(), o);
        if (!found) return;
        lex.next();
    }
}

// The ids set belongs to the caller and spans the whole script, so an id repeated in a second
// STRINGTABLE is refused just like one repeated in the same table.
void string_table(Lexer& lex, Module& module, std::set<std::uint16_t>& ids) {
    skip_options(lex);
    Token begin = lex.next();
    if (!is_begin(begin)) lex.fail(begin, "expected BEGIN after STRINGTABLE");
    for (;;) {
        const Token& t = lex.peek();
        if (is_end(t)) {
            lex.next();
            return;
        }
        // Reported at the opening token, because the end of the script would not show which table
        // was left open.
        if (t.kind == Token::Kind::End) lex.fail(begin, "STRINGTABLE without END");
        // A copy, because id16 moves the lexer on and the duplicate error below still needs the
        // position of the id.
        Token at = t;
        std::uint16_t id = id16(lex, "a string id");
        // The comma between id and text is optional.
        if (is_punct(lex.peek(), ",")) lex.next();
        Token text = lex.next();
        if (text.kind != Token::Kind::String) lex.fail(text, "expected the string's text in double quotes");
        if (!ids.insert(id).second) lex.fail(at, "string " + std::to_string(id) + " is defined twice");
        module.strings.push_back({id, text.text});
    }
}

std::string upper(std::string s) {
    // The cast matters: toupper is undefined for negative values, which a plain char above 0x7F
    // can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The result is either a number with empty text or the number 0 with a word in capitals. Callers
// test text.empty() to tell them apart, and refusing 0 as a resource number keeps the two forms
// distinct.
Id id_of(Lexer& lex, const Token& t) {
    if (t.kind == Token::Kind::Number) {
        if (t.number < 1 || t.number > 0xFFFF) lex.fail(t, "a resource number goes from 1 to 65535");
        return {static_cast<std::uint16_t>(t.number), ""};
    }
    if (t.kind == Token::Kind::Name) return {0, upper(t.text)};
    lex.fail(t, "expected a resource name or number");
}

std::vector<std::uint8_t> read_binary(Lexer& lex, const Token& file_token, const std::string& rc_path) {
    std::size_t slash = rc_path.rfind('/');
    // The slash is kept with the directory: "res/a.rc" and "x.bmp" give "res/x.bmp", while a plain
    // "a.rc" gives just "x.bmp".
    std::string path = (slash == std::string::npos ? "" : rc_path.substr(0, slash + 1)) + file_token.text;
    std::error_code ec;
    // On some systems a directory opens as a stream without error, so it is turned away first. A
    // missing file passes this test and fails at the open below.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        lex.fail(file_token, "cannot read " + path + ": not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) lex.fail(file_token, "cannot read " + path);
    std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) lex.fail(file_token, "cannot read " + path);
    return data;
}

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. The caller must have checked that
// at + 4 lies within the data. The top byte is widened to unsigned before its shift so that it
// cannot run into the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// A .bmp file is a 14-byte file header and the DIB that the resource holds.
std::vector<std::uint8_t> bitmap_resource(Lexer& lex, const Token& at, std::vector<std::uint8_t> file) {
    // The size test comes first, so the reads after it stay in bounds. Offset 14 holds the DIB
    // header's own length, and headers shorter than 40 bytes are refused.
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M' || le32(file, 14) < 40)
        lex.fail(at, at.text + " is not a bitmap file");
    return std::vector<std::uint8_t>(file.begin() + 14, file.end());
}

// An .ico file: a directory of images; the group resource holds the same
// directory with resource numbers in place of file offsets.
void icon_resources(Lexer& lex, const Token& at, const Id& name, const std::vector<std::uint8_t>& file,
                    Module& module, std::uint16_t& next_icon) {
    if (file.size() < 6 || file[0] || file[1] || file[2] != 1 || file[3]) lex.fail(at, at.text + " is not an icon file");
    std::size_t count = file[4] | (file[5] << 8);
    // Each directory entry takes 16 bytes after the 6-byte header, so two images need at least 38
    // bytes. With this checked, the entry reads in the loop stay in bounds.
    if (count == 0 || file.size() < 6 + 16 * count) lex.fail(at, at.text + " is not an icon file");
    std::vector<std::uint8_t> group(file.begin(), file.begin() + 6);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t e = 6 + 16 * i;
        std::uint32_t size = le32(file, e + 8), offset = le32(file, e + 12);
        // Written as a subtraction because offset + size could wrap around. In a file of 1000
        // bytes, offset 900 with size 200 fails, as 200 is more than the 100 left.
        if (offset > file.size() || size > file.size() - offset) lex.fail(at, at.text + " is not an icon file");
        // The counter is the caller's, so numbering carries on from one .ico file to the next
        // instead of starting again at 1.
        std::uint16_t number = next_icon++;
        module.resources.push_back({Id::of(3), Id::of(number),
                                    std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + size)});
        // The first 12 bytes of an entry are the same in both forms. The 4-byte file offset after
        // them becomes a 2-byte number, so a group entry has 14 bytes and a group of two images
        // 34.
        group.insert(group.end(), file.begin() + e, file.begin() + e + 12);
        group.push_back(static_cast<std::uint8_t>(number));
        group.push_back(static_cast<std::uint8_t>(number >> 8));
    }
    // Only the group carries the name from the script; the images are reached through the numbers
    // stored in it.
    module.resources.push_back({Id::of(14), name, group});
}

}  // namespace

void read_rc(const std::string& path, Module& module) {
    Lexer lex(path);
    std::set<std::uint16_t> string_ids;
    std::set<std::pair<std::string, std::string>> names;  // (type, name), each once
    std::uint16_t next_icon = 1;
    while (!lex.at_end()) {
        Token t = lex.next();
        // Tested before id_of, since this statement has no name in front and the word would
        // otherwise be taken for one.
        if (is_name(t, "STRINGTABLE")) {
            string_table(lex, module, string_ids);
            continue;
        }
        // name TYPE [options] "file"
        Id name = id_of(lex, t);
        Token type_token = lex.next();
        if (type_token.kind == Token::Kind::End) lex.fail(t, "expected a resource type after the name");
        // Handled before the options and file name are read, because read_dialog takes the rest of
        // the statement from the lexer itself.
        if (is_name(type_token, "DIALOG")) {
            std::string key_name = name.text.empty() ? "#" + std::to_string(name.number) : name.text;
            if (!names.insert({"DIALOG", key_name}).second) lex.fail(t, "DIALOG " + key_name + " is defined twice");
            module.resources.push_back({Id::of(5), name, read_dialog(lex)});
            continue;
        }
        // Without this test these words would pass as types of the module's own and their files
        // would be stored unconverted.
        for (const char* unsupported : {"MENU", "ACCELERATORS", "CURSOR", "FONT", "RCDATA", "VERSIONINFO"})
            if (is_name(type_token, unsupported)) lex.fail(type_token, std::string(unsupported) + " resources are not supported");
        Id type = id_of(lex, type_token);
        skip_options(lex);
        Token file = lex.next();
        if (file.kind != Token::Kind::String) lex.fail(file, "expected the file name in double quotes");
        std::string key_type = type.text.empty() ? std::to_string(type.number) : type.text;
        std::string key_name = name.text.empty() ? "#" + std::to_string(name.number) : name.text;
        // The key pairs type with name, so a bitmap and an icon may share a name. A repeat is
        // refused before its file is opened.
        if (!names.insert({key_type, key_name}).second)
            lex.fail(t, key_type + " resource " + key_name + " is defined twice");
        std::vector<std::uint8_t> data = read_binary(lex, file, path);
        // id_of has put the word in capitals, so "bitmap" matches too.
        if (type.text == "BITMAP") {
            module.resources.push_back({Id::of(2), name, bitmap_resource(lex, file, std::move(data))});
        } else if (type.text == "ICON") {
            icon_resources(lex, file, name, data, module, next_icon);
        } else {
            module.resources.push_back({type, name, std::move(data)});
        }
    }
}

}  // namespace zrc
