// The profile files on disk, apart from what the Win16 calls make of them:
// a file read whole when it is a regular file of a profile's size, and
// changed by replacing it whole under the writers' lock, so that a crash or
// a second writer never leaves a broken or half-updated file behind.  Every
// failure comes back with its reason.
#pragma once

#include "base/fd.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace platform::profile {

// A profile file larger than this is not one: it is neither read nor
// rewritten, and no write makes a file this large, so nothing is lost.
inline constexpr std::size_t kMaxFileSize = 64 << 20;

struct Failure {
    enum class Reason {
        Missing,     // the file is not there
        System,      // a call of the system's failed: error tells why
        NotAFile,    // a folder, a FIFO or a device where the file should be
        TooLarge,    // the file is larger than a profile file is
        LockHeld,    // another writer holds the lock and makes no progress
        WouldGrow,   // the change would make the file too large to read
        ReadOnly,    // the file is there with no write permission
        Unread,      // a read of it failed in this run: what it holds is not known
        ForeignLink, // a symbolic link of another user's, not followed
    };
    Reason reason;
    int error = 0;               // errno, for System
    std::filesystem::path path;  // of what failed: the file, its folder, its lock
};

// What failed and why, in words: the path and the reason.
std::string describe(const Failure& failure);

// The file's text; with st, its status as it was read.  Opened without
// blocking, so that a FIFO or a device in its place is refused, not waited
// on.
std::optional<Failure> read_file(const std::filesystem::path& file, std::string& text, struct stat* st = nullptr);

class Store {
public:
    // The file's text as read_file reads it -- but for a file held: a read of
    // it that fails (the file gone, unreadable, too large, no descriptor
    // left) gives the text of the last read of it that succeeded.  A file
    // whose read failed (but for a missing one) is not written in this run:
    // what was read of it, the defaults, would be written over what it holds.
    std::optional<Failure> read(const std::filesystem::path& file, std::string& text);
    // Holds the file from now on, its text as last read successfully;
    // pinned, every read of it gives that text, whatever the file says.
    void hold(const std::filesystem::path& file, std::string text, bool pinned = false);

    // The new text of a file from its old one (empty for a file not there).
    using Edit = std::function<std::string(const std::string& text)>;

    // Reads the file, edits it and puts the new text in its place, all under
    // the writers' lock; a link is followed and its target changed -- but
    // not a link of another user's (base/file.h).  The
    // folder is made for its owner alone when missing (and goes again when
    // the write fails).  A text that the edit leaves as it was is not written
    // again; a file without write permission is not written at all, nor is
    // one that this run could not read.
    std::optional<Failure> update(const std::filesystem::path& file, const Edit& edit);

    // The temporary files that writers killed half-way left in the folder
    // go: each only while its file's writers' lock is free, as then no
    // writer is using it, and only a regular file beside a lock file that a
    // writer made.
    static void remove_killed_writes(const std::filesystem::path& dir);

    // Whether the failure's cause (its reason, error and path) is new in
    // this run for reads or for writes: each is told once.
    bool first_time(const Failure& failure, bool writing);

private:
    std::optional<Failure> lock(const std::filesystem::path& target, Fd& held);

    // When a write last gave up waiting for the lock: the writes right after
    // it (the eight settings of OK) try once only.
    std::optional<std::chrono::steady_clock::time_point> gave_up_at_;
    struct Held {
        std::filesystem::path file;
        std::string text;
        bool pinned;
    };
    std::optional<Held> held_;
    std::set<std::filesystem::path> unread_;
    std::set<std::tuple<bool, int, int, std::string>> told_;
};

}  // namespace platform::profile
