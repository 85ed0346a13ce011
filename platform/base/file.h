// A file read whole, guarded as the platform reads every file of the user's
// (profiles, help): opened without blocking, so that a FIFO or a device in
// its place is refused, not waited on; a regular file only; of a bounded
// size, checked before and while it is read; through a symbolic link only
// when link_to_follow says so.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

enum class ReadError {
    None,
    Missing,   // not there
    System,    // a call of the system's failed: errno tells why
    NotAFile,  // a folder, a FIFO, a device
    TooLarge,  // larger than the limit
    ForeignLink,  // a symbolic link of another user's, not followed
};

// Whether a symbolic link (its lstat) is one to follow: the program's
// user's own or root's.  One that another user made, in a folder that user
// may write (a run of root's in a user's folder), is not followed, so that
// it cannot make the program read or write a file of its choosing.
bool link_to_follow(const struct stat& link);

// With st, the file's status as it was read.
ReadError read_whole_file(const std::filesystem::path& file, std::size_t limit, std::string& text,
                          struct stat* st = nullptr);

}  // namespace platform
