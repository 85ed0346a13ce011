// The platform's ANSI character set: one fixed upper- and lower-case
// mapping of its 256 characters, used wherever texts are upper-cased or
// compared without regard to case (AnsiUpper, lstrcmpi, profile names,
// atoms), so that a password set in one place matches in every other.
#pragma once

#include <windows.h>

namespace platform::ansi {

BYTE upper(BYTE c);
BYTE lower(BYTE c);
// lstrcmpi's order: both texts upper-cased, then compared as unsigned bytes.
int compare_nocase(const char* a, const char* b);
bool equal_nocase(const char* a, const char* b);

}  // namespace platform::ansi
