#include "support/scenario.h"

#include "support/labels.h"
#include "support/run_env.h"
#include "support/trace_file.h"

#include <sstream>
#include <thread>

namespace testsupport {

std::string zembrast_binary() {
    runs_the_program();
    return ZEMBRAST_BINARY;
}

void copy_program(const std::filesystem::path& dir) {
    std::filesystem::path program = zembrast_binary();
    for (const char* name : {"zembrast", "zembrast-holder"})
        std::filesystem::copy_file(program.parent_path() / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

std::unique_ptr<Child> hold_instance(const std::filesystem::path& windows_dir, const std::filesystem::path& lock_dir,
                                     std::string& said) {
    std::filesystem::path ready = lock_dir.parent_path() / "instance.ready";
    // A file left by an earlier holder would end the wait below at once and pass on that holder's
    // answer.
    std::filesystem::remove(ready);
    auto holder = std::make_unique<Child>(
        std::vector<std::string>{HOLD_INSTANCE, windows_dir.string(), lock_dir.string(), ready.string()}, ProcessOptions{});
    // At most 1000 waits of 10 ms, about ten seconds; a holder that ends early stops the loop too.
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready) && holder->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A missing file reads as "", which is the answer for a holder that did not come up.
    said = read_file(ready);
    if (!said.empty() && said.back() == '\n') said.pop_back();
    return holder;
}

Scenario::Scenario() {
    env = run_environment(tmp.path());
    env["ZEMBRAST_TRACE"] = (tmp / "trace.txt").string();
    env["ZEMBRAST_SCRIPT"] = (tmp / "script.txt").string();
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
