// What a test starts, held to the labels CTest gives it (tests/labels.cmake,
// passed in ZEMBRAST_TEST_LABELS): a test labelled unit that starts Xvfb,
// or one labelled sway that starts weston, fails and says which label it
// lacks, so that running a label runs what it claims.  A test run by hand,
// outside CTest, holds nothing.
#pragma once

#include <string>

namespace testsupport {

// The test starts what (Xvfb, say): it must carry the label.
void starts(const std::string& what, const std::string& label);
// The test runs the program itself as a process: it must not be a unit test.
void runs_the_program();

}  // namespace testsupport
