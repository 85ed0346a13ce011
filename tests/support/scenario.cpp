#include "support/scenario.h"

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

std::vector<std::string> Scenario::trace() const {
    std::istringstream in(read_file(tmp / "trace.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> Scenario::calls(const std::string& f) const {
    std::vector<std::string> out;
    for (const std::string& l : trace()) {
        std::string rest = l.substr(l.find(' ') + 1);
        if (rest.rfind(f + " ", 0) == 0 || rest == f) out.push_back(rest);
    }
    return out;
}

std::string Scenario::ini() const { return read_file(tmp / "windows" / "control.ini"); }

void Scenario::write_ini(const std::string& text) const { write_file(tmp / "windows" / "control.ini", text); }

}  // namespace testsupport
