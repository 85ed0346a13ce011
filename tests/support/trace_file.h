// The trace a run wrote: its lines, and the calls of one function.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> trace_lines(const std::filesystem::path& trace);
// The lines of one function, without their times.
std::vector<std::string> trace_calls(const std::filesystem::path& trace, const std::string& function);

}  // namespace testsupport
