#include "profile/profile.h"

#include "kernel/ansi.h"
#include "profile/inifile.h"
#include "session.h"
#include "trace/trace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform::profile {

namespace {

// A profile file larger than this is not one; it is neither read nor
// rewritten, so nothing of it is lost.
constexpr off_t kMaxFileSize = 64 << 20;
constexpr auto kLockPatience = std::chrono::seconds(10);

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult read_all(const std::filesystem::path& path, std::string& out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return ReadResult::Failed;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > static_cast<std::size_t>(kMaxFileSize)) return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The Windows directory, made on the first write, for its owner alone.
bool make_directory(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (!dir.parent_path().empty() && dir.parent_path() != dir && !make_directory(dir.parent_path())) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The lock that every writer of the file holds across its read, change and
// replace.  A file beside the profile file, as the file itself is replaced.
Fd lock(const std::filesystem::path& file) {
    std::filesystem::path lock_path = file.parent_path() / ("." + file.filename().string() + ".lock");
    Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return Fd();
    auto give_up = std::chrono::steady_clock::now() + kLockPatience;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return Fd();
        if (std::chrono::steady_clock::now() > give_up) return Fd();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Fd(fd.release());
}

// Writes the new text beside the file and renames it over the file: a
// reader sees the old file or the new one, never a part of either.
bool replace(const std::filesystem::path& file, const std::string& text) {
    std::string tmp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkstemp(tmp.data()));
    if (fd.get() < 0) return false;
    bool ok = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), text) && ::fsync(fd.get()) == 0;
    ok = (::close(fd.release()) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    Fd dir(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace

std::optional<std::filesystem::path> resolve(const char* file) {
    if (!file || IS_INTRESOURCE(file) || !*file) return std::nullopt;
    std::string_view name(file);
    if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
    if (name.size() > 255) return std::nullopt;
    return session().windows_dir() / std::string(name);
}

std::optional<std::string> read(const std::filesystem::path& file, const char* section, const char* key) {
    std::string text;
    if (read_all(file, text) != ReadResult::Ok) return std::nullopt;
    return find_value(text, section, key);
}

bool write(const std::filesystem::path& file, const char* section, const char* key, const char* value) {
    if (!valid_section(section) || !valid_key(key) || (value && !valid_value(value))) return false;
    if (!make_directory(file.parent_path())) return false;
    Fd held = lock(file);
    if (held.get() < 0) return false;
    std::string text;
    ReadResult r = read_all(file, text);
    if (r == ReadResult::Failed) return false;
    std::string changed = set_value(text, section, key, value ? std::optional<std::string_view>(value) : std::nullopt);
    if (r == ReadResult::Ok && changed == text) return true;
    return replace(file, changed);
}

}  // namespace platform::profile

namespace {

bool is_secret(LPCSTR key) { return key && !IS_INTRESOURCE(key) && platform::ansi::equal_nocase(key, "Password"); }

bool plain(LPCSTR s) { return s && !IS_INTRESOURCE(s); }

}  // namespace

UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, INT nDefault, LPCSTR lpszFilename) {
    UINT result = static_cast<UINT>(nDefault);
    if (plain(lpszSection) && plain(lpszEntry)) {
        if (auto path = platform::profile::resolve(lpszFilename))
            if (auto value = platform::profile::read(*path, lpszSection, lpszEntry))
                result = static_cast<UINT>(platform::profile::read_number(*value));
    }
    platform::trace::Call call("GetPrivateProfileInt");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : "").num(nDefault)
        .text(plain(lpszFilename) ? lpszFilename : "");
    if (is_secret(lpszEntry)) call.returns_text("***");
    else call.returns(result);
    return result;
}

INT WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                   INT cbReturnBuffer, LPCSTR lpszFilename) {
    std::string value = plain(lpszDefault) ? lpszDefault : "";
    if (plain(lpszSection) && plain(lpszEntry)) {
        if (auto path = platform::profile::resolve(lpszFilename))
            if (auto found = platform::profile::read(*path, lpszSection, lpszEntry)) value = *found;
    }
    INT copied = 0;
    if (lpszReturnBuffer && cbReturnBuffer > 0) {
        // Cut to the buffer, zero included; a zero byte in the file ends the text.
        std::size_t n = std::min(std::strlen(value.c_str()), static_cast<std::size_t>(cbReturnBuffer - 1));
        std::memcpy(lpszReturnBuffer, value.data(), n);
        lpszReturnBuffer[n] = '\0';
        copied = static_cast<INT>(n);
    }
    platform::trace::Call call("GetPrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : "");
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszDefault) ? lpszDefault : "");
    call.num(cbReturnBuffer).text(plain(lpszFilename) ? lpszFilename : "");
    if (is_secret(lpszEntry)) call.returns_text("***");
    else if (lpszReturnBuffer && cbReturnBuffer > 0) call.returns_text(lpszReturnBuffer);
    else call.returns(copied);
    return copied;
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename) {
    BOOL ok = FALSE;
    if (plain(lpszSection) && plain(lpszEntry) && (!lpszString || plain(lpszString))) {
        if (auto path = platform::profile::resolve(lpszFilename))
            ok = platform::profile::write(*path, lpszSection, lpszEntry, lpszString);
    }
    platform::trace::Call call("WritePrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : "");
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszString) ? lpszString : "");
    call.text(plain(lpszFilename) ? lpszFilename : "").returns(ok);
    return ok;
}
