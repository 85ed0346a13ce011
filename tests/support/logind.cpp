#include "support/logind.h"

#include "support/temp_dir.h"
#include "support/xsaver.h"

#include <csignal>

namespace testsupport {

namespace fs = std::filesystem;

std::unique_ptr<FakeLogind> FakeLogind::start(const fs::path& dir, std::string& why_not) {
    if (!find_program("dbus-daemon")) {
        why_not = "dbus-daemon is not installed: the tests' logind cannot run";
        return nullptr;
    }
    if (run_process({"/usr/bin/python3", "-c", "from gi.repository import Gio"}, {}).status != 0) {
        why_not = "python3-gi is not installed: the tests' logind cannot run";
        return nullptr;
    }
    std::unique_ptr<FakeLogind> l(new FakeLogind);
    l->dir_ = dir;
    fs::create_directories(dir);
    // Its bus is for the test's throw-away user too.
    fs::permissions(dir, fs::perms::all);
    l->child_ = std::make_unique<Child>(std::vector<std::string>{SOURCE_DIR "/tests/helpers/fake_logind.py", dir.string()},
                                        ProcessOptions{});
    if (!l->seen("owned")) {
        why_not = "the tests' logind did not come up";
        return nullptr;
    }
    return l;
}

FakeLogind::~FakeLogind() {
    child_->kill(SIGTERM);
    if (!child_->wait_for(std::chrono::seconds(5))) child_->kill(SIGKILL);
}

std::string FakeLogind::bus_address() const { return "unix:path=" + (dir_ / "bus").string(); }

int FakeLogind::count(const std::string& event) const {
    std::string events = read_file(dir_ / "events"), line = event + "\n";
    int n = 0;
    for (size_t at = events.find(line); at != std::string::npos; at = events.find(line, at + 1))
        if (at == 0 || events[at - 1] == '\n') ++n;
    return n;
}

bool FakeLogind::seen(const std::string& event, int times) const {
    return eventually([&] { return count(event) >= times; });
}

void FakeLogind::sleep() { child_->kill(SIGUSR1); }
void FakeLogind::lock() { child_->kill(SIGUSR2); }

}  // namespace testsupport
