#include "startup/holder_handoff.h"

#include "base/say.h"
#include "holder/held_profile.h"
#include "holder/wire.h"
#include "startup/make_backend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform::startup {

namespace {

// The holder beside the program in the build, or where the package puts it.
std::filesystem::path holder_path() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = self.parent_path();
    std::filesystem::path beside = dir / "zembrast-holder";
    if (std::filesystem::exists(beside, ec)) return beside;
    return (dir / ZEMBRAST_HOLDER_FROM_BIN).lexically_normal();
}

}  // namespace

bool held_by_holder(const Settings& settings, const RunKind& kind) {
    return kind.must_lock() && settings.holder_socket < 0 && settings.backend != Settings::BackendKind::Headless &&
           !uses_wayland(settings, kind) && !settings.x11_display.empty();
}

std::string hand_to_holder(char** argv, Fd& told, const std::string& profile) {
    // The program's own file, open: the holder starts it again from this,
    // the very program, even if a newer one is put in its place meanwhile.
    int program = ::open("/proc/self/exe", O_RDONLY);
    if (program < 0) return "a password-protected saver cannot start its lock's holder: " + in_words(errno);
    std::string why;
    Fd kept = holder::seal_profile(profile, why);
    if (!kept.valid()) {
        ::close(program);
        return "a password-protected saver " + why;
    }
    if (told.valid()) ::fcntl(told.get(), F_SETFD, 0);
    std::string path = holder_path().string();
    std::vector<std::string> args = {path, "--program", std::to_string(program), "--profile", std::to_string(kept.get())};
    if (told.valid()) args.insert(args.end(), {"--told", std::to_string(told.get())});
    args.push_back("--");
    for (char** a = argv; *a; ++a) args.emplace_back(*a);
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(path.c_str(), holder_argv.data());
    int error = errno;
    ::close(program);
    return "a password-protected saver does not run without its lock's holder, " + path + ": " + in_words(error);
}

bool check_holder_socket(int socket, std::string& error) {
    int type = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) {
        error = "ZEMBRAST_HOLDER_FD names " + std::to_string(socket) + ", which is no socket of a lock's holder";
        return false;
    }
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    return true;
}

bool read_holder_profile(int fd, std::string& text, std::string& error) {
    std::optional<std::string> kept = holder::read_profile(fd);
    if (!kept) {
        error = "ZEMBRAST_HOLDER_PROFILE names " + std::to_string(fd) + ", which is no control.ini of a lock's holder";
        return false;
    }
    ::close(fd);
    text = std::move(*kept);
    return true;
}

// Ignored and let through: a signal held back stays pending, ignored or not.
void leave_ending_to_holder() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
        ::signal(signal, SIG_IGN);
        sigaddset(&ending, signal);
    }
    ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

}  // namespace platform::startup
