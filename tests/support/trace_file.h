// The trace a run wrote: its lines, and the calls of one function.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> trace_lines(const std::filesystem::path& trace);
// The lines of one function, without their times.
std::vector<std::string> trace_calls(const std::filesystem::path& trace, const std::string& function);
// In the order they came, which of the calls were made: each call whose
// line (without its time) begins with one of the texts, by its function.
std::vector<std::string> trace_order(const std::filesystem::path& trace, const std::vector<std::string>& calls);

// Whether the trace holds the lines in this order, others between them
// allowed.  A word "_" stands for any word (a handle, a time); a line
// ending in "..." for any words after.  On failure it shows both.
::testing::AssertionResult ReadsInOrder(const std::vector<std::string>& trace, const std::vector<std::string>& expected);

// Where the run's one MoveWindow put its window ("MoveWindow <hwnd> x y cx
// cy ..."): the prompt's place, in a saver's run; none unless there is
// exactly one.
struct Placed {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool contains(int px, int py) const { return px >= x && px < x + cx && py >= y && py < y + cy; }
};
std::optional<Placed> only_move(const std::filesystem::path& trace);

}  // namespace testsupport
