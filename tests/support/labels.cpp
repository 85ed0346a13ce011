#include "support/labels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

// None outside CTest.
const char* given() { return std::getenv("ZEMBRAST_TEST_LABELS"); }

bool has(const char* labels, const std::string& label) {
    std::istringstream in(labels);
    for (std::string l; std::getline(in, l, ',');)
        if (l == label) return true;
    return false;
}

}  // namespace

void starts(const std::string& what, const std::string& label) {
    const char* labels = given();
    if (labels && !has(labels, label))
        ADD_FAILURE() << "the test starts " << what << " but is labelled " << labels << ", not " << label
                      << ": its entry in tests/labels.cmake is wrong";
}

void runs_the_program() {
    const char* labels = given();
    if (labels && has(labels, "unit"))
        ADD_FAILURE() << "the test runs the program as a process but is labelled unit: its entry in tests/labels.cmake "
                         "is wrong (headless, or the display it runs on)";
}

}  // namespace testsupport
