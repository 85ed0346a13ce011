// A lock file of this user's alone: the writers' lock beside a profile
// file, and the lock a running instance holds.  Nobody else can hold it, as
// nobody else can open it.
#pragma once

#include "base/fd.h"

#include <filesystem>

namespace platform {

// Opens (making it when missing) the file for its owner alone; one that
// another user owns goes and one of ours takes its place.  An invalid Fd,
// with errno telling why, when it cannot be had.
Fd open_lock_file(const std::filesystem::path& path);

}  // namespace platform
