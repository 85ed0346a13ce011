// The dialogs' font the tests rely on: what fits in a field, where a control
// is, depends on its widths.  Every run of the tests draws with Liberation
// Sans (the platform's Arial metrics), never with whatever the machine has
// besides.
#pragma once

#include <string>

namespace testsupport {

// The directory for ZEMBRAST_FONT_DIR; the test fails when the font is not
// installed.
std::string pinned_font_dir();

}  // namespace testsupport
