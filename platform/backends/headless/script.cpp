/*
 * Turns the script's text into a queue of timed events. parse_script() cuts the text into lines,
 * refuses control characters and times that go back, and numbers the errors; parse_line() reads
 * the time and the verb and fills one ScriptEvent. Keys and typed text both end in press(), which
 * spells a stroke out as separate down and up events. The helpers return false with a message and
 * leave the line number to parse_script().
 */
#include "backends/headless/script.h"

#include "kernel/ansi.h"
#include "user/keyboard.h"

#include <charconv>
#include <sstream>

namespace platform::headless {

namespace {

struct KeyName {
    const char* name;
    WORD vk;
};

// Searched from the top without regard to case. Two names may share a code, as Escape and Esc do.
constexpr KeyName kKeys[] = {
    {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},     {"Tab", VK_TAB},
    {"Space", VK_SPACE},    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT},
    {"Left", VK_LEFT},      {"Right", VK_RIGHT},   {"Up", VK_UP},          {"Down", VK_DOWN},
    {"Home", VK_HOME},      {"End", VK_END},       {"PageUp", VK_PRIOR},   {"PageDown", VK_NEXT},
    {"Shift", VK_SHIFT},    {"Ctrl", VK_CONTROL},  {"Alt", VK_MENU},
};

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole string must be a number: an empty string, "12x" and a value too large for long are all
// refused. A refusal can still change out, since "12x" stores 12 before the end is checked.
bool to_int(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Tries a single letter or digit first, then F1 to F12, then the table of names. The caller passes
// at least one character.
std::optional<WORD> key_code(const std::string& name) {
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        // Virtual key codes of letters are their capitals in ASCII, so 'a' (0x61) becomes 0x41.
        // Case carries no Shift here: "key A" and "key a" are the same stroke.
        if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 0x20);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return std::nullopt;
    }
    // "F" alone was taken as a letter above. "F5" gives VK_F1 + 4, and a number out of range such
    // as "F13" goes on to the table, where it matches nothing.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        long n;
        if (to_int(name.substr(1), n) && n >= 1 && n <= 12) return static_cast<WORD>(VK_F1 + n - 1);
    }
    for (const KeyName& k : kKeys)
        if (ansi::equal_nocase(k.name, name.c_str())) return k.vk;
    return std::nullopt;
}

InputEvent key_event(WORD vk, bool down) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    return e;
}

// Modifiers come up in the reverse of the order they went down, so each is held around everything
// inside it. Ctrl+Shift+A gives Ctrl, Shift and A down, then A, Shift and Ctrl up.
void press(std::vector<InputEvent>& out, const std::vector<WORD>& modifiers, WORD vk) {
    for (WORD m : modifiers) out.push_back(key_event(m, true));
    out.push_back(key_event(vk, true));
    out.push_back(key_event(vk, false));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) out.push_back(key_event(*it, false));
}

// Each piece before a '+' must be a modifier, and what remains is the key. "Alt+F4" splits at
// index 3, leaves "F4" and yields four events. Nothing is added to out until the whole combination
// has been understood.
bool parse_key(const std::string& combo, std::vector<InputEvent>& out, std::string& error) {
    std::vector<WORD> modifiers;
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = combo.find('+', start);
        // A '+' at the very end is the plus key's own name, which is no key here.
        if (plus == std::string::npos || plus + 1 == combo.size()) break;
        std::string mod = combo.substr(start, plus - start);
        if (ansi::equal_nocase(mod.c_str(), "Shift")) modifiers.push_back(VK_SHIFT);
        else if (ansi::equal_nocase(mod.c_str(), "Ctrl")) modifiers.push_back(VK_CONTROL);
        else if (ansi::equal_nocase(mod.c_str(), "Alt")) modifiers.push_back(VK_MENU);
        else {
            error = "unknown modifier \"" + mod + "\" (Shift, Ctrl or Alt)";
            return false;
        }
        start = plus + 1;
    }
    std::optional<WORD> vk = key_code(combo.substr(start));
    if (!vk) {
        error = "unknown key \"" + combo.substr(start) + "\"";
        return false;
    }
    press(out, modifiers, *vk);
    return true;
}

// Far more than any field takes.
constexpr std::size_t kMaxTyped = 4096;

// The script is UTF-8; the platform types ANSI (code page 1252).
bool to_ansi(const std::string& utf8, std::string& out, std::string& error) {
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = 0;
        BYTE byte = ansi::from_utf8(utf8.c_str() + i, &n);
        if (n == 0 || i + n > utf8.size()) {
            error = "the text is not UTF-8";
            return false;
        }
        // A zero byte is taken to mean that the character has no ANSI code. Control characters are
        // refused too, except the tab.
        if (!byte || (byte < 0x20 && byte != '\t')) {
            // The character's Unicode value, for the message.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data() + i);
            // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. E4 B8 AD starts as 4, then takes six bits from each following byte
            // and ends as U+4E2D.
            unsigned cp = n == 1 ? p[0] : p[0] & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[k] & 0x3F);
            char buf[32];
            std::snprintf(buf, sizeof buf, "cannot type U+%04X", cp);
            error = buf;
            return false;
        }
        out += static_cast<char>(byte);
        i += n;
    }
    return true;
}

// The text is converted as a whole first, so a character that cannot be typed leaves out
// untouched. A plain character then costs two events, a shifted one four, and one without a key a
// single KeyDown that carries ch.
bool parse_type(const std::string& text, std::vector<InputEvent>& out, std::string& error) {
    std::string ansi_text;
    if (!to_ansi(text, ansi_text, error)) return false;
    for (char c : ansi_text) {
        BYTE ch = static_cast<BYTE>(c);
        if (auto stroke = user::stroke_for_char(ch)) {
            press(out, stroke->shift ? std::vector<WORD>{VK_SHIFT} : std::vector<WORD>{}, stroke->vk);
        } else {
            // No key types it: the character comes on its own.
            InputEvent e;
            e.type = InputEvent::Type::KeyDown;
            e.ch = ch;
            out.push_back(e);
        }
    }
    return true;
}

// A '#' starts a comment only after a blank, so a file name such as a#b.png stays whole. The
// caller passes the text with the blank after the verb still on it, so a comment right after the
// verb is found too.
std::string strip_comment(const std::string& line) {
    std::size_t hash = line.find(" #");
    std::size_t tab_hash = line.find("\t#");
    // npos is the largest value of its type, so the minimum is the earlier of the two marks, and
    // npos only when neither is there.
    std::size_t cut = std::min(hash, tab_hash);
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// Reads the two words from index at on and leaves it to the caller to refuse extra ones.
// Coordinates count from zero, so on a screen 640 wide x runs from 0 to 639.
bool parse_position(const std::vector<std::string>& w, std::size_t at, Size screen, Point& p, std::string& error) {
    long x, y;
    if (w.size() < at + 2 || !to_int(w[at], x) || !to_int(w[at + 1], y)) {
        error = "expected a position: x y";
        return false;
    }
    if (x < 0 || y < 0 || x >= screen.cx || y >= screen.cy) {
        error = "position " + w[at] + " " + w[at + 1] + " is outside the " + std::to_string(screen.cx) + "x" +
                std::to_string(screen.cy) + " screen";
        return false;
    }
    p = {static_cast<int>(x), static_cast<int>(y)};
    return true;
}

// Expects a line without leading blanks. Each verb checks its own words and then adds events to
// ev.input, or sets busy or snapshot, which carry no input. On failure ev may be half filled, and
// the caller drops it.
bool parse_line(const std::string& raw, Size screen, ScriptEvent& ev, std::string& error) {
    // "at <ms> <verb>", then what the verb takes.
    std::istringstream in(raw);
    std::string at, ms, verb;
    in >> at >> ms >> verb;
    long time;
    // The upper limit lets the time fit a signed 32-bit value as well as the DWORD it is stored
    // in.
    if (at != "at" || !to_int(ms, time) || time < 0 || time > 0x7FFFFFFF) {
        error = "expected \"at <milliseconds> <event>\"";
        return false;
    }
    ev.time = static_cast<DWORD>(time);
    std::string rest;
    std::getline(in, rest);
    if (verb == "type") {
        // Everything after the one blank that follows the verb.
        std::size_t v = raw.find("type");
        std::string text = raw.substr(v + 4);
        // Just one blank is removed: with two blanks after the verb, the second is typed.
        if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.erase(0, 1);
        if (text.empty()) {
            error = "nothing to type";
            return false;
        }
        // What one line may cost: a few events a character.
        if (text.size() > kMaxTyped) {
            error = "a type line types at most " + std::to_string(kMaxTyped) + " characters";
            return false;
        }
        return parse_type(text, ev.input, error);
    }
    // Comments are cut only after the "type" branch has returned, which keeps a " #" in typed
    // text.
    std::vector<std::string> w = words(strip_comment(rest));
    if (verb == "move") {
        Point p;
        if (!parse_position(w, 0, screen, p, error)) return false;
        if (w.size() != 2) {
            error = "move takes a position only";
            return false;
        }
        InputEvent e;
        e.type = InputEvent::Type::MouseMove;
        e.pos = p;
        ev.input.push_back(e);
        return true;
    }
    if (verb == "click") {
        Point p;
        if (!parse_position(w, 0, screen, p, error)) return false;
        MouseButton b = MouseButton::Left;
        if (w.size() == 3) {
            if (w[2] == "left") b = MouseButton::Left;
            else if (w[2] == "right") b = MouseButton::Right;
            else if (w[2] == "middle") b = MouseButton::Middle;
            else {
                error = "unknown button \"" + w[2] + "\" (left, right or middle)";
                return false;
            }
        } else if (w.size() != 2) {
            error = "click takes a position and a button";
            return false;
        }
        // Down and up at the same place, with no MouseMove before them; a script that needs one
        // must have its own move line.
        for (auto type : {InputEvent::Type::ButtonDown, InputEvent::Type::ButtonUp}) {
            InputEvent e;
            e.type = type;
            e.pos = p;
            e.button = b;
            ev.input.push_back(e);
        }
        return true;
    }
    if (verb == "drag") {
        Point from, to;
        // The second position starts at word 2, so a line with three words fails as a missing
        // position and not on the count below.
        if (!parse_position(w, 0, screen, from, error) || !parse_position(w, 2, screen, to, error)) return false;
        if (w.size() != 4) {
            error = "drag takes where the left button goes down and where it comes up";
            return false;
        }
        InputEvent down, move, up;
        down.type = InputEvent::Type::ButtonDown;
        down.pos = from;
        move.type = InputEvent::Type::MouseMove;
        move.pos = to;
        up.type = InputEvent::Type::ButtonUp;
        up.pos = to;
        // The move comes between the two button events, so the pointer reaches its end while the
        // button is still down.
        ev.input = {down, move, up};
        return true;
    }
    if (verb == "wheel") {
        long notches = 1;
        if (w.empty() || w.size() > 2 || (w[0] != "up" && w[0] != "down") ||
            (w.size() == 2 && (!to_int(w[1], notches) || notches < 1 || notches > 100))) {
            error = "wheel takes up or down, and how many notches (1 to 100)";
            return false;
        }
        InputEvent e;
        e.type = InputEvent::Type::Wheel;
        // One event carries the whole turn, with the sign as direction: "wheel down 3" gives -3,
        // and "wheel up" without a number gives 1.
        e.wheel = static_cast<int>(w[0] == "up" ? notches : -notches);
        ev.input.push_back(e);
        return true;
    }
    if (verb == "key") {
        if (w.size() != 1) {
            error = "key takes one key, such as Enter or Alt+F4";
            return false;
        }
        return parse_key(w[0], ev.input, error);
    }
    if (verb == "close" || verb == "terminate") {
        // The host asks to close the platform's screen, as closing its
        // window would; or the process is told to stop, as by SIGTERM.
        if (!w.empty()) {
            error = verb + " takes nothing more";
            return false;
        }
        InputEvent e;
        e.type = verb == "close" ? InputEvent::Type::Close : InputEvent::Type::Terminate;
        ev.input.push_back(e);
        return true;
    }
    if (verb == "busy") {
        long ms = 0;
        if (w.size() != 1 || !to_int(w[0], ms) || ms < 0 || ms > 1000) {
            error = "busy takes the milliseconds each look for input takes (0 to 1000)";
            return false;
        }
        // Zero is allowed and ends an earlier busy line's effect. The line has no input, so the
        // backend applies it without delivering an event.
        ev.busy = static_cast<Millis>(ms);
        return true;
    }
    if (verb == "snapshot") {
        // The name is not split into words, so it may hold blanks: " my shot.png # first" gives
        // "my shot.png".
        std::string path = strip_comment(rest);
        std::size_t b = path.find_first_not_of(" \t");
        std::size_t e = path.find_last_not_of(" \t\r");
        if (b == std::string::npos) {
            error = "snapshot needs a file name";
            return false;
        }
        ev.snapshot = true;
        ev.path = path.substr(b, e - b + 1);
        return true;
    }
    // The verb is empty when the line ends after its time.
    error = verb.empty() ? "expected an event after the time" : "unknown event \"" + verb + "\"";
    return false;
}

}  // namespace

// Stops at the first bad line. Events are appended to out as they are parsed, so after a failure
// it still holds those of the lines before.
bool parse_script(const std::string& text, Size screen, std::deque<ScriptEvent>& out, ScriptError& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    DWORD last = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline takes the LF away; this takes the CR of a CRLF ending, which the check below
        // would otherwise refuse.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A control character (a CR inside the line among them) would end up
        // in a file name or a key; a tab is a blank.
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                char what[48];
                std::snprintf(what, sizeof what, "a control character (0x%02X) in the line", static_cast<unsigned char>(c));
                error = {number, what};
                return false;
            }
        std::size_t first = line.find_first_not_of(" \t");
        // Blank lines and comments yield no event but have been counted, so error numbers match
        // the text.
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptEvent ev;
        ev.line = number;
        std::string message;
        if (!parse_line(line.substr(first), screen, ev, message)) {
            error = {number, message};
            return false;
        }
        // Equal times are allowed and keep the order of the lines. The backend looks only at the
        // front of the queue, so a time that went back would be held up by the later one before
        // it.
        if (ev.time < last) {
            error = {number, "time " + std::to_string(ev.time) + " comes before the line above (" +
                                 std::to_string(last) + ")"};
            return false;
        }
        last = ev.time;
        out.push_back(std::move(ev));
    }
    return true;
}

}  // namespace platform::headless
