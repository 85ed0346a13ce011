/*
 * Runs a private X server as a child process and points X clients at it. The start function finds
 * the server on the PATH, forks it and learns its display number through a pipe. The object it
 * returns owns the child, and its destructor ends and reaps it. A client gets the number through
 * DISPLAY, so it can run only after a successful start.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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
    // The server picks a free display itself and writes its number, once
    // it is ready, to the pipe it is given: tests side by side never share.
    int fds[2];
    if (::pipe(fds) != 0) {
        why_not = "no pipe for Xvfb";
        return nullptr;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 3);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        ::execl(program->c_str(), program->c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
                "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    auto x = std::unique_ptr<Xvfb>(new Xvfb);
    // From here the object owns the child, so the early return below still ends it through the
    // destructor. A failed fork leaves -1, which the destructor skips.
    x->pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The wait is up to 20 seconds for each byte. A child that exits early closes the pipe's last
    // write end, so read returns 0 and the loop ends at once.
    for (char c; ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    ::close(fds[0]);
    if (number.empty()) {
        why_not = "Xvfb did not come up: the tests of the SDL backend skip";
        return nullptr;
    }
    x->display_ = ":" + number;
    return x;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

ProcessResult Xvfb::client(const std::vector<std::string>& argv) const {
    std::vector<std::string> args = argv;
    // The command must have at least one element. A program that is not found keeps its given
    // name.
    if (auto p = find_program(args[0])) args[0] = *p;
    ProcessOptions options;
    options.env["DISPLAY"] = display_;
    options.timeout = std::chrono::seconds(20);
    return run_process(args, options);
}

}  // namespace testsupport
