// The KERNEL and USER text routines: lstr*, AnsiUpper, AnsiLower, wsprintf.
#include "kernel/ansi.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace platform::ansi {

// Windows ANSI (code page 1252): a-z, the accented small letters
// 0xE0-0xFE except the division sign 0xF7, and the four small letters
// whose capitals stand in 0x80-0x9F.  Sharp s (0xDF) and the micro sign
// (0xB5) have no capital in the set and stay as they are.
BYTE upper(BYTE c) {
    if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 0x20);
    // Small and capital stand 0x20 apart here, so 0xE9 becomes 0xC9. Without the exception the
    // division sign 0xF7 would turn into the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<BYTE>(c - 0x20);
    // These pairs are not 0x20 apart, so they are listed one by one.
    switch (c) {
        case 0x9A: return 0x8A;  // s caron
        case 0x9C: return 0x8C;  // oe
        case 0x9E: return 0x8E;  // z caron
        case 0xFF: return 0x9F;  // y diaeresis
        default: return c;
    }
}

// Undoes upper with the same pairs. The multiplication sign 0xD7 is left out because adding 0x20
// would give the division sign, and the range ends at 0xDE so that sharp s stays as it is.
BYTE lower(BYTE c) {
    if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<BYTE>(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

// Equal characters with *p at zero mean that both texts have ended, as upper gives zero for zero
// alone. A text that is the start of the other sorts first: "ab" against "ABC" ends with 0 - 0x43,
// a negative result. Neither pointer may be null.
int compare_nocase(const char* a, const char* b) {
    const BYTE* p = reinterpret_cast<const BYTE*>(a);
    const BYTE* q = reinterpret_cast<const BYTE*>(b);
    for (;; ++p, ++q) {
        int d = upper(*p) - upper(*q);
        if (d != 0 || *p == 0) return d;
    }
}

bool equal_nocase(const char* a, const char* b) { return compare_nocase(a, b) == 0; }

namespace {

// Code page 1252 at 0x80-0x9F; 0 where it has no character.
constexpr char32_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

// Outside 0x80-0x9F the set and Unicode share their values; inside, the table decides, so 0x80
// gives 0x20AC and 0x81 gives 0.
char32_t to_unicode(BYTE c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

BYTE from_unicode(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<BYTE>(cp);
    // Values 0x80-0x9F are not in the table and so give 0. 0x0178 is found at index 31 and gives
    // 0x9F.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == cp) return static_cast<BYTE>(0x80 + i);
    return 0;
}

BYTE from_utf8(const char* text, std::size_t* length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // The lead byte's high bits give the length; a continuation byte or 0xF8 and above gives 0.
    // For E2 82 AC the length is 3 and cp starts as 2, grows to 0x82, then to 0x20AC, which
    // from_unicode turns into 0x80.
    std::size_t n = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = n == 1 ? p[0] : n == 2 ? (p[0] & 0x1F) : n == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        // A text cut short fails here on its closing zero, so the loop does not read past the end.
        // The length then becomes 0, which tells bad UTF-8 from a valid character that the set
        // lacks.
        if ((p[k] & 0xC0) != 0x80) {
            n = 0;
            break;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (length) *length = n;
    return n ? from_unicode(cp) : 0;
}

}  // namespace platform::ansi

namespace {

// The sign of a comparison as the 16-bit result the platform returns.
INT sign(int d) { return static_cast<INT>(d < 0 ? -1 : d > 0 ? 1 : 0); }

}  // namespace

// A null text compares as an empty one. The result is cut to -1, 0 or 1, since strcmp promises
// only a sign.
INT WINAPI lstrcmp(LPCSTR a, LPCSTR b) {
    return sign(std::strcmp(a ? a : "", b ? b : ""));
}

INT WINAPI lstrcmpi(LPCSTR a, LPCSTR b) {
    return sign(platform::ansi::compare_nocase(a ? a : "", b ? b : ""));
}

// Nothing limits the copy: dst must have room for src and its zero. A null on either side writes
// nothing and gives null.
LPSTR WINAPI lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcpy(dst, src);
}

LPSTR WINAPI lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcat(dst, src);
}

INT WINAPI lstrlen(LPCSTR s) {
    return s ? static_cast<INT>(std::strlen(s)) : 0;
}

// Works in place and returns the same pointer. No nonzero character maps to zero, so the length
// does not change.
LPSTR WINAPI AnsiUpper(LPSTR s) {
    if (!s) return s;
    for (BYTE* p = reinterpret_cast<BYTE*>(s); *p; ++p) *p = platform::ansi::upper(*p);
    return s;
}

LPSTR WINAPI AnsiLower(LPSTR s) {
    if (!s) return s;
    for (BYTE* p = reinterpret_cast<BYTE*>(s); *p; ++p) *p = platform::ansi::lower(*p);
    return s;
}

namespace {

constexpr std::size_t kWsprintfLimit = 1024;  // the platform's buffer limit, zero included

// Digits are made from the lowest up, and the do loop runs once even for 0, which prints "0".
// Precision counts digits without the sign. Padding zeros go between sign and digits: -5 with
// width 4 has body "-5" and fill 2, giving "-005". Left alignment overrides zero padding.
void put_number(std::string& out, unsigned long value, bool negative, int base, bool caps, bool left,
                char pad, int width, int precision) {
    std::string digits;
    const char* set = caps ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits.insert(digits.begin(), set[value % static_cast<unsigned>(base)]);
        value /= static_cast<unsigned>(base);
    } while (value);
    while (precision > 0 && static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
    std::string body = negative ? "-" + digits : digits;
    int fill = width - static_cast<int>(body.size());
    if (fill <= 0) {
        out += body;
    } else if (left) {
        out += body + std::string(static_cast<std::size_t>(fill), ' ');
    } else if (pad == '0') {
        out += (negative ? "-" : "") + std::string(static_cast<std::size_t>(fill), '0') + digits;
    } else {
        out += std::string(static_cast<std::size_t>(fill), ' ') + body;
    }
}

std::string format(LPCSTR fmt, va_list ap) {
    std::string out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        for (; *p == '-' || *p == '0'; ++p) {
            if (*p == '-') left = true;
            else pad = '0';
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
        // -1 means no precision was given. A lone "." means 0, which empties a %s text but adds no
        // digits to a number.
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
        }
        bool wide = false;
        if (*p == 'l' || *p == 'L') {
            wide = true;
            ++p;
        }
        switch (*p) {
            case 'd':
            case 'i': {
                // Arguments arrive promoted; the 16-bit platform reads a
                // 16-bit integer unless the size prefix l says 32 bits.
                long v = wide ? static_cast<long>(static_cast<LONG>(va_arg(ap, int)))
                              : static_cast<long>(static_cast<INT>(va_arg(ap, int)));
                put_number(out, v < 0 ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v), v < 0, 10,
                           false, left, pad, width, precision);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                // Without l only the low 16 bits count: 70000 prints as 4464 under %u and in full
                // under %lu.
                unsigned long v = wide ? static_cast<unsigned long>(static_cast<DWORD>(va_arg(ap, unsigned)))
                                       : static_cast<unsigned long>(static_cast<WORD>(va_arg(ap, unsigned)));
                put_number(out, v, false, *p == 'u' ? 10 : 16, *p == 'X', left, pad, width, precision);
                break;
            }
            case 'c': {
                std::string c(1, static_cast<char>(va_arg(ap, int)));
                int fill = width - 1;
                if (fill > 0 && !left) out.append(static_cast<std::size_t>(fill), ' ');
                out += c;
                if (fill > 0 && left) out.append(static_cast<std::size_t>(fill), ' ');
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                std::string text = s ? s : "(null)";
                // The cut comes before the padding, so "%5.2s" with "abc" gives three spaces and
                // "ab".
                if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
                    text.resize(static_cast<std::size_t>(precision));
                int fill = width - static_cast<int>(text.size());
                if (fill > 0 && !left) out.append(static_cast<std::size_t>(fill), ' ');
                out += text;
                if (fill > 0 && left) out.append(static_cast<std::size_t>(fill), ' ');
                break;
            }
            // Returns at once for a format ending inside a specification; the loop's own ++p would
            // step past the closing zero.
            case '\0':
                return out;
            default:
                out += *p;  // "%%" and unknown types print the character
        }
        // Plain characters skip this test through continue, so the text can still pass the limit;
        // wsprintf makes the final cut.
        if (out.size() >= kWsprintfLimit) break;
    }
    return out;
}

}  // namespace

// The text is built in full before out is written, so out may also be one of the arguments. At
// most 1023 characters and the zero are stored, and out must have room for them; the result leaves
// out the zero.
INT FAR wsprintf(LPSTR out, LPCSTR fmt, ...) {
    if (!out || !fmt) return 0;
    va_list ap;
    va_start(ap, fmt);
    std::string text = format(fmt, ap);
    va_end(ap);
    if (text.size() > kWsprintfLimit - 1) text.resize(kWsprintfLimit - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<INT>(text.size());
}
