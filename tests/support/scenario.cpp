#include "support/scenario.h"

#include "support/trace_file.h"

#include <sstream>

namespace testsupport {

std::string zembrast_binary() { return ZEMBRAST_BINARY; }

Scenario::Scenario() {
    env = {{"ZEMBRAST_BACKEND", "headless"},
           {"ZEMBRAST_WINDIR", (tmp / "windows").string()},
           {"ZEMBRAST_TRACE", (tmp / "trace.txt").string()},
           {"ZEMBRAST_SCRIPT", (tmp / "script.txt").string()},
           {"XDG_RUNTIME_DIR", tmp.path().string()},
           {"ZEMBRAST_SCREEN", ""}};
}

ProcessResult Scenario::run(const std::vector<std::string>& args, const std::string& script) {
    write_file(tmp / "script.txt", script);
    std::vector<std::string> argv{zembrast_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env = env;
    return run_process(argv, options);
}

std::vector<std::string> Scenario::trace() const { return trace_lines(tmp / "trace.txt"); }

std::vector<std::string> Scenario::calls(const std::string& f) const { return trace_calls(tmp / "trace.txt", f); }

std::string Scenario::ini() const { return read_file(tmp / "windows" / "control.ini"); }

void Scenario::write_ini(const std::string& text) const { write_file(tmp / "windows" / "control.ini", text); }

}  // namespace testsupport
