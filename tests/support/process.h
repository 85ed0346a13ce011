// Runs a program as a child process with an environment of the test's
// choosing, and collects its exit status and output.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int status = -1;    // the exit status; 128 + n when signal n ended it
    std::string out;
    std::string err;
    bool timed_out = false;
};

struct ProcessOptions {
    std::map<std::string, std::string> env;  // added to (or, empty, removed from) the test's own
    std::chrono::milliseconds timeout{60000};
    std::string err_file;  // a Child's stderr, written there (else the test's own)
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options);

// The program's full name, found on PATH.
std::optional<std::string> find_program(const std::string& name);

// A user to run a program as that refuses root or must not be root's: a
// system user of the tests' own, made when missing; "" when the tests do
// not run as root (they run as that user themselves); none, with the
// reason, when it cannot be made.
std::optional<std::string> throwaway_user(std::string& why_not);

// A child that runs on while the test goes on.
class Child {
public:
    Child(const std::vector<std::string>& argv, const ProcessOptions& options);
    ~Child();
    int pid() const { return pid_; }
    bool running();
    void kill(int signal);
    int wait();  // the exit status, as in ProcessResult
    // The exit status, or none when it still runs after the time.
    std::optional<int> wait_for(std::chrono::milliseconds time);

private:
    int pid_ = -1;
    int status_ = -1;
};

}  // namespace testsupport
