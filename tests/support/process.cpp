#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

std::vector<std::string> environment(const ProcessOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        std::size_t eq = s.find('=');
        if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const auto& [k, v] : options.env) {
        // An empty value removes an inherited variable instead of setting it to nothing.
        if (v.empty()) env.erase(k);
        else env[k] = v;
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

int spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int out_fd, int err_fd) {
    std::vector<std::string> env = environment(options);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A test that dies leaves none of its programs behind (holding the
        // output that CTest waits on to end).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        if (out_fd >= 0) ::dup2(out_fd, 1);
        if (err_fd < 0 && !options.err_file.empty())
            err_fd = ::open(options.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err_fd >= 0) ::dup2(err_fd, 2);
        ::execve(args[0], args.data(), envp.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

// An exit with 3 gives 3, a death by SIGKILL (9) gives 137. The result is never negative, which
// lets Child use a negative status_ for "not reaped yet".
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
    // The parent closes its copies of the write ends right after this, or the reads below would
    // never see end of file.
    int pid = spawn(argv, options, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    ProcessResult r;
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    // Both pipes are watched together: a child that fills one while the parent waits on the other
    // would hang.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, because a pipe closed without data must still be read to get
            // the 0 that ends it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    // Pipes are still open here only when the loop was left early.
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = decode(status);
    return r;
}

Child::Child(const std::vector<std::string>& argv, const ProcessOptions& options) {
    pid_ = spawn(argv, options, -1, -1);
}

Child::~Child() {
    // Killing alone would leave a zombie; the wait collects it.
    if (running()) {
        kill(SIGKILL);
        wait();
    }
}

bool Child::running() {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_ >= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = decode(status);
        return false;
    }
    return true;
}

void Child::kill(int signal) {
    // Once reaped, the process number may belong to another process, so nothing is sent any more.
    if (status_ < 0) ::kill(pid_, signal);
}

std::optional<int> Child::wait_for(std::chrono::milliseconds time) {
    auto deadline = std::chrono::steady_clock::now() + time;
    while (running()) {
        // Time running out gives no value and leaves the child running; the caller decides what to
        // do with it.
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        ::usleep(10000);
    }
    return status_;
}

int Child::wait() {
    if (status_ >= 0) return status_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = decode(status);
    return status_;
}

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::nullopt;
}

std::optional<std::string> throwaway_user(std::string& why_not) {
    if (::geteuid() != 0) return std::string();
    const std::string name = "zembrast-host";
    auto exists = [&] { return run_process({"/usr/bin/id", "-u", name}, {}).status == 0; };
    if (exists()) return name;
    // Tests run side by side: one makes the user, the others wait for it.
    int lock = ::open("/tmp/zembrast-tests-user.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    if (exists()) return name;
    auto useradd = find_program("useradd");
    if (!useradd) useradd = "/usr/sbin/useradd";
    ProcessResult r = run_process({*useradd, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name}, {});
    if (r.status != 0 && !exists()) {
        why_not = "cannot make a user to run the program as: " + r.err;
        return std::nullopt;
    }
    return name;
}

}  // namespace testsupport
