// What the user types -- a password among it -- stays in the process: no
// other process of the user's may read its memory (ptrace, /proc/PID/mem)
// and no core file is written of it.  Both processes of a lock make
// themselves so first thing: the program and its holder.
#pragma once

#ifndef __EMSCRIPTEN__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>

namespace platform {

inline void keep_memory_private() {
#ifndef __EMSCRIPTEN__  // a page's memory is the browser's to keep from other pages
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    struct rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace platform
