#include "support/xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::nullopt;
}

std::unique_ptr<Xvfb> Xvfb::start(int width, int height, std::string& why_not) {
    std::optional<std::string> program = find_program("Xvfb");
    if (!program) {
        why_not = "Xvfb is not installed: the tests of the SDL backend skip";
        return nullptr;
    }
    // A display number of this process's own; a busy one is skipped.
    for (int n = 100 + ::getpid() % 800, tries = 0; tries < 20; ++n, ++tries) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        auto x = std::unique_ptr<Xvfb>(new Xvfb);
        x->display_ = ":" + std::to_string(n);
        x->server_ = std::make_unique<Child>(
            std::vector<std::string>{*program, x->display_, "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
            ProcessOptions{});
        for (int i = 0; i < 300 && x->server_->running(); ++i) {
            if (std::filesystem::exists(socket)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return x;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    why_not = "Xvfb did not come up: the tests of the SDL backend skip";
    return nullptr;
}

Xvfb::~Xvfb() {
    if (server_) {
        server_->kill(SIGTERM);
        server_->wait();
    }
}

ProcessResult Xvfb::client(const std::vector<std::string>& argv) const {
    std::vector<std::string> args = argv;
    if (auto p = find_program(args[0])) args[0] = *p;
    ProcessOptions options;
    options.env["DISPLAY"] = display_;
    options.timeout = std::chrono::seconds(20);
    return run_process(args, options);
}

}  // namespace testsupport
