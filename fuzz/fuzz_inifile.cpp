// The profile file's text: section, key, value, a second key, and the file.
// A write changes only its key's line, the value reads back as written,
// every other key reads as before, and the same write again changes nothing;
// removing the key or its section takes something away.
#include "fuzz_input.h"
#include "kernel/ansi.h"
#include "profile/inifile.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace platform::profile;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool same(const std::string& a, const std::string& b) {
    return platform::ansi::equal_nocase(trimmed(a).c_str(), trimmed(b).c_str()) && trimmed(a).size() == trimmed(b).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string section = fuzz::c_text(parts.next()), key = fuzz::c_text(parts.next());
    std::string value = fuzz::c_text(parts.next());
    std::string other_section = fuzz::c_text(parts.next()), other_key = fuzz::c_text(parts.next());
    std::string text = parts.rest();

    // Reading never fails on any text.
    (void)find_value(text, section, key);
    (void)key_names(text, section);
    (void)read_number(value);
    if (!valid_section(section) || !valid_key(key) || !valid_value(value)) return 0;

    std::string once = set_value(text, section, key, std::string_view(value));
    check(find_value(once, section, key) == value);
    check(set_value(once, section, key, std::string_view(value)) == once);

    // Only its own line: what differs is one stretch of the old text that
    // holds at most one line ending.
    std::size_t prefix = std::mismatch(text.begin(), text.end(), once.begin(), once.end()).first - text.begin();
    std::size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < once.size() - prefix &&
           text[text.size() - 1 - suffix] == once[once.size() - 1 - suffix])
        ++suffix;
    std::string_view old_part(text.data() + prefix, text.size() - prefix - suffix);
    check(std::count(old_part.begin(), old_part.end(), '\n') <= 1);

    if (valid_section(other_section) && valid_key(other_key) && !(same(section, other_section) && same(key, other_key)))
        check(find_value(once, other_section, other_key) == find_value(text, other_section, other_key));

    // Taking the key away takes its line, and nothing else of the key.
    std::string removed = set_value(once, section, key, std::nullopt);
    check(removed.size() < once.size());
    std::string gone = remove_section(once, section);
    check(gone.size() < once.size());
    return 0;
}
