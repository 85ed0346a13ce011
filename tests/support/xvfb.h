// An X server of the test's own (Xvfb), for the tests of the SDL backend.
// Without Xvfb on the machine those tests skip and say why.
#pragma once

#include "support/process.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class Xvfb {
public:
    // None when Xvfb is not installed or does not come up.
    static std::unique_ptr<Xvfb> start(int width, int height, std::string& why_not);
    ~Xvfb();

    const std::string& display() const { return display_; }
    // Runs an X client (xdotool, xwininfo, import) on this display.
    ProcessResult client(const std::vector<std::string>& argv) const;

private:
    Xvfb() = default;
    std::string display_;
    int pid_ = -1;
};

std::optional<std::string> find_program(const std::string& name);

}  // namespace testsupport
