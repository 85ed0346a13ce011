// An X server of the test's own: Xvfb, for the tests of the X11 backend;
// or Xorg with its dummy driver and two monitors side by side, for the tests
// of several monitors.  Without the server on the machine those tests skip
// and say why.
#pragma once

#include "support/process.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class XServer {
public:
    // None when Xvfb is not installed or does not come up.  With screens of
    // the same size besides the first (:N.1, ...), of the depth, and Xvfb's
    // other arguments (-extension MIT-SHM, say, to go without one).
    static std::unique_ptr<XServer> xvfb(int width, int height, std::string& why_not, int screens = 1, int depth = 24,
                                         const std::vector<std::string>& extra = {});
    // Two monitors of 1280 x 720, the primary on the left.
    static std::unique_ptr<XServer> xorg_two_monitors(std::string& why_not);
    ~XServer();

    const std::string& display() const { return display_; }
    // Runs an X client (xdotool, xwininfo, import) on this display.
    ProcessResult client(const std::vector<std::string>& argv) const;

private:
    XServer() = default;
    // Starts the server, which picks a free display and says which once it
    // is ready.
    static std::unique_ptr<XServer> launch(const std::vector<std::string>& argv, std::string& why_not);
    std::string display_;
    int pid_ = -1;
    std::string config_dir_;  // Xorg's, removed with the server
};

}  // namespace testsupport
