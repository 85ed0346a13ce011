// hold_instance WINDIR LOCKDIR READY: runs as an instance of the module
// (holding its lock) until it is killed, so that a test can start a second
// one; the file READY appears once the instance is up.
#include "backends/headless/headless.h"
#include "session.h"

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(platform::Size{64, 64},
                                                                                      std::deque<platform::headless::ScriptEvent>{}),
                              platform::application_image(), {argv[1], argv[2], {}, {}});
    // Written whole, then renamed: the test never reads half of it.
    std::string tmp = std::string(argv[3]) + ".tmp";
    if (std::FILE* ready = std::fopen(tmp.c_str(), "w")) {
        std::fputs(session.task.previous_instance() ? "second\n" : "first\n", ready);
        std::fclose(ready);
        std::rename(tmp.c_str(), argv[3]);
    }
    for (;;) ::pause();
}
