#include "base/file.h"

#include "base/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ReadError read_whole_file(const std::filesystem::path& file, std::size_t limit, std::string& text, struct stat* st_out) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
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
