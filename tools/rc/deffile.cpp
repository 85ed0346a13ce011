// The module definition file:
//
//   NAME modulename [WINDOWAPI | WINDOWCOMPAT | NOTWINDOWCOMPAT]
//   DESCRIPTION 'text'
//   EXETYPE WINDOWS [version]
//   PROTMODE
//   CODE / DATA  segment attributes
//   HEAPSIZE bytes
//   STACKSIZE bytes
//   EXPORTS
//       name [= internalname] [@ordinal] [RESIDENTNAME] [NODATA]
//
// An export's name is what the host sees, in capitals as the platform's
// Pascal calling convention has it; the code's procedure keeps its own case.
#include "model.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace zrc {

namespace {

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_identifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Base 0 lets the text choose its notation: 0x400 is 1024 and 010 is octal 8. The whole text must
// be used up, so "10k" is refused. An exception leaves the used count at 0, which equals the
// length of an empty text, hence the separate test for that.
std::uint16_t size16(const std::string& file, int line, const std::string& what, const std::string& text) {
    std::size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || v > 0xFFFF)
        throw Error(file, line, what + " takes a number from 0 to 65535");
    return static_cast<std::uint16_t>(v);
}

}  // namespace

// Reads the file line by line into the module and throws at the first error, with the module then
// partly filled. The first word chooses the statement. Only when it is no keyword, and an EXPORTS
// section is open, is the line taken as an export, so a keyword cannot be an export's name.
void read_def(const std::string& path, Module& module) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path, 0, "cannot read this file");
    std::string text;
    int line = 0;
    // Set by EXPORTS and cleared by every other statement, so an export line after, say, HEAPSIZE
    // is an unknown statement.
    bool in_exports = false;
    std::set<std::uint16_t> ordinals;
    std::set<std::string> names;
    while (std::getline(in, text)) {
        ++line;
        // The file is opened as binary, so the carriage return of a CR LF line end is still there.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::size_t semi = text.find(';');
        // A ';' inside the description's quotes is text.
        std::size_t quote = text.find('\'');
        if (semi != std::string::npos && (quote == std::string::npos || semi < quote)) text.erase(semi);
        std::istringstream words(text);
        std::string word;
        if (!(words >> word)) continue;

        if (word == "NAME") {
            in_exports = false;
            std::string name, kind;
            words >> name >> kind;
            if (!is_identifier(name)) throw Error(path, line, "NAME takes the module's name");
            // The application type is checked but not stored.
            if (!kind.empty() && kind != "WINDOWAPI" && kind != "WINDOWCOMPAT" && kind != "NOTWINDOWCOMPAT")
                throw Error(path, line, "unknown application type " + kind);
            module.name = upper(name);
        } else if (word == "DESCRIPTION") {
            in_exports = false;
            // The first and the last quote bound the text, so an apostrophe inside it is kept.
            // With a single quote on the line both searches find the same place, and the line is
            // refused.
            std::size_t a = text.find('\''), b = text.rfind('\'');
            if (a == std::string::npos || b == a) throw Error(path, line, "DESCRIPTION takes a text in single quotes");
            module.description = text.substr(a + 1, b - a - 1);
        } else if (word == "EXETYPE") {
            in_exports = false;
            std::string type, version;
            words >> type >> version;
            if (type != "WINDOWS") throw Error(path, line, "EXETYPE must be WINDOWS");
            if (!version.empty()) {
                std::size_t dot = version.find('.');
                std::string major_text = version.substr(0, dot);
                // Without a dot the minor part counts as 0, so "3" means 3.0. With a dot and
                // nothing after it the part is empty and fails the digit test.
                std::string minor_text = dot == std::string::npos ? "0" : version.substr(dot + 1);
                // At most two digits, so the stoi calls below can neither throw nor overflow.
                auto digits = [](const std::string& s) {
                    return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
                };
                // Skipping white space reaches the end of the stream only if nothing follows the
                // version.
                if (!digits(major_text) || !digits(minor_text) || !(words >> std::ws).eof())
                    throw Error(path, line, "malformed Windows version " + version);
                int major = std::stoi(major_text);
                int minor = std::stoi(minor_text);
                // A single digit counts as tenths: 3.1 gives minor 10, the same as 3.10, while
                // 3.01 gives 1.
                if (minor < 10 && dot != std::string::npos && version.size() - dot - 1 == 1) minor *= 10;
                if (major < 1 || major > 9 || minor > 99) throw Error(path, line, "malformed Windows version " + version);
                // The major number goes in the high byte: 3.10 becomes 0x030A, or 778.
                module.windows_version = static_cast<std::uint16_t>((major << 8) | minor);
            }
        } else if (word == "PROTMODE") {
            in_exports = false;
        } else if (word == "CODE" || word == "DATA") {
            in_exports = false;
            static const std::set<std::string> kAttributes = {"MOVEABLE", "MOVABLE", "FIXED", "PRELOAD",
                                                              "LOADONCALL", "DISCARDABLE", "PURE", "IMPURE",
                                                              "SINGLE", "MULTIPLE", "NONE", "READONLY", "READWRITE",
                                                              "SHARED", "NONSHARED", "EXECUTEONLY", "EXECUTEREAD"};
            // Attributes are checked against the list and then dropped.
            for (std::string a; words >> a;)
                if (!kAttributes.count(a)) throw Error(path, line, "unknown segment attribute " + a);
        } else if (word == "HEAPSIZE" || word == "STACKSIZE") {
            in_exports = false;
            std::string n;
            words >> n;
            (word == "HEAPSIZE" ? module.heap_size : module.stack_size) = size16(path, line, word, n);
        } else if (word == "EXPORTS") {
            in_exports = true;
            // The rest of the line must be blank, or an export written there would be lost without
            // a word.
            std::string restline;
            std::getline(words, restline);
            if (restline.find_first_not_of(" \t") != std::string::npos)
                throw Error(path, line, "exports go on the lines after EXPORTS");
        } else if (in_exports) {
            // name [= internal] [@ordinal] [RESIDENTNAME] [NODATA]
            std::string entry = text;
            std::size_t eq = entry.find('=');
            Export e;
            // The '=' becomes a space, so "A=B @1" and "A = B @1" both read as A, B, @1. If the
            // internal name is left out, "@1" lands in its place and fails the identifier test.
            std::istringstream parts(eq == std::string::npos ? entry : entry.substr(0, eq) + " " + entry.substr(eq + 1));
            std::string name;
            parts >> name;
            e.internal = name;
            if (eq != std::string::npos) parts >> e.internal;
            if (!is_identifier(name) || !is_identifier(e.internal))
                throw Error(path, line, "malformed export \"" + word + "\"");
            e.name = upper(name);
            for (std::string a; parts >> a;) {
                if (a[0] == '@') e.ordinal = size16(path, line, "an ordinal", a.substr(1));
                else if (a != "RESIDENTNAME" && a != "NODATA") throw Error(path, line, "unknown export option " + a);
            }
            // An ordinal of 0 counts as none, so @0 is refused here although it is within the
            // range of size16.
            if (!e.ordinal) throw Error(path, line, "export " + name + " has no ordinal");
            if (!ordinals.insert(e.ordinal).second)
                throw Error(path, line, "ordinal " + std::to_string(e.ordinal) + " is used twice");
            // The set holds names in capitals, so Proc and PROC count as the same export even with
            // different ordinals.
            if (!names.insert(e.name).second) throw Error(path, line, "export " + name + " is listed twice");
            module.exports.push_back(e);
        } else {
            throw Error(path, line, "unknown statement " + word);
        }
    }
    // NAME may stand anywhere in the file, so its absence is known only at the end; the error
    // carries the number of the last line read.
    if (module.name.empty()) throw Error(path, line, "the module has no NAME");
}

}  // namespace zrc
