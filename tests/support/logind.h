// The tests' own systemd-logind (helpers/fake_logind.py), for the programs
// that start the saver before the system sleeps or when the session is
// locked (swayidle, xss-lock), on a machine that runs none: a system bus of
// its own, the sleep and the session's Lock sent when the test says, and
// what the programs did there written down as events.
#pragma once

#include "support/process.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

class FakeLogind {
public:
    // None, with the reason, when it cannot run (no dbus-daemon, no
    // python3-gi) or does not come up.
    static std::unique_ptr<FakeLogind> start(const std::filesystem::path& dir, std::string& why_not);
    ~FakeLogind();

    // DBUS_SYSTEM_BUS_ADDRESS for the programs that are to use it.
    std::string bus_address() const;
    // How many times the event ("inhibited", "released", "locked-hint
    // true", ...) has been written down; whether it has been, within the
    // tests' patience, `times` times at least.
    int count(const std::string& event) const;
    bool seen(const std::string& event, int times = 1) const;
    // The system is about to sleep (PrepareForSleep); the session is to
    // be locked (Lock).
    void sleep();
    void lock();

private:
    FakeLogind() = default;
    std::filesystem::path dir_;
    std::unique_ptr<Child> child_;
};

}  // namespace testsupport
