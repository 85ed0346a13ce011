// The trace a run wrote: its lines, and the calls of one function.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> trace_lines(const std::filesystem::path& trace);
// The lines of one function, without their times.
std::vector<std::string> trace_calls(const std::filesystem::path& trace, const std::string& function);
// In the order they came, which of the calls were made: each call whose
// line (without its time) begins with one of the texts, by its function.
std::vector<std::string> trace_order(const std::filesystem::path& trace, const std::vector<std::string>& calls);

}  // namespace testsupport
