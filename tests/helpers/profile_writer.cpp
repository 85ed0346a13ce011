// profile_writer WINDIR KEY COUNT [SIZE]: writes COUNT values to the key
// KEY of section "Test" in control.ini, one after the other: the value of
// write n is the text "n:" followed by SIZE copies of the letter of n, so
// that a reader can tell a whole value from a part of one.
#include "backends/headless/headless.h"
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: profile_writer WINDIR KEY COUNT [SIZE]\n");
        return 2;
    }
    std::string key = argv[2];
    int count = std::atoi(argv[3]);
    std::size_t size = argc > 4 ? static_cast<std::size_t>(std::atol(argv[4])) : 8;
    platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(platform::Size{64, 64},
                                                                                      std::deque<platform::headless::ScriptEvent>{}),
                              platform::application_image(), {argv[1], std::string(argv[1]) + "-locks", {}, {}});
    for (int n = 0; n < count; ++n) {
        std::string value = std::to_string(n) + ":" + std::string(size, static_cast<char>('a' + n % 26));
        if (!WritePrivateProfileString("Test", key.c_str(), value.c_str(), "control.ini")) {
            std::fprintf(stderr, "write %d failed\n", n);
            return 1;
        }
    }
    return 0;
}
