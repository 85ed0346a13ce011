// The platform's ANSI character set: one fixed upper- and lower-case
// mapping of its 256 characters, used wherever texts are upper-cased or
// compared without regard to case (AnsiUpper, lstrcmpi, profile names,
// atoms), so that a password set in one place matches in every other.
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform::ansi {

BYTE upper(BYTE c);
BYTE lower(BYTE c);
// lstrcmpi's order: both texts upper-cased, then compared as unsigned bytes.
int compare_nocase(const char* a, const char* b);
bool equal_nocase(const char* a, const char* b);

// The ANSI set is code page 1252: a character's Unicode value, and the
// character of a Unicode value (0 where the set has none).
char32_t to_unicode(BYTE c);
BYTE from_unicode(char32_t cp);
// The first character of UTF-8 text, as an ANSI character (0 for none);
// *length receives how many bytes it took (0 for text that is not UTF-8).
BYTE from_utf8(const char* text, std::size_t* length);

}  // namespace platform::ansi
