// A Wayland compositor of the test's own, headless: sway (with the layer
// shell and the input inhibitor, optionally Xwayland) or weston (neither),
// run as the throw-away user (sway refuses root) in a private runtime
// folder, and the clients of the test run in its session: wtype for keys,
// grim for pictures, swaymsg, foot.
#pragma once

#include "support/png.h"
#include "support/process.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class Compositor {
public:
    enum class Kind { Sway, Weston };
    // None, with the reason, when the compositor or the user cannot be had.
    // `options`: more of the compositor's own command line (weston's
    // --transform, say); `sway_config`: more lines of sway's configuration
    // (a bar, say); `host`: a sway to run this one in (outputs WL-1 and
    // WL-2, windows of the host's, whose closing unplugs them).
    static std::unique_ptr<Compositor> start(Kind kind, const std::filesystem::path& dir, bool xwayland,
                                             std::string& why_not, const std::vector<std::string>& options = {},
                                             const std::string& sway_config = "", const Compositor* host = nullptr);
    ~Compositor();

    // The command in the session as the user: only the environment a
    // desktop gives, and `extra`.
    std::vector<std::string> as_user(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& extra = {}) const;
    ProcessResult run(const std::vector<std::string>& argv) const;
    // Makes the file or folder the user's.
    void give(const std::filesystem::path& path) const;

    // Keeps a keyboard plugged in (a long-lived wtype), so that no key of
    // the test is lost to a keyboard coming.
    void keep_keyboard();
    // Types the text, or presses the named key (-k).
    void type(const std::string& text) const;
    void press(const std::string& key) const;
    // sway's outputs: another one; a picture of one by name (weston's: of
    // them all).
    void add_output() const;
    Image shot(const std::string& output) const;
    // The X display sway's Xwayland answers on, once it does ("" and the
    // reason when it does not, or the number is another server's).
    std::string x_display(std::string& why_not) const;

private:
    Compositor() = default;

    Kind kind_ = Kind::Sway;
    std::string user_;  // empty: the tests' own
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::filesystem::path runtime_;
    std::filesystem::path home_;
    std::string socket_;
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> keyboard_;
};

}  // namespace testsupport
