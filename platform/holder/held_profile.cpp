#include "holder/held_profile.h"

#include "base/say.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::holder {

namespace {

constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

}  // namespace

Fd seal_profile(const std::string& text, std::string& error) {
    Fd fd(::memfd_create("control.ini", MFD_ALLOW_SEALING));
    bool made = fd.valid();
    for (std::size_t done = 0; made && done < text.size();) {
        ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) made = false;
        else done += static_cast<std::size_t>(n);
    }
    if (!made || ::fcntl(fd.get(), F_ADD_SEALS, kSeals) != 0) {
        error = "cannot keep control.ini for the lock's holder: " + in_words(errno);
        return Fd();
    }
    return fd;
}

std::optional<std::string> read_profile(int fd) {
    struct stat st;
    if (::fcntl(fd, F_GET_SEALS) != kSeals || ::fstat(fd, &st) != 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return text;
}

}  // namespace platform::holder
