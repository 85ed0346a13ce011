#include "profile/inifile.h"

#include "kernel/ansi.h"

#include <vector>

namespace platform::profile {

namespace {

struct Line {
    std::size_t begin;  // first byte
    std::size_t end;    // one past the content, before CR LF or LF
    std::size_t next;   // first byte of the next line
};

std::vector<Line> split(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end > pos && nl != std::string_view::npos && text[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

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

// For a key line: the offset of its '=' within the line.
std::optional<std::size_t> key_of(std::string_view line, std::string_view key) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !same_name(trim(line.substr(0, eq)), key)) return std::nullopt;
    return eq;
}

struct Found {
    std::optional<std::size_t> section;  // index of the header line
    std::size_t section_end = 0;         // index of the line after the section
    std::optional<std::size_t> key;      // index of the key line
};

Found locate(std::string_view text, const std::vector<Line>& lines, std::string_view section) {
    Found f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> h = header(content(text, lines[i]));
        if (!h) continue;
        if (f.section) {
            f.section_end = i;
            return f;
        }
        if (same_name(*h, trim(section))) f.section = i;
    }
    if (!f.section) return f;
    f.section_end = lines.size();
    return f;
}

void find_key(std::string_view text, const std::vector<Line>& lines, std::string_view key, Found& f) {
    for (std::size_t i = *f.section + 1; i < f.section_end; ++i) {
        if (key_of(content(text, lines[i]), trim(key))) {
            f.key = i;
            return;
        }
    }
}

// The line ending the file already uses, LF for a file without one.
std::string_view eol_of(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (l.next > l.end) return l.next - l.end == 2 ? "\r\n" : "\n";
    return "\n";
}

}  // namespace

std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key) {
    std::vector<Line> lines = split(text);
    Found f = locate(text, lines, section);
    if (!f.section) return std::nullopt;
    find_key(text, lines, key, f);
    if (!f.key) return std::nullopt;
    std::string_view line = content(text, lines[*f.key]);
    return std::string(trim(line.substr(*key_of(line, trim(key)) + 1)));
}

std::string set_value(std::string_view text, std::string_view section, std::string_view key,
                      std::optional<std::string_view> value) {
    std::vector<Line> lines = split(text);
    std::string_view eol = eol_of(lines);
    Found f = locate(text, lines, section);
    if (f.section) find_key(text, lines, key, f);
    std::string out;

    if (f.key) {
        const Line& l = lines[*f.key];
        if (!value) {  // the key goes, with its line
            out.append(text.substr(0, l.begin));
            out.append(text.substr(l.next));
            return out;
        }
        // Keep the line up to the value as it stands, and its ending.
        std::string_view line = content(text, l);
        std::size_t at = *key_of(line, trim(key)) + 1;
        while (at < line.size() && blank(line[at])) ++at;
        out.append(text.substr(0, l.begin + at));
        out.append(*value);
        out.append(text.substr(l.end));
        return out;
    }
    if (!value) return std::string(text);

    std::string entry = std::string(trim(key)) + "=" + std::string(*value);
    if (f.section) {
        // After the section's last line that is not blank.
        std::size_t last = *f.section;
        for (std::size_t i = *f.section + 1; i < f.section_end; ++i)
            if (!trim(content(text, lines[i])).empty()) last = i;
        const Line& l = lines[last];
        out.append(text.substr(0, l.next));
        if (l.next == l.end) out.append(eol);  // the file's last line had no end
        out.append(entry).append(eol);
        out.append(text.substr(l.next));
        return out;
    }
    out.append(text);
    if (!lines.empty()) {
        const Line& l = lines.back();
        if (l.next == l.end) out.append(eol);
        if (!trim(content(text, l)).empty()) out.append(eol);  // a blank line between sections
    }
    out.append("[").append(trim(section)).append("]").append(eol);
    out.append(entry).append(eol);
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
