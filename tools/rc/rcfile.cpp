// The resource script: the statements of the platform's .rc format that
// the module uses.  For now the string table:
//
//   STRINGTABLE [load and memory options]
//   BEGIN
//       id, "text"
//   END
#include "lexer.h"
#include "model.h"

#include <set>

namespace zrc {

namespace {

bool is_name(const Token& t, const char* name) { return t.kind == Token::Kind::Name && t.text == name; }
bool is_punct(const Token& t, const char* p) { return t.kind == Token::Kind::Punct && t.text == p; }

bool is_begin(const Token& t) { return is_name(t, "BEGIN") || is_punct(t, "{"); }
bool is_end(const Token& t) { return is_name(t, "END") || is_punct(t, "}"); }

// A number, with an optional sign; names must have been defined.
long number(Lexer& lex, const char* what) {
    Token t = lex.next();
    bool negative = false;
    if (is_punct(t, "-")) {
        negative = true;
        t = lex.next();
    }
    if (t.kind != Token::Kind::Number) {
        if (t.kind == Token::Kind::Name) lex.fail(t, std::string(what) + ": \"" + t.text + "\" is not defined");
        lex.fail(t, std::string("expected ") + what);
    }
    return negative ? -t.number : t.number;
}

std::uint16_t id16(Lexer& lex, const char* what) {
    Token at = lex.peek();
    long v = number(lex, what);
    if (v < 0 || v > 0xFFFF) lex.fail(at, std::string(what) + " out of range 0-65535");
    return static_cast<std::uint16_t>(v);
}

void skip_options(Lexer& lex) {
    static const char* kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
    for (;;) {
        bool found = false;
        for (const char* o : kOptions) found = found || is_name(lex.peek(), o);
        if (!found) return;
        lex.next();
    }
}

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
        if (t.kind == Token::Kind::End) lex.fail(begin, "STRINGTABLE without END");
        Token at = t;
        std::uint16_t id = id16(lex, "a string id");
        if (is_punct(lex.peek(), ",")) lex.next();
        Token text = lex.next();
        if (text.kind != Token::Kind::String) lex.fail(text, "expected the string's text in double quotes");
        if (!ids.insert(id).second) lex.fail(at, "string " + std::to_string(id) + " is defined twice");
        module.strings.push_back({id, text.text});
    }
}

}  // namespace

void read_rc(const std::string& path, Module& module) {
    Lexer lex(path);
    std::set<std::uint16_t> string_ids;
    while (!lex.at_end()) {
        Token t = lex.next();
        if (is_name(t, "STRINGTABLE")) {
            string_table(lex, module, string_ids);
            continue;
        }
        lex.fail(t, t.kind == Token::Kind::Name ? "unknown statement " + t.text : "expected a statement");
    }
}

}  // namespace zrc
