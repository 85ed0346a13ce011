#include "profile/inifile.h"

#include "kernel/ansi.h"

namespace platform::profile {

namespace {

struct Line {
    std::size_t begin;  // first byte
    std::size_t end;    // one past the content, before its ending
    std::size_t next;   // first byte of the next line
};

// The lines of a text, one at a time: a file of millions of lines is read
// without a table of them.  A line ends in LF or CR LF; a CR that ends the
// text is the ending of a last line whose LF is missing.
class Lines {
public:
    explicit Lines(std::string_view text, std::size_t from = 0) : text_(text), pos_(from) {}

    bool next(Line& l) {
        if (pos_ >= text_.size()) return false;
        std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) {
            std::size_t end = text_.size();
            if (text_.back() == '\r') --end;
            l = {pos_, end, text_.size()};
        } else {
            std::size_t end = nl > pos_ && text_[nl - 1] == '\r' ? nl - 1 : nl;
            l = {pos_, end, nl + 1};
        }
        pos_ = l.next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_;
};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ansi::upper(static_cast<unsigned char>(a[i])) != ansi::upper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view content(std::string_view text, const Line& l) { return text.substr(l.begin, l.end - l.begin); }

// The section name of a header line, or none.
std::optional<std::string_view> header(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    std::size_t close = t.find(']');
    return trim(close == std::string_view::npos ? t : t.substr(0, close));
}

// For a key line: its name and the offset of its '=' within the line.
struct KeyLine {
    std::string_view name;
    std::size_t eq;
};

std::optional<KeyLine> key_line(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{trim(line.substr(0, eq)), eq};
}

// Where a section stands: its header line and where it ends (the first byte
// of the next header, or the end of the text).
struct Section {
    Line header;
    std::size_t end;
};

// The next header line at or after the byte: found by its '[' (the first
// byte of its line but for blanks), so that lines without one cost a
// memchr, not a look each.
std::optional<Line> next_header(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('[', from); at != std::string_view::npos; at = text.find('[', at + 1)) {
        std::size_t begin = at;
        while (begin > 0 && blank(text[begin - 1])) --begin;
        if (begin > 0 && text[begin - 1] != '\n') continue;
        if (begin < from) continue;
        Line l;
        Lines(text, begin).next(l);
        return l;
    }
    return std::nullopt;
}

std::optional<Section> find_section(std::string_view text, std::string_view name) {
    for (std::optional<Line> l = next_header(text, 0); l; l = next_header(text, l->next)) {
        std::optional<std::string_view> h = header(content(text, *l));
        if (!h || !same_name(*h, name)) continue;
        std::optional<Line> after = next_header(text, l->next);
        return Section{*l, after ? after->begin : text.size()};
    }
    return std::nullopt;
}

// The lines of a section after its header.
template <typename F>
void for_each_line(std::string_view text, const Section& s, F f) {
    Lines lines(text.substr(0, s.end), s.header.next);
    Line l;
    while (lines.next(l))
        if (!f(l)) return;
}

std::optional<Line> find_key(std::string_view text, const Section& s, std::string_view key) {
    std::optional<Line> found;
    for_each_line(text, s, [&](const Line& l) {
        std::optional<KeyLine> k = key_line(content(text, l));
        if (k && same_name(k->name, key)) found = l;
        return !found;
    });
    return found;
}

// The line ending the file already uses: CR LF when its first line ends in
// one (or in a CR whose LF is missing), LF otherwise.
std::string_view eol_of(std::string_view text) {
    Lines lines(text);
    Line l;
    while (lines.next(l))
        if (l.next > l.end) return text[l.end] == '\r' ? "\r\n" : "\n";
    return "\n";
}

// What the last line needs so that more can follow it: nothing when it has
// its ending, the LF of a lone CR, or the file's ending.
std::string_view completion(std::string_view text, const Line& l, std::string_view eol) {
    if (l.next == l.end) return eol;
    if (l.next == text.size() && text.back() == '\r') return "\n";
    return "";
}

bool quoted(std::string_view v) { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

// Blanks around a value are not part of it when it is read; a value with
// blanks of its own at either end is written in double quotes, and so is a
// value that is itself in quotes, so that every value reads back as it was
// written.  Only the quotes of such a form are taken off: a value that
// merely begins and ends with a quote (a scrambled password may) reads as
// it stands.
std::string stored_form(std::string_view value) {
    bool needs = !value.empty() && (blank(value.front()) || blank(value.back()) || quoted(value));
    return needs ? "\"" + std::string(value) + "\"" : std::string(value);
}

std::string_view read_form(std::string_view raw) {
    std::string_view v = trim(raw);
    if (!quoted(v)) return v;
    std::string_view inner = v.substr(1, v.size() - 2);
    bool ours = !inner.empty() && (blank(inner.front()) || blank(inner.back()) || quoted(inner));
    return ours ? inner : v;
}

}  // namespace

std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key) {
    std::optional<Section> s = find_section(text, trim(section));
    if (!s) return std::nullopt;
    std::optional<Line> l = find_key(text, *s, trim(key));
    if (!l) return std::nullopt;
    std::string_view line = content(text, *l);
    return std::string(read_form(line.substr(key_line(line)->eq + 1)));
}

std::optional<std::string> key_names(std::string_view text, std::string_view section) {
    std::optional<Section> s = find_section(text, trim(section));
    if (!s) return std::nullopt;
    std::string names;
    for_each_line(text, *s, [&](const Line& l) {
        if (std::optional<KeyLine> k = key_line(content(text, l))) names.append(k->name).push_back('\0');
        return true;
    });
    return names;
}

std::string set_value(std::string_view text, std::string_view section, std::string_view key,
                      std::optional<std::string_view> value) {
    std::string_view eol = eol_of(text);
    std::optional<Section> s = find_section(text, trim(section));
    std::optional<Line> found = s ? find_key(text, *s, trim(key)) : std::nullopt;
    std::string out;

    if (found) {
        const Line& l = *found;
        if (!value) {  // the key goes, with its line
            out.append(text.substr(0, l.begin));
            out.append(text.substr(l.next));
            return out;
        }
        // Keep the line up to the value as it stands, and its ending.
        std::string_view line = content(text, l);
        std::size_t at = key_line(line)->eq + 1;
        while (at < line.size() && blank(line[at])) ++at;
        out.reserve(text.size() + value->size() + 2);
        out.append(text.substr(0, l.begin + at));
        out.append(stored_form(*value));
        out.append(text.substr(l.end));
        return out;
    }
    if (!value) return std::string(text);

    std::string entry = std::string(trim(key)) + "=" + stored_form(*value);
    if (s) {
        // After the section's last line that is not blank.
        Line last = s->header;
        for_each_line(text, *s, [&](const Line& l) {
            if (!trim(content(text, l)).empty()) last = l;
            return true;
        });
        out.reserve(text.size() + entry.size() + 4);
        out.append(text.substr(0, last.next));
        out.append(completion(text, last, eol));
        out.append(entry).append(eol);
        out.append(text.substr(last.next));
        return out;
    }
    out.reserve(text.size() + section.size() + entry.size() + 8);
    out.append(text);
    Line last{0, 0, 0};
    for (Lines lines(text); lines.next(last);) {
    }
    if (!text.empty()) {
        out.append(completion(text, last, eol));
        if (!trim(content(text, last)).empty()) out.append(eol);  // a blank line between sections
    }
    out.append("[").append(trim(section)).append("]").append(eol);
    out.append(entry).append(eol);
    return out;
}

std::string remove_section(std::string_view text, std::string_view section) {
    std::optional<Section> s = find_section(text, trim(section));
    if (!s) return std::string(text);
    std::string out(text.substr(0, s->header.begin));
    out.append(text.substr(s->end));
    return out;
}

bool valid_section(std::string_view name) {
    std::string_view t = trim(name);
    return !t.empty() && name.find_first_of("\r\n]") == std::string_view::npos;
}

bool valid_key(std::string_view name) {
    std::string_view t = trim(name);
    return !t.empty() && t.front() != ';' && t.front() != '[' && name.find_first_of("\r\n=") == std::string_view::npos;
}

bool valid_value(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

unsigned read_number(std::string_view value) {
    unsigned n = 0;
    for (char c : trim(value)) {
        if (c < '0' || c > '9') break;
        n = (n * 10 + static_cast<unsigned>(c - '0')) & 0xFFFF;
    }
    return n;
}

}  // namespace platform::profile
