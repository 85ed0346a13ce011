#include "support/x_server.h"

#include "support/labels.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

std::unique_ptr<XServer> XServer::launch(const std::vector<std::string>& argv, std::string& why_not) {
    // The server writes the display it picked, once it is ready, to the pipe
    // it is given: tests side by side never share one.
    int fds[2];
    if (::pipe(fds) != 0) {
        why_not = "no pipe for the X server";
        return nullptr;
    }
    std::vector<char*> args;
    // execv wants pointers to non-const char but does not change the strings. The array is built
    // before the fork, so the child has nothing to allocate.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child moves the pipe's writing end to descriptor 3, the number the callers pass with
    // -displayfd. The parent closes its own copy of that end; otherwise the read below would see
    // no end of file when the server dies early.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, whatever ends it
        ::close(fds[0]);
        ::dup2(fds[1], 3);
        // The server's standard streams go to /dev/null, which keeps its messages out of the
        // test's output.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // From here the object owns the process, so the early return below also stops and reaps it.
    // The constructor is private, which rules out make_unique.
    auto x = std::unique_ptr<XServer>(new XServer);
    x->pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads byte by byte up to the newline, the end of file or 20 seconds without a byte; the
    // limit starts again with each byte.
    for (char c; ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    ::close(fds[0]);
    if (number.empty()) {
        why_not = argv[0] + " did not come up";
        return nullptr;
    }
    // "5" and a newline on the pipe give display ":5".
    x->display_ = ":" + number;
    return x;
}

std::unique_ptr<XServer> XServer::xvfb(int width, int height, std::string& why_not, int screens, int depth,
                                       const std::vector<std::string>& extra) {
    starts("Xvfb", "xvfb");
    std::optional<std::string> program = find_program("Xvfb");
    if (!program) {
        why_not = "Xvfb is not installed: the tests on an X display skip";
        return nullptr;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // -noreset: the server stays up when its last client leaves, as a
    // desktop's does.
    std::vector<std::string> argv{*program, "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    for (int i = 0; i < screens; ++i) argv.insert(argv.end(), {"-screen", std::to_string(i), screen});
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto x = launch(argv, why_not);
    if (!x) why_not += ": the tests on an X display skip";
    return x;
}

std::unique_ptr<XServer> XServer::xorg_two_monitors(std::string& why_not) {
    starts("Xorg", "xorg");
    std::optional<std::string> xorg = find_program("Xorg");
    std::optional<std::string> xrandr = find_program("xrandr");
    if (!xorg || !xrandr || !std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so")) {
        why_not = "Xorg with the dummy driver (xserver-xorg-video-dummy) or xrandr is not installed: "
                  "the tests of several monitors skip";
        return nullptr;
    }
    std::string templ = (std::filesystem::temp_directory_path() / "zembrast-xorg-XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        why_not = "no directory for Xorg's configuration";
        return nullptr;
    }
    std::filesystem::create_directory(templ + "/conf.d");
    {
        std::ofstream conf(templ + "/xorg.conf");
        conf << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\nEndSection\n"
                "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
                "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n  VertRefresh 5.0 - 200.0\nEndSection\n"
                "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
                "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 2560 1024\n  EndSubSection\nEndSection\n";
    }
    auto x = launch({*xorg, "-displayfd", "3", "-config", templ + "/xorg.conf", "-configdir", templ + "/conf.d",
                     "-logfile", templ + "/Xorg.log", "-nolisten", "tcp", "-noreset"},
                    why_not);
    if (!x) {
        why_not += " (Xorg needs root here): the tests of several monitors skip";
        std::filesystem::remove_all(templ);
        return nullptr;
    }
    x->config_dir_ = templ;
    for (std::vector<std::string> args : {std::vector<std::string>{"xrandr", "--addmode", "DUMMY1", "1280x720"},
                                          {"xrandr", "--output", "DUMMY0", "--mode", "1280x720"},
                                          {"xrandr", "--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"}}) {
        ProcessResult r = x->client(args);
        if (r.status != 0) {
            why_not = "xrandr could not make two monitors (" + r.err + "): the tests of several monitors skip";
            return nullptr;
        }
    }
    // A full query makes the server look at its outputs again; clients that
    // ask only for the current state (SDL) see both monitors from then on.
    ProcessResult monitors = x->client({"xrandr", "--listmonitors"});
    if (monitors.out.rfind("Monitors: 2", 0) != 0) {
        why_not = "the dummy driver gave no two monitors (" + monitors.out + "): the tests of several monitors skip";
        return nullptr;
    }
    x->client({"xrandr"});
    return x;
}

XServer::~XServer() {
    // A pid of -1 passed to kill would signal every process the user may reach. Waiting for the
    // server's end leaves no zombie, and its directory is removed only afterwards.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!config_dir_.empty()) std::filesystem::remove_all(config_dir_, ec);
}

ProcessResult XServer::client(const std::vector<std::string>& argv) const {
    std::vector<std::string> args = argv;
    // A name not found on PATH is passed on as it stands.
    if (auto p = find_program(args[0])) args[0] = *p;
    ProcessOptions options;
    options.env["DISPLAY"] = display_;
    options.timeout = std::chrono::seconds(20);
    return run_process(args, options);
}

}  // namespace testsupport
