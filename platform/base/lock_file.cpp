/*
 * Opens the file without following a link and judges the descriptor it got, not the path, so the
 * file checked is the file returned.
 */
#include "base/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

Fd open_lock_file(const std::filesystem::path& path) {
    // The second round opens what took the unlinked file's place; if that is foreign too, the call
    // ends in EPERM.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid()) return Fd();
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return Fd();
        if (st.st_uid == ::geteuid()) {
            if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) return Fd();
            return fd;
        }
        // Somebody else's: it goes, and one of ours takes its place.
        if (::unlink(path.c_str()) != 0) return Fd();
    }
    errno = EPERM;
    return Fd();
}

}  // namespace platform
