// The profile files of the Windows directory (control.ini and its kind) as
// the Win16 calls see them: read from the file at every call, written
// through the session's store (profile/store.h), which replaces the file
// whole under a lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::profile {

// The file's path in the Windows directory, or none for a name that would
// lead out of it (a path, "..", an empty name).
std::optional<std::filesystem::path> resolve(const char* file);

// The value of a key (with no key, the names of the section's keys, each
// followed by a zero byte), through the session's store; none when the
// file, the section or the key is missing or the file cannot be read.
std::optional<std::string> read(const std::filesystem::path& file, const char* section, const char* key);

// Sets (or, with no value, removes) a key; with no key, removes the whole
// section, through the session's store.  False when nothing was written,
// said in one line on stderr with the reason.
bool write(const std::filesystem::path& file, const char* section, const char* key, const char* value);

}  // namespace platform::profile
