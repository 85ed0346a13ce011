// Tests of the program on a real X server: the server (Xvfb, or Xorg with two
// monitors), the environment of a run, a saver started and waited for until
// it holds its lock, X clients of the test's (xdotool, import, xwininfo,
// x_window), and waits for what the trace or the screen come to show --
// never a fixed sleep.
#pragma once

#include "support/png.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Whether the condition comes true within fifteen seconds.
bool eventually(const std::function<bool()>& condition);

class XSaverTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The server to start; Xvfb of 1280 x 720 unless a test says otherwise.
    virtual std::unique_ptr<XServer> StartServer(std::string& why_not);

    // The environment of a run of zembrast on the server.
    ProcessOptions Options();
    // Starts zembrast /s and waits until it holds the keyboard and the
    // pointer (or has ended).
    std::unique_ptr<Child> StartSaver();
    // Whether a client other than the test's holds the keyboard and the
    // pointer; whether the pointer's shape is empty (hidden).
    bool Grabbed();
    // The settings' window ("Zembrast"), once it is seen; "" when it never is.
    std::string SettingsWindow();
    bool PointerHidden();

    // Runs xdotool with the arguments; fails the test when it fails.
    void Xdo(const std::vector<std::string>& args);
    // Brings a prompt (the n-th of the run) with a key, types the text and
    // Enter, and closes the notice of a wrong password with Enter.
    void TypeAWrongPassword(const std::string& text, int prompt = 1);
    // Moves the pointer to (x, y): whether it comes to stay left of x = limit
    // (put back there at once, if it went beyond).
    bool PointerKeptLeftOf(int limit, int x, int y);
    // Whether the trace comes to hold the text so many times.
    bool TraceHas(const std::string& text, int times);
    // A screenshot of the window (or of the whole screen).
    Image Shot(const std::string& window = "root");
    // A window of another client's (x_window with the arguments); its id once
    // it is up.  OtherReport tells it to stop and gives its report.
    std::string OtherClient(const std::vector<std::string>& args);
    std::string OtherReport();

    std::unique_ptr<XServer> x_;
    TempDir tmp_;
    std::string trace_ = (tmp_ / "trace.txt").string();
    std::string trace_level_;  // ZEMBRAST_TRACE_LEVEL: none, the calls only
    std::string scale_ = "1";
    std::map<std::string, std::string> env_;  // the run's environment besides (an empty value: unset)
    std::unique_ptr<Child> other_;
};

constexpr auto kExit = std::chrono::seconds(10);

}  // namespace testsupport
