#include "kernel/task.h"

#include "base/lock_file.h"
#include "base/say.h"
#include "kernel/module.h"
#include "session.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace platform::kernel {

namespace {

// The lock names the Windows directory, so that runs with different
// Windows directories (tests side by side) are separate installations, and
// the display, so that each display has its saver.
std::filesystem::path lock_path(const std::filesystem::path& lock_dir, const Module& module) {
    std::error_code ec;
    std::filesystem::path windir = std::filesystem::weakly_canonical(session().windows_dir(), ec);
    if (ec) windir = session().windows_dir();
    char name[64];
    std::snprintf(name, sizeof name, "%s-%016zx.lock", module.name.c_str(),
                  std::hash<std::string>{}(windir.string() + '\n' + session().display()));
    return lock_dir / name;
}

// A directory of our own for the lock (made for us alone when missing),
// refused when another user could have put it there or could change what is
// in it.
bool private_dir(const std::filesystem::path& dir, mode_t others_may) {
    ::mkdir(dir.c_str(), 0700);
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077 & ~others_may) == 0;
}

// Where the lock goes: the lock directory, or, when that is not private, the
// Windows directory (the owner's, though others may read it).  Never no lock
// at all: two savers on one Windows directory would both run.
std::optional<std::filesystem::path> lock_place(const std::filesystem::path& lock_dir) {
    if (private_dir(lock_dir, 0)) return lock_dir;
    const std::filesystem::path& windir = session().windows_dir();
    std::error_code ec;
    std::filesystem::create_directories(windir.parent_path(), ec);
    if (private_dir(windir, 055)) return windir;
    return std::nullopt;
}

}  // namespace

void Task::start(Module& module, const std::filesystem::path& lock_dir, bool the_runs) {
    module_ = &module;
    instance_ = HINSTANCE(session().handles.allocate(HandleKind::Instance, &module));
    if (lock_dir.empty()) return;
    std::optional<std::filesystem::path> place = lock_place(lock_dir);
    if (!place) {
        say("neither " + lock_dir.string() + " nor " + session().windows_dir().string() +
            " is a directory of this user's alone: no instance lock");
        return;
    }
    std::filesystem::path path = lock_path(*place, module);
    lock_ = open_lock_file(path);
    if (!lock_.valid()) return;
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0) return;
    // Someone else runs this module: that instance is the previous one.
    lock_ = Fd();
    if (the_runs) return;
    previous_ = HINSTANCE(session().handles.allocate(HandleKind::Instance, &module));
}

bool Task::take_proc_instance_failure() {
    bool fail = fail_next_proc_instance_;
    fail_next_proc_instance_ = false;
    return fail;
}

}  // namespace platform::kernel
