#include "base/file.h"

#include "base/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool link_to_follow(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

ReadError read_whole_file(const std::filesystem::path& file, std::size_t limit, std::string& text, struct stat* st_out) {
    // A link is followed only when it is one to follow, and only when it is
    // still that same link once opened: a link put in its place meanwhile
    // is a new one.
    struct stat link;
    bool is_link = ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (is_link && !link_to_follow(link)) return ReadError::ForeignLink;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (is_link ? 0 : O_NOFOLLOW)));
    if (is_link && fd.valid()) {
        struct stat again;
        if (::lstat(file.c_str(), &again) != 0 || !S_ISLNK(again.st_mode) || again.st_ino != link.st_ino ||
            !link_to_follow(again))
            return ReadError::ForeignLink;
    }
    // Below something that is not a folder, the file is not there either.
    if (!fd.valid()) return errno == ENOENT || errno == ENOTDIR ? ReadError::Missing : ReadError::System;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return ReadError::System;
    if (!S_ISREG(st.st_mode)) return ReadError::NotAFile;
    if (static_cast<std::size_t>(st.st_size) > limit) return ReadError::TooLarge;
    if (st_out) *st_out = st;
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadError::System;
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // A file that grows as it is read is no bigger than it may be.
        if (text.size() > limit) return ReadError::TooLarge;
    }
    return ReadError::None;
}

}  // namespace platform
