#include "profile/store.h"

#include "base/file.h"
#include "base/lock_file.h"
#include "base/say.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace platform::profile {

namespace {

// How long a write waits for another writer's lock while that writer makes
// no progress (the file stays as it was): a lock held for good.  A write that
// had to give up makes the writes right behind it try once only, so that such
// a lock costs the dialog a second, not eight.  Writers that take turns fast
// (the file changing) are waited for longer.
constexpr auto kLockPatience = std::chrono::seconds(1);
constexpr auto kBusyPatience = std::chrono::seconds(10);
constexpr auto kBurst = std::chrono::seconds(5);

Failure system_failure(const std::filesystem::path& path) { return {Failure::Reason::System, errno, path}; }

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The Windows directory, made on the first write, for its owner alone; the
// folders made are noted, outermost first.
std::optional<Failure> make_directory(const std::filesystem::path& dir, std::vector<std::filesystem::path>& made) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return std::nullopt;
    if (!dir.parent_path().empty() && dir.parent_path() != dir)
        if (auto f = make_directory(dir.parent_path(), made)) return f;
    if (::mkdir(dir.c_str(), 0700) == 0) {
        made.push_back(dir);
        return std::nullopt;
    }
    if (errno != EEXIST) return system_failure(dir);
    if (std::filesystem::is_directory(dir, ec)) return std::nullopt;
    return Failure{Failure::Reason::System, ENOTDIR, dir};
}

// Folders a failed write made go again, with the lock it left in them.
void unmake(const std::vector<std::filesystem::path>& made, const std::filesystem::path& lock) {
    if (made.empty()) return;
    if (lock.parent_path() == made.back()) ::unlink(lock.c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

// Whether the file's mode lets anyone write it: one made read-only stays so,
// whoever writes.
bool writable(const std::filesystem::path& file, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && (::geteuid() == 0 || ::access(file.c_str(), W_OK) == 0);
}

std::filesystem::path lock_path_of(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".lock");
}

// The file a write changes: a symbolic link is followed to its target, so
// that the target is updated in place of the link being replaced -- but not
// a link of another user's, which could name any file.
std::optional<Failure> target_of(const std::filesystem::path& file, std::filesystem::path& target) {
    std::filesystem::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        target = p;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
        if (!link_to_follow(st)) return Failure{Failure::Reason::ForeignLink, 0, p};
        std::error_code ec;
        std::filesystem::path link = std::filesystem::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = (link.is_absolute() ? link : p.parent_path() / link).lexically_normal();
    }
    target = p;
    return std::nullopt;
}

// What tells that the file was written: its inode (each write makes a new
// one) and its time of change.
std::pair<ino_t, std::int64_t> version_of(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Writes the new text beside the file and renames it over the file: a
// reader sees the old file or the new one, never a part of either.  The
// temporary file has one name, which only the holder of the lock uses, so a
// writer killed half-way leaves nothing that the next one does not reuse.
// An existing file keeps its mode and, where the writer may, its owner.
std::optional<Failure> replace(const std::filesystem::path& file, const std::string& text, const struct stat* existing) {
    std::filesystem::path tmp = file.parent_path() / ("." + file.filename().string() + ".tmp");
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return system_failure(tmp);
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return system_failure(tmp);
    bool ok = write_all(fd.get(), text);
    if (ok && existing) {
        if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
            // Neither: the file is the writer's, in the writer's group, as a new one is.
        }
        ok = ::fchmod(fd.get(), existing->st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = (::close(fd.release()) == 0) && ok;
    std::filesystem::path failed = tmp;
    if (ok) {
        ok = ::rename(tmp.c_str(), file.c_str()) == 0;
        failed = file;
    }
    if (!ok) {
        Failure f = system_failure(failed);
        ::unlink(tmp.c_str());
        return f;
    }
    Fd dir(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return std::nullopt;
}

}  // namespace

std::string describe(const Failure& f) {
    std::string path = f.path.string();
    switch (f.reason) {
        case Failure::Reason::Missing: return path + ": it is not there";
        case Failure::Reason::System: return path + ": " + in_words(f.error);
        case Failure::Reason::NotAFile: return path + ": it is not a file";
        case Failure::Reason::TooLarge: return path + ": it is larger than a profile file can be";
        case Failure::Reason::LockHeld: return path + ": another program holds its lock";
        case Failure::Reason::WouldGrow: return path + ": it would grow past its largest size";
        case Failure::Reason::ReadOnly: return path + ": the file is read-only";
        case Failure::Reason::Unread: return path + ": it could not be read in this run, and is not written over";
        case Failure::Reason::ForeignLink: return path + ": it is a symbolic link another user made, not followed";
    }
    return path;
}

std::optional<Failure> read_file(const std::filesystem::path& file, std::string& text, struct stat* st) {
    switch (read_whole_file(file, kMaxFileSize, text, st)) {
        case ReadError::None: return std::nullopt;
        case ReadError::Missing: return Failure{Failure::Reason::Missing, ENOENT, file};
        case ReadError::System: return system_failure(file);
        case ReadError::NotAFile: return Failure{Failure::Reason::NotAFile, 0, file};
        case ReadError::TooLarge: return Failure{Failure::Reason::TooLarge, 0, file};
        case ReadError::ForeignLink: return Failure{Failure::Reason::ForeignLink, 0, file};
    }
    return system_failure(file);
}

std::optional<Failure> Store::read(const std::filesystem::path& file, std::string& text) {
    if (held_ && held_->pinned && held_->file == file) {
        text = held_->text;
        return std::nullopt;
    }
    std::optional<Failure> failed = read_file(file, text);
    if (!held_ || held_->file != file) {
        if (failed && failed->reason != Failure::Reason::Missing) unread_.insert(file);
        return failed;
    }
    if (failed) text = held_->text;
    else held_->text = text;
    return std::nullopt;
}

void Store::hold(const std::filesystem::path& file, std::string text, bool pinned) {
    held_ = Held{file, std::move(text), pinned};
}

void Store::remove_killed_writes(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    std::vector<std::filesystem::path> left;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > 5 && name[0] == '.' && name.ends_with(".tmp")) left.push_back(it->path());
    }
    for (const std::filesystem::path& tmp : left) {
        std::string name = tmp.filename().string();
        std::filesystem::path file = dir / name.substr(1, name.size() - 5);
        Fd lock(::open(lock_path_of(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st;
        if (::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(tmp.c_str());
    }
}

bool Store::first_time(const Failure& f, bool writing) {
    return told_.emplace(writing, static_cast<int>(f.reason), f.error, f.path.string()).second;
}

std::optional<Failure> Store::lock(const std::filesystem::path& target, Fd& held) {
    // Beside the file, as the file itself is replaced.
    std::filesystem::path lock_path = lock_path_of(target);
    Fd fd = open_lock_file(lock_path);
    if (!fd.valid()) return system_failure(lock_path);
    auto start = std::chrono::steady_clock::now();
    bool in_burst = gave_up_at_ && start - *gave_up_at_ < kBurst;
    auto give_up = start + (in_burst ? std::chrono::steady_clock::duration::zero() : kLockPatience);
    auto seen = version_of(target);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return system_failure(lock_path);
        auto now = std::chrono::steady_clock::now();
        if (auto v = version_of(target); v != seen && !in_burst) {
            seen = v;  // the holder got on with it: not held for good
            give_up = std::min(now + kLockPatience, start + kBusyPatience);
        }
        if (now >= give_up) {
            gave_up_at_ = now;
            return Failure{Failure::Reason::LockHeld, 0, target};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    gave_up_at_.reset();
    held = std::move(fd);
    return std::nullopt;
}

std::optional<Failure> Store::update(const std::filesystem::path& file, const Edit& edit) {
    std::vector<std::filesystem::path> made;
    std::filesystem::path target;
    if (auto f = target_of(file, target)) return *f;
    auto failed = [&](Failure f) {
        unmake(made, lock_path_of(target));
        return f;
    };
    if (auto f = make_directory(file.parent_path(), made)) return failed(*f);
    Fd held;
    if (auto f = lock(target, held)) return failed(*f);
    std::string text;
    struct stat st;
    std::optional<Failure> read = read_file(target, text, &st);
    if (read && read->reason != Failure::Reason::Missing) return failed(*read);
    if (!read && unread_.count(file)) return failed(Failure{Failure::Reason::Unread, 0, file});
    std::string changed = edit(text);
    if (!read && changed == text) return std::nullopt;
    if (!read && !writable(target, st)) return Failure{Failure::Reason::ReadOnly, 0, target};
    if (changed.size() > kMaxFileSize) return Failure{Failure::Reason::WouldGrow, 0, target};
    if (auto f = replace(target, changed, read ? nullptr : &st)) return failed(*f);
    return std::nullopt;
}

}  // namespace platform::profile
