/*
 * Sends the program's lines to stderr, each text going through escaped() whole, so a newline
 * inside it starts no second line.
 */
#include "base/say.h"

#include <cstdio>

namespace platform {

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 0x80 up pass unchanged.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void say(std::string_view text) { std::fprintf(stderr, "zembrast: %s\n", escaped(text).c_str()); }

}  // namespace platform
