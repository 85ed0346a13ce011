// The environment of one run of zembrast in a test: the run's files in the
// test's own folder, and nothing of the desktop the tests run on -- its
// scale, its fonts, its display, xscreensaver's window -- but what the test
// names.  Headless, or on the X display given.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// The variables to set (an empty value: to unset) for a run whose Windows
// directory is dir/windows and whose instance lock is under dir.
std::map<std::string, std::string> run_environment(const std::filesystem::path& dir, const std::string& x_display = "");

}  // namespace testsupport
