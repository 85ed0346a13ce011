// The text of a profile file: sections, keys and values found in it, and
// the one-line edits that a write makes.  Works on the bytes as they are:
// any byte may stand in the file, lines may end in LF or CR LF, the last
// one may have no end (or a CR without its LF); every byte that an edit does
// not touch stays.  Work and memory grow with the file's size, never faster.
//
//   [Section]            a section header; the name is matched without
//   key=value            regard to case, blanks around names and around
//   key=" value "        the value are not part of them; a value with
//   ; comment            blanks at its ends is kept in double quotes
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// A value as it was written; none when the section or the key is missing.
std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key);

// The names of a section's keys, each followed by a zero byte; none when the
// section is missing.
std::optional<std::string> key_names(std::string_view text, std::string_view section);

// The text after setting the key (creating section and key as needed), or
// after removing the key when value is none.
std::string set_value(std::string_view text, std::string_view section, std::string_view key,
                      std::optional<std::string_view> value);

// The text without the section: its header and every line up to the next.
std::string remove_section(std::string_view text, std::string_view section);

// Whether a name or value can be written without changing the file's shape:
// no line breaks, no '=' in a key, no ']' in a section name.
bool valid_section(std::string_view name);
bool valid_key(std::string_view name);
bool valid_value(std::string_view value);

// GetPrivateProfileInt's reading of a value: its leading decimal digits,
// modulo 65536; 0 when it begins with anything else (a sign included).
unsigned read_number(std::string_view value);

}  // namespace platform::profile
