// The text of a profile file: sections, keys and values found in it, and
// the one-line edits that a write makes.  Works on the bytes as they are:
// any byte may stand in the file, lines may end in LF or CR LF, the last
// one may have no end; every byte that an edit does not touch stays.
//
//   [Section]            a section header; the name is matched without
//   key=value            regard to case, blanks around names and around
//   ; comment            the value are not part of them
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key);

// The text after setting the key (creating section and key as needed), or
// after removing the key when value is none.
std::string set_value(std::string_view text, std::string_view section, std::string_view key,
                      std::optional<std::string_view> value);

// Whether a name or value can be written without changing the file's shape:
// no line breaks, no '=' in a key, no ']' in a section name.
bool valid_section(std::string_view name);
bool valid_key(std::string_view name);
bool valid_value(std::string_view value);

// GetPrivateProfileInt's reading of a value: its leading decimal digits,
// modulo 65536; 0 when it begins with anything else (a sign included).
unsigned read_number(std::string_view value);

}  // namespace platform::profile
