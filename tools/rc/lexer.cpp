/*
 * Turns a script and the files it includes into one flat list of tokens, all of it while the Lexer
 * is being constructed. Each file is stripped of comments and split into lines; a line starting
 * with # changes the defines or conditions, and other lines become tokens when every open
 * condition holds. Defines and conditions are shared by all the files, so a #define affects only
 * the lines read after it. Parsers then walk the finished list with peek and next. Malformed input
 * throws an Error instead of being skipped.
 */
#include "lexer.h"

#include "model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zrc {

namespace {

// Keeps the final slash, so "res/a.rc" gives "res/" and a file name can be appended directly. A
// path without a slash gives an empty prefix.
std::string dir_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Removes comments, keeping line breaks so that line numbers stay true;
// comment marks inside strings are text.
std::string strip_comments(const std::string& path, const std::string& src) {
    std::string out;
    bool in_string = false;
    int line = 1;
    for (std::size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (c == '\n') ++line;
        if (in_string) {
            out += c;
            // An escape is copied as a pair, so \" does not end the string. A backslash before a
            // line break is copied alone, and the break then ends the string; an unclosed quote
            // thus cannot hide comments on later lines, and tokenize_line reports it.
            if (c == '\\' && i + 1 < src.size() && src[i + 1] != '\n') out += src[++i];
            else if (c == '"') in_string = false;
            else if (c == '\n') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            if (i < src.size()) out += '\n';
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            int opened = line;
            for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
                if (src[i] == '\n') {
                    out += '\n';
                    ++line;
                }
            if (i + 1 >= src.size()) throw Error(path, opened, "a /* comment without its */");
            ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than either base, so one test against the base also stops at characters that are no
    // digits: 'a' is 10, which ends a decimal number but continues a hexadecimal one.
    return 99;
}

}  // namespace

Lexer::Lexer(const std::string& path) {
    read_file(path, 0);
    // Checked once after all files are read, not per file, so a condition opened in an included
    // file may be closed by the file that includes it.
    if (!conditions_.empty()) throw Error(path, 0, "#if without #endif");
    Token end;
    end.file = path;
    // peek and next rely on this last token: next returns it again and again without moving past
    // it. Its line stays 0.
    tokens_.push_back(end);
}

void Lexer::fail(const Token& at, const std::string& message) const { throw Error(at.file, at.line, message); }

// All open conditions must hold. An #else inside a skipped block flips only its own entry, so the
// enclosing false one still keeps the block out.
bool Lexer::active() const {
    for (bool c : conditions_)
        if (!c) return false;
    return true;
}

void Lexer::read_file(const std::string& path, int depth) {
    // Stops a file that includes itself. The script itself is at depth 0, so up to 17 files can be
    // open at once.
    if (depth > 16) throw Error(path, 0, "#include nested too deeply");
    std::error_code ec;
    // Opening a directory as a stream can succeed on some systems, so it is refused here. A
    // missing file passes this test and fails at the open below.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        throw Error(path, 0, "cannot read this file: not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path, 0, "cannot read this file");
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw Error(path, 0, "cannot read this file");
    std::istringstream lines(strip_comments(path, buf.str()));
    std::string text;
    int line = 0;
    while (std::getline(lines, text)) {
        ++line;
        // The file is opened in binary mode, so lines ending in CR LF still hold their CR here.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::size_t first = text.find_first_not_of(" \t");
        // Directives are handed on even inside a skipped block, because nested conditions must be
        // counted to find the matching #endif.
        if (first != std::string::npos && text[first] == '#')
            directive(path, line, text.substr(first + 1), depth);
        else if (active())
            tokenize_line(path, line, text);
    }
}

void Lexer::directive(const std::string& file, int line, const std::string& text, int depth) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    std::string rest;
    std::getline(in, rest);
    std::size_t b = rest.find_first_not_of(" \t");
    rest = b == std::string::npos ? "" : rest.substr(b);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();

    // The conditional directives come before the active() test, so they keep the stack balanced in
    // skipped text too. The other directives have no effect there.
    if (word == "ifdef" || word == "ifndef") {
        bool defined = defines_.count(rest) != 0;
        conditions_.push_back(word == "ifdef" ? defined : !defined);
    } else if (word == "else") {
        if (conditions_.empty()) throw Error(file, line, "#else without #if");
        conditions_.back() = !conditions_.back();
    } else if (word == "endif") {
        if (conditions_.empty()) throw Error(file, line, "#endif without #if");
        conditions_.pop_back();
    } else if (!active()) {
        return;
    } else if (word == "include") {
        // The length test rejects a lone quote, which would otherwise be both the first and the
        // last character.
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            throw Error(file, line, "#include takes a file name in double quotes");
        // Names are relative to the including file: "b.h" named in "res/a.rc" is "res/b.h". Its
        // tokens are appended at this point, before the rest of the current file.
        read_file(dir_of(file) + rest.substr(1, rest.size() - 2), depth + 1);
    } else if (word == "define") {
        std::istringstream d(rest);
        std::string name;
        d >> name;
        std::string value;
        std::getline(d, value);
        std::size_t vb = value.find_first_not_of(" \t");
        if (name.empty()) throw Error(file, line, "#define without a name");
        // The value is kept as raw text and split into tokens only at each use. An empty value is
        // enough for #ifdef, but using the name in a statement fails.
        defines_[name] = vb == std::string::npos ? "" : value.substr(vb);
    } else if (word == "undef") {
        defines_.erase(rest);
    } else {
        throw Error(file, line, "unknown directive #" + word);
    }
}

void Lexer::tokenize_line(const std::string& file, int line, const std::string& text) {
    std::size_t i = 0;
    auto push = [&](Token t) {
        t.file = file;
        t.line = line;
        tokens_.push_back(std::move(t));
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            Token t;
            t.kind = Token::Kind::Number;
            int base = 10;
            // Only the 0x prefix changes the base; a plain leading zero does not, so 010 is ten.
            if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            std::size_t start = i;
            std::uint64_t v = 0;
            while (i < text.size() && digit_value(text[i]) < base) {
                v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(text[i]));
                // Tested after each digit, long before 64 bits could overflow: 4294967296 fails on
                // its last digit, while 0xFFFFFFFF passes.
                if (v > 0xFFFFFFFFul) throw Error(file, line, "number too large");
                ++i;
            }
            if (i == start) throw Error(file, line, "malformed number");
            if (i < text.size() && (text[i] == 'L' || text[i] == 'l')) ++i;
            // One L may follow the digits; more letters are an error, so 12abc and 10LL are
            // refused instead of being split in two.
            if (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                throw Error(file, line, "malformed number");
            t.number = static_cast<std::int64_t>(v);
            push(t);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            std::string name = text.substr(start, i - start);
            auto def = defines_.find(name);
            if (def != defines_.end()) {
                // A defined name stands for its value, read as tokens of
                // this line; a name that comes back to itself stands for
                // nothing that could ever end.
                if (std::find(expanding_.begin(), expanding_.end(), name) != expanding_.end())
                    throw Error(file, line, name + " is defined in terms of itself");
                if (expanding_.size() >= 64) throw Error(file, line, name + ": defines nested more than 64 deep");
                // Remembers the list's length, so that a value yielding no tokens can be reported
                // below.
                std::size_t before = tokens_.size();
                expanding_.push_back(name);
                // The value's tokens take the file and line of the use, so errors point there and
                // not at the #define.
                tokenize_line(file, line, def->second);
                // Only names still being expanded are on this stack, so using one name twice in a
                // row is allowed, while A leading to B and back to A is caught.
                expanding_.pop_back();
                if (tokens_.size() == before) throw Error(file, line, name + " is defined as nothing");
            } else {
                Token t;
                t.kind = Token::Kind::Name;
                t.text = name;
                push(t);
            }
        } else if (c == '"') {
            Token t;
            t.kind = Token::Kind::String;
            ++i;
            for (;;) {
                if (i >= text.size()) throw Error(file, line, "string without its closing quote");
                char s = text[i++];
                if (s == '"') {
                    if (i < text.size() && text[i] == '"') {  // "" is a quote
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (s != '\\') {
                    t.text += s;
                    continue;
                }
                if (i >= text.size()) throw Error(file, line, "string without its closing quote");
                char e = text[i++];
                switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 't': t.text += '\t'; break;
                    case 'r': t.text += '\r'; break;
                    case 'a': t.text += '\a'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    case 'x': {
                        // Takes at most two digits: \x41B is the letter A followed by B.
                        int v = 0, n = 0;
                        while (n < 2 && i < text.size() && digit_value(text[i]) < 16) v = v * 16 + digit_value(text[i++]), ++n;
                        if (!n) throw Error(file, line, "\\x without hex digits");
                        t.text += static_cast<char>(v);
                        break;
                    }
                    default:
                        // Octal escapes take up to three digits: \101 is 65, the letter A.
                        if (e >= '0' && e <= '7') {
                            int v = e - '0', n = 1;
                            while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') v = v * 8 + (text[i++] - '0'), ++n;
                            t.text += static_cast<char>(v);
                        } else {
                            throw Error(file, line, std::string("unknown escape \\") + e);
                        }
                }
            }
            // Checked after decoding, so it also catches a zero written as \0 or \x00.
            if (t.text.find('\0') != std::string::npos) throw Error(file, line, "a string may not hold a zero byte");
            push(t);
        } else if (std::string("{},|-+()").find(c) != std::string::npos) {
            Token t;
            t.kind = Token::Kind::Punct;
            // Each mark is a token of its own, which lets the expression reader take its operator
            // from the first character.
            t.text = std::string(1, c);
            push(t);
            ++i;
        } else {
            throw Error(file, line, std::string("unexpected character '") + c + "'");
        }
    }
}

}  // namespace zrc
