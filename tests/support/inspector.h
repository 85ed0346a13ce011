// Looks from inside a dialog while it runs: a message filter of the test's
// calls the looks, one each time the script presses F12 in a dialog's loop,
// with the active window (the dialog).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

// Installs the filter; the looks are taken in order.
void look_on_f12(std::vector<std::function<void(HWND)>> looks);
// Whether the script pressed F12 as often as the test looks.
::testing::AssertionResult EveryLookTaken();

}  // namespace testsupport
