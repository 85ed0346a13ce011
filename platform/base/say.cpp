#include "base/say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string in_words(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        case EROFS: return "the file system is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOTDIR: return "a part of the path is not a folder";
        case ENOENT: return "a folder of the path is not there";
        case ENAMETOOLONG: return "the name is too long";
        case ELOOP: return "too many links";
        case EISDIR: return "it is a folder";
        case EMFILE: return "the program has no file descriptor left (its limit, ulimit -n, is reached)";
        case ENFILE: return "the system has no file descriptor left";
        default: return std::strerror(error);
    }
}

void say(std::string_view text) { std::fprintf(stderr, "zembrast: %s\n", escaped(text).c_str()); }

}  // namespace platform
