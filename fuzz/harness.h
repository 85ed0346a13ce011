// What the harnesses that run the platform share: a Windows directory of the
// fuzzer's own, and a fuzzed script made fit for a run.
#pragma once

#include "backends/headless/script.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

namespace fuzz {

// Made once a process, in the temporary folder.
inline std::filesystem::path windows_dir() {
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "zembrast-fuzz-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        return std::filesystem::path(templ);
    }();
    return dir;
}

// The script's events, or false for a script that is refused or runs longer
// than 20 s (beyond that a run is the same timer ticks again and again).
// Snapshots are dropped: the fuzzer writes no files of its own.
inline bool script_of(const std::string& text, platform::Size screen, std::deque<platform::headless::ScriptEvent>& out) {
    platform::headless::ScriptError error;
    if (!platform::headless::parse_script(text, screen, out, error)) return false;
    for (auto& e : out) {
        if (e.time > 20000) return false;
        e.snapshot = false;
    }
    return true;
}

}  // namespace fuzz
