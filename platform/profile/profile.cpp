#include "profile/profile.h"

#include "kernel/ansi.h"
#include "profile/inifile.h"
#include "session.h"
#include "trace/trace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace platform::profile {

namespace {

// A profile file larger than this is not one: it is neither read nor
// rewritten, and no write makes a file this large, so nothing is lost.
constexpr std::size_t kMaxFileSize = 64 << 20;
// How long a write waits for another writer's lock while that writer makes
// no progress (the file stays as it was): a lock held for good.  A write that
// had to give up makes the writes right behind it (the eight settings of OK)
// try once only, so that such a lock costs the dialog a second, not eight.
// Writers that take turns fast (the file changing) are waited for longer.
constexpr auto kLockPatience = std::chrono::seconds(1);
constexpr auto kBusyPatience = std::chrono::seconds(10);
constexpr auto kBurst = std::chrono::seconds(5);
std::optional<std::chrono::steady_clock::time_point> g_gave_up_at;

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

void say(const std::string& line) { std::fprintf(stderr, "zembrast: %s\n", line.c_str()); }

enum class ReadResult { Ok, Missing, Failed };

// The whole file, if it is a regular file of a profile's size.  Opened
// without blocking, so that a FIFO or a device in its place is refused, not
// waited on.
ReadResult read_all(const std::filesystem::path& path, std::string& out, struct stat* st_out = nullptr) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxFileSize)
        return ReadResult::Failed;
    if (st_out) *st_out = st;
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > kMaxFileSize) return ReadResult::Failed;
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

// The file a write changes: a symbolic link is followed to its target, so
// that the target is updated in place of the link being replaced.
std::filesystem::path target_of(const std::filesystem::path& file) {
    std::filesystem::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return p;
        std::filesystem::path link = std::filesystem::read_symlink(p, ec);
        if (ec) return p;
        p = (link.is_absolute() ? link : p.parent_path() / link).lexically_normal();
    }
    return p;
}

// The lock that every writer of the file holds across its read, change and
// replace: a file beside the profile file, as the file itself is replaced,
// and the owner's alone, so that nobody else can hold it.
Fd open_lock(const std::filesystem::path& file) {
    std::filesystem::path lock_path = file.parent_path() / ("." + file.filename().string() + ".lock");
    for (int attempt = 0; attempt < 2; ++attempt) {
        Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0) return Fd();
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return Fd();
        if (st.st_uid == ::geteuid()) {
            if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) return Fd();
            return Fd(fd.release());
        }
        // Somebody else's: it goes, and one of ours takes its place.
        if (::unlink(lock_path.c_str()) != 0) return Fd();
    }
    return Fd();
}

// What tells that the file was written: its inode (each write makes a new
// one) and its time of change.
std::pair<ino_t, std::int64_t> version_of(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

Fd lock(const std::filesystem::path& file) {
    Fd fd = open_lock(file);
    if (fd.get() < 0) return Fd();
    auto start = std::chrono::steady_clock::now();
    bool in_burst = g_gave_up_at && start - *g_gave_up_at < kBurst;
    auto give_up = start + (in_burst ? std::chrono::steady_clock::duration::zero() : kLockPatience);
    auto seen = version_of(file);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return Fd();
        auto now = std::chrono::steady_clock::now();
        if (auto v = version_of(file); v != seen && !in_burst) {
            seen = v;  // the holder got on with it: not held for good
            give_up = std::min(now + kLockPatience, start + kBusyPatience);
        }
        if (now >= give_up) {
            g_gave_up_at = now;
            return Fd();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_gave_up_at.reset();
    return Fd(fd.release());
}

// Writes the new text beside the file and renames it over the file: a
// reader sees the old file or the new one, never a part of either.  The
// temporary file has one name, which only the holder of the lock uses, so a
// writer killed half-way leaves nothing that the next one does not reuse.
// An existing file keeps its mode and, where the writer may, its owner.
bool replace(const std::filesystem::path& file, const std::string& text, const struct stat* existing) {
    std::filesystem::path tmp = file.parent_path() / ("." + file.filename().string() + ".tmp");
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return false;
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    bool ok = write_all(fd.get(), text);
    if (ok && existing) {
        if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
            (void)::fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid);
        ok = ::fchmod(fd.get(), existing->st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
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

// What a write is: a key set, a key removed, or a whole section removed.
std::string what(const char* section, const char* key) {
    if (!key) return "the section [" + std::string(section) + "]";
    return "the key " + std::string(key) + " of [" + std::string(section) + "]";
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
    return key ? find_value(text, section, key) : key_names(text, section);
}

bool write(const std::filesystem::path& file, const char* section, const char* key, const char* value) {
    if (!valid_section(section) || (key && !valid_key(key)) || (value && !valid_value(value))) return false;
    if (!make_directory(file.parent_path())) return false;
    std::filesystem::path target = target_of(file);
    Fd held = lock(target);
    if (held.get() < 0) {
        say(file.filename().string() + " is locked by another program: " + what(section, key) + " was not written");
        return false;
    }
    std::string text;
    struct stat st;
    ReadResult r = read_all(target, text, &st);
    if (r == ReadResult::Failed) return false;
    std::string changed = !key ? remove_section(text, section)
                               : set_value(text, section, key, value ? std::optional<std::string_view>(value) : std::nullopt);
    if (r == ReadResult::Ok && changed == text) return true;
    if (changed.size() > kMaxFileSize) {
        say(file.filename().string() + " would grow past its largest size: " + what(section, key) + " was not written");
        return false;
    }
    return replace(target, changed, r == ReadResult::Ok ? &st : nullptr);
}

}  // namespace platform::profile

namespace {

bool is_secret(LPCSTR key) { return key && !IS_INTRESOURCE(key) && platform::ansi::equal_nocase(key, "Password"); }

bool plain(LPCSTR s) { return s && !IS_INTRESOURCE(s); }

// A list of zero-terminated names and its extra zero, cut to the buffer as
// the platform cuts it: what fits, and the two zeros that end a list.
INT copy_list(const std::string& names, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    std::size_t room = static_cast<std::size_t>(size);
    if (names.size() + 1 <= room) {
        std::memcpy(buffer, names.data(), names.size());
        buffer[names.size()] = '\0';
        return static_cast<INT>(names.empty() ? 0 : names.size() - 1);
    }
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, names.data(), room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return static_cast<INT>(room - 2);
}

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
    // A null key asks for the names of the section's keys.
    bool names = !lpszEntry;
    std::string value = plain(lpszDefault) ? lpszDefault : "";
    std::optional<std::string> found;
    if (plain(lpszSection) && (names || plain(lpszEntry))) {
        if (auto path = platform::profile::resolve(lpszFilename))
            found = platform::profile::read(*path, lpszSection, names ? nullptr : lpszEntry);
    }
    INT copied = 0;
    if (names) {
        copied = copy_list(found.value_or(""), lpszReturnBuffer, cbReturnBuffer);
    } else if (lpszReturnBuffer && cbReturnBuffer > 0) {
        if (found) value = *found;
        // Cut to the buffer, zero included; a zero byte in the file ends the text.
        std::size_t n = std::min(std::strlen(value.c_str()), static_cast<std::size_t>(cbReturnBuffer - 1));
        std::memcpy(lpszReturnBuffer, value.data(), n);
        lpszReturnBuffer[n] = '\0';
        copied = static_cast<INT>(n);
    }
    platform::trace::Call call("GetPrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : nullptr);
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszDefault) ? lpszDefault : "");
    call.num(cbReturnBuffer).text(plain(lpszFilename) ? lpszFilename : "");
    if (is_secret(lpszEntry)) call.returns_text("***");
    else if (!names && lpszReturnBuffer && cbReturnBuffer > 0) call.returns_text(lpszReturnBuffer);
    else call.returns(copied);
    return copied;
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename) {
    // A null key removes the section; a null value removes the key.
    BOOL ok = FALSE;
    if (plain(lpszSection) && (!lpszEntry || plain(lpszEntry)) && (!lpszString || plain(lpszString))) {
        if (auto path = platform::profile::resolve(lpszFilename))
            ok = platform::profile::write(*path, lpszSection, lpszEntry, lpszEntry ? lpszString : nullptr);
    }
    platform::trace::Call call("WritePrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : nullptr);
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszString) ? lpszString : "");
    call.text(plain(lpszFilename) ? lpszFilename : "").returns(ok);
    return ok;
}
