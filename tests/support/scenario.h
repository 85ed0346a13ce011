// Scenario tests: the zembrast program itself, run headless with a script,
// judged by what a user would see: the exit status, stderr, the trace, the
// snapshots and control.ini.
#pragma once

#include "support/process.h"
#include "support/temp_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class Scenario {
public:
    Scenario();

    // Runs "zembrast <args>" with the script; ZEMBRAST_* point into the
    // scenario's own directory.
    ProcessResult run(const std::vector<std::string>& args, const std::string& script);

    std::vector<std::string> trace() const;                      // lines, with their times
    std::vector<std::string> calls(const std::string& f) const;  // one function's lines, without times
    std::string ini() const;
    void write_ini(const std::string& text) const;
    std::filesystem::path path(const std::string& name) const { return tmp / name; }

    std::map<std::string, std::string> env;  // the run's environment, changed at will
    TempDir tmp;
};

std::string zembrast_binary();
// The program's files copied into the folder, as a package puts them beside
// each other: the program and the holder of its X11 lock.
void copy_program(const std::filesystem::path& dir);

// Another instance of the module (the hold_instance helper) on the Windows
// directory, with its lock in the lock directory, running until the child
// goes; it says whether it is the "first" or a "second", or "" when it did
// not come up.
std::unique_ptr<Child> hold_instance(const std::filesystem::path& windows_dir, const std::filesystem::path& lock_dir,
                                     std::string& said);

}  // namespace testsupport
