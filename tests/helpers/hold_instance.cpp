// hold_instance WINDIR LOCKDIR READY: runs as an instance of the module
// (holding its lock) until it is killed, so that a test can start a second
// one; the file READY appears once the instance is up.
#include "backends/headless/headless.h"
#include "session.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(platform::Size{64, 64},
                                                                                      std::deque<platform::headless::ScriptEvent>{}),
                              platform::application_image(), {argv[1], argv[2]});
    if (std::FILE* ready = std::fopen(argv[3], "w")) {
        std::fputs(session.task.previous_instance() ? "second\n" : "first\n", ready);
        std::fclose(ready);
    }
    for (;;) ::pause();
}
