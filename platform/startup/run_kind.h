// What kind of run the command line and the settings make, decided once at
// start-up and handed on as one value: the settings of the module, or a
// screen saver run -- on the whole display, in a window another program
// lends, and protected by the password or not.
#pragma once

#include "backends/backend.h"
#include "kernel/image.h"
#include "startup/settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::startup {

struct RunKind {
    // The host starts a screen saver (a module whose description begins
    // with "SCRNSAVE :") with one of its switches to make it run; only then
    // does the display become the saver's whole screen.
    bool saver = false;
    // It asks for the password before it ends ("PWProtected" in the saver's
    // section of control.ini): a lock.  Such a run ends only through the
    // prompt: control.ini as read at the start stands in for reads of it
    // that fail later (its flag and the stored password kept).
    bool protected_saver = false;
    std::filesystem::path profile;      // control.ini
    std::string profile_text;           // as read at the start, of a protected saver
    // The window xscreensaver lends the saver to draw in, on a display.
    std::optional<unsigned long> host_window;
    // Who named it, for the lines that say it is not usable.
    std::string host_window_source = "XSCREENSAVER_WINDOW";

    bool hosted() const { return host_window.has_value(); }
    // The lender owns the lock of a hosted run; any other protected saver
    // must hold one of its own.
    bool must_lock() const { return protected_saver && !hosted(); }
    DisplayMode display_mode() const {
        if (hosted()) return DisplayMode::Hosted;
        return saver ? DisplayMode::Fullscreen : DisplayMode::Windowed;
    }
};

// The module's command line of the program's arguments.  xscreensaver
// adds arguments of its own to a saver's command: "--window-id ID" or
// "-window-id ID" (the preview pane of its settings), "-root" and "-window"
// (the full screen).  Those are taken off, the window kept in `window`, and
// the module is handed the saver switch given (or /s).  Any other command
// line, theirs among other words too, reaches the module as it is.  None,
// with the reason, for a window switch without its window.
std::optional<std::string> module_command_line(const std::vector<std::string>& args,
                                               std::optional<std::string>& window, std::string& error);

// None, with a one-line reason, for a setting of a saver run that is not
// usable, and for a saver whose control.ini is there but cannot be read:
// it cannot know whether it is protected.  window_argument: the window a host named on the command line,
// which stands before XSCREENSAVER_WINDOW.
std::optional<RunKind> run_kind(const ModuleImage& image, const std::string& command_line, const Settings& settings,
                                const std::optional<std::string>& window_argument, std::string& error);

}  // namespace platform::startup
