// Tests that run the platform (and the module linked with it) inside the
// test process, headless.  CTest runs every test in a process of its own,
// so the module's statics start from zero in each.
#pragma once

#include "session.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PlatformTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Brings the platform up with the module's image, a headless screen
    // and a script; the trace goes to a file of the test's.
    void Start(const std::string& script = "", platform::Size screen = {640, 480});
    void StartWith(std::unique_ptr<platform::Backend> backend);
    // Runs WinMain as the start-up does; its result, or the status of a run
    // that the backend stopped.
    int RunWinMain(const char* command_line);

    std::vector<std::string> TraceLines() const;
    // The trace lines of one function, without their times.
    std::vector<std::string> Calls(const std::string& function) const;
    std::filesystem::path Ini() const { return tmp / "windows" / "control.ini"; }

    TempDir tmp;
    std::unique_ptr<platform::Session> session;
};

// Compares two lists line by line and shows both when they differ.
::testing::AssertionResult SameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace testsupport
