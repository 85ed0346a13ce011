// DIALOG templates, written as the platform's binary template:
//
//   name DIALOG [options] x, y, width, height
//   STYLE style-expression
//   CAPTION "text"
//   FONT points, "face"
//   BEGIN
//       CONTROL "text", id, "class", style, x, y, width, height
//       LTEXT "text", id, x, y, width, height [, style]      (also RTEXT, CTEXT)
//       EDITTEXT id, x, y, width, height [, style]
//       PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON,
//       AUTORADIOBUTTON, GROUPBOX "text", id, x, y, width, height [, style]
//       ICON "text", id, x, y [, width, height, style]
//   END
//
// A style is an expression of numbers and the platform's style names joined
// with | and +; NOT name takes a default bit away.  Every control is a
// visible child window.
#include "dialog.h"

#include "names.h"

#include "../common/bytes.h"

#include <map>

namespace zrc {

namespace {

// Both tests check the kind as well as the text, so a quoted "END" is never taken for the keyword.
// Matching is case-sensitive.
bool is_name(const Token& t, const char* name) { return t.kind == Token::Kind::Name && t.text == name; }
bool is_punct(const Token& t, const char* p) { return t.kind == Token::Kind::Punct && t.text == p; }

// One value of an expression: a number, a name of the platform's, or a
// parenthesised expression, with a sign.
std::int64_t value(Lexer& lex, int depth);

// Deeper than this no style is written; the limit keeps a hostile file from
// taking the whole stack.
constexpr int kMaxNesting = 100;

// Works strictly left to right, with | and + at equal rank: 1 | 2 + 4 is (1 | 2) + 4, or 7. NOT
// clears bits in defaults only, and what is left of defaults joins the result at the end; a bit
// the expression sets itself stays set.
std::int64_t expression(Lexer& lex, std::int64_t defaults = 0, int depth = 0) {
    std::int64_t result = 0;
    char op = '|';
    for (;;) {
        if (is_name(lex.peek(), "NOT")) {
            lex.next();
            defaults &= ~value(lex, depth);
        } else {
            Token at = lex.peek();
            std::int64_t v = value(lex, depth);
            result = op == '+' ? result + v : result | v;
            // Checking after each step keeps the 64-bit sum from overflowing, since each operand
            // is itself held to 32 bits plus a sign.
            if (result > 0xFFFFFFFFll || result < -0xFFFFFFFFll) lex.fail(at, "a value past 32 bits");
        }
        if (!is_punct(lex.peek(), "|") && !is_punct(lex.peek(), "+")) break;
        op = lex.next().text[0];
    }
    return result | defaults;
}

// Minus is a sign here, not an operator between values: 10 + -2 gives 8, but 10 - 2 ends the
// expression at 10 and the caller then fails on the minus. Signs and parentheses both add to
// depth, since both recurse.
std::int64_t value(Lexer& lex, int depth) {
    Token t = lex.next();
    if (depth > kMaxNesting) lex.fail(t, "an expression nested more than " + std::to_string(kMaxNesting) + " deep");
    if (is_punct(t, "-")) return -value(lex, depth + 1);
    if (is_punct(t, "(")) {
        std::int64_t v = expression(lex, 0, depth + 1);
        if (!is_punct(lex.next(), ")")) lex.fail(t, "a ( without its )");
        return v;
    }
    if (t.kind == Token::Kind::Number) return t.number;
    if (t.kind == Token::Kind::Name) {
        // The lexer has already replaced names set with #define, so a name that gets here is
        // looked up among the platform's own.
        if (auto v = platform_name(t.text)) return *v;
        lex.fail(t, "\"" + t.text + "\" is not defined");
    }
    lex.fail(t, "expected a number");
}

void comma(Lexer& lex) {
    Token t = lex.next();
    if (!is_punct(t, ",")) lex.fail(t, "expected a comma");
}

std::int16_t coordinate(Lexer& lex) {
    // Kept so that a range error points at the start of the expression, not at what follows it.
    Token at = lex.peek();
    std::int64_t v = expression(lex);
    if (v < -32768 || v > 32767) lex.fail(at, "a coordinate goes from -32768 to 32767");
    return static_cast<std::int16_t>(v);
}

std::string string_arg(Lexer& lex, const char* what) {
    Token t = lex.next();
    if (t.kind != Token::Kind::String) lex.fail(t, std::string("expected ") + what + " in double quotes");
    return t.text;
}

// Controls are held here until END, because the template states their number before the first of
// them.
struct Item {
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::uint32_t style = 0;
    std::string cls;  // "button", "edit", "static", or a class of the module's
    std::string text;
};

std::uint16_t control_id(Lexer& lex) {
    Token at = lex.peek();
    std::int64_t v = expression(lex);
    if (v < -32768 || v > 65535) lex.fail(at, "a control id goes from -1 to 65535");
    // A negative id keeps its low 16 bits: -1 is stored as 65535.
    return static_cast<std::uint16_t>(v);
}

// The shorthand statements: their class and default style.
struct Shorthand {
    const char* keyword;
    const char* cls;
    // Handed to expression() as its defaults, so a script can remove these bits with NOT.
    std::int64_t style;
    bool has_text;
};

constexpr std::int64_t WS_TABSTOP_ = 0x00010000, WS_GROUP_ = 0x00020000, WS_BORDER_ = 0x00800000;
// The low bits depend on the class: 0x0003 is an icon for "static" but an automatic check box for
// "button".
const Shorthand kShorthands[] = {
    {"LTEXT", "static", 0x0000 | WS_GROUP_, true},
    {"CTEXT", "static", 0x0001 | WS_GROUP_, true},
    {"RTEXT", "static", 0x0002 | WS_GROUP_, true},
    {"ICON", "static", 0x0003, true},
    {"EDITTEXT", "edit", 0x0000 | WS_BORDER_ | WS_TABSTOP_, false},
    {"PUSHBUTTON", "button", 0x0000 | WS_TABSTOP_, true},
    {"DEFPUSHBUTTON", "button", 0x0001 | WS_TABSTOP_, true},
    {"CHECKBOX", "button", 0x0002 | WS_TABSTOP_, true},
    {"AUTOCHECKBOX", "button", 0x0003 | WS_TABSTOP_, true},
    {"RADIOBUTTON", "button", 0x0004, true},
    {"AUTORADIOBUTTON", "button", 0x0009, true},
    {"GROUPBOX", "button", 0x0007, true},
};

// Joined in after the style expression is worked out, so NOT WS_VISIBLE in a script does not
// remove the visible bit.
constexpr std::int64_t kChildVisible = 0x40000000 | 0x10000000;

Item control(Lexer& lex, const Token& keyword) {
    Item item;
    if (is_name(keyword, "CONTROL")) {
        item.text = string_arg(lex, "the control's text");
        comma(lex);
        item.id = control_id(lex);
        comma(lex);
        item.cls = string_arg(lex, "the control's class");
        comma(lex);
        item.style = static_cast<std::uint32_t>(expression(lex) | kChildVisible);
        comma(lex);
        // The comma operator fixes the order of these reads from left to right; as arguments of
        // one call they could run in any order.
        item.x = coordinate(lex), comma(lex), item.y = coordinate(lex), comma(lex);
        item.cx = coordinate(lex), comma(lex), item.cy = coordinate(lex);
        return item;
    }
    for (const Shorthand& s : kShorthands) {
        if (!is_name(keyword, s.keyword)) continue;
        item.cls = s.cls;
        if (s.has_text) {
            item.text = string_arg(lex, "the control's text");
            comma(lex);
        }
        item.id = control_id(lex);
        comma(lex);
        item.x = coordinate(lex), comma(lex), item.y = coordinate(lex);
        bool is_icon = is_name(keyword, "ICON");
        // Only ICON may leave out its size, and then cx and cy stay 0. For the others comma()
        // reports what is missing. An ICON that gives a size must give both values, and only after
        // them may a style follow.
        if (!is_icon || is_punct(lex.peek(), ",")) {
            comma(lex);
            item.cx = coordinate(lex), comma(lex), item.cy = coordinate(lex);
        }
        std::int64_t style = s.style;
        if (is_punct(lex.peek(), ",")) {
            lex.next();
            // For PUSHBUTTON, NOT WS_TABSTOP | 1 clears 0x00010000 from the default and sets 1, so
            // the stored style is 0x50000001; with no style written it is 0x50010000.
            style = expression(lex, style);
        }
        item.style = static_cast<std::uint32_t>(style | kChildVisible);
        return item;
    }
    lex.fail(keyword, keyword.kind == Token::Kind::Name ? "unknown control statement " + keyword.text
                                                         : "expected a control statement");
}

// Returns 0 for a class that is not predefined, which tells read_dialog to write the name instead.
// Case is ignored, so the shorthand table's "button" finds BUTTON.
unsigned class_code(const std::string& cls) {
    static const std::map<std::string, unsigned> kCodes = {{"BUTTON", 0x80},    {"EDIT", 0x81},    {"STATIC", 0x82},
                                                           {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    std::string u;
    for (char c : cls) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = kCodes.find(u);
    return it == kCodes.end() ? 0 : it->second;
}

}  // namespace

// Parses the whole statement before writing anything, so a malformed one fails without producing a
// partial template. The leading option words are accepted and leave no trace in the result.
std::vector<std::uint8_t> read_dialog(Lexer& lex) {
    while (is_name(lex.peek(), "PRELOAD") || is_name(lex.peek(), "LOADONCALL") || is_name(lex.peek(), "MOVEABLE") ||
           is_name(lex.peek(), "DISCARDABLE") || is_name(lex.peek(), "FIXED") || is_name(lex.peek(), "PURE") ||
           is_name(lex.peek(), "IMPURE"))
        lex.next();
    std::int16_t x = coordinate(lex);
    comma(lex);
    std::int16_t y = coordinate(lex);
    comma(lex);
    std::int16_t cx = coordinate(lex);
    comma(lex);
    std::int16_t cy = coordinate(lex);

    std::uint32_t style = 0x80000000 | 0x00800000 | 0x00080000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    std::string caption, face, cls;
    std::int64_t points = 0;
    bool has_font = false;
    // These clauses may come in any order or be absent, and a repeated one replaces the earlier
    // value. STYLE replaces the default style completely instead of adding to it.
    for (;;) {
        const Token& t = lex.peek();
        if (is_name(t, "STYLE")) {
            lex.next();
            style = static_cast<std::uint32_t>(expression(lex));
        } else if (is_name(t, "CAPTION")) {
            lex.next();
            caption = string_arg(lex, "the caption");
        } else if (is_name(t, "FONT")) {
            Token at = lex.next();
            points = expression(lex);
            comma(lex);
            face = string_arg(lex, "the font's face");
            if (points < 1 || points > 72) lex.fail(at, "a font size goes from 1 to 72 points");
            has_font = true;
        } else if (is_name(t, "CLASS")) {
            lex.next();
            cls = string_arg(lex, "the dialog's class");
        } else {
            break;
        }
    }
    // This bit announces the font size and face in the template. The writing code below tests the
    // same bit, so it must be set before the style is written.
    if (has_font) style |= 0x40;  // DS_SETFONT
    Token begin = lex.next();
    if (!is_name(begin, "BEGIN") && !is_punct(begin, "{")) lex.fail(begin, "expected BEGIN");
    std::vector<Item> items;
    for (;;) {
        Token t = lex.next();
        if (is_name(t, "END") || is_punct(t, "}")) break;
        if (t.kind == Token::Kind::End) lex.fail(begin, "DIALOG without END");
        items.push_back(control(lex, t));
        // The count is written as a single byte, so the 256th control is refused at its keyword.
        if (items.size() > 255) lex.fail(t, "a dialog holds at most 255 controls");
    }

    // From here on the order of the calls is the binary layout; moving one shifts every field
    // after it.
    tools::Bytes b;
    b.u32(style);
    b.u8(static_cast<unsigned>(items.size()));
    b.u16(static_cast<std::uint16_t>(x)), b.u16(static_cast<std::uint16_t>(y));
    b.u16(static_cast<std::uint16_t>(cx)), b.u16(static_cast<std::uint16_t>(cy));
    b.u8(0);  // no menu
    b.zstring(cls);
    b.zstring(caption);
    if (style & 0x40) {
        b.u16(static_cast<unsigned>(points));
        b.zstring(face);
    }
    for (const Item& i : items) {
        b.u16(static_cast<std::uint16_t>(i.x)), b.u16(static_cast<std::uint16_t>(i.y));
        b.u16(static_cast<std::uint16_t>(i.cx)), b.u16(static_cast<std::uint16_t>(i.cy));
        b.u16(i.id);
        b.u32(i.style);
        // A class is written either as its one-byte code or as its name, never both.
        if (unsigned code = class_code(i.cls)) b.u8(code);
        else b.zstring(i.cls);
        b.zstring(i.text);
        b.u8(0);  // no creation data
    }
    return b.data();
}

}  // namespace zrc
