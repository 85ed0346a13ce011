#include "startup/holder_handoff.h"

#include "base/say.h"
#include "holder/wire.h"
#include "startup/make_backend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

std::optional<int> number(std::string_view text) {
    int n = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, n).ptr != end) return std::nullopt;
    return n;
}

}  // namespace

bool held_by_holder(const Settings& settings, const RunKind& kind) {
    return kind.must_lock() && settings.holder_socket < 0 && settings.backend != Settings::BackendKind::Headless &&
           !uses_wayland(settings, kind) && !settings.x11_display.empty();
}

std::string hand_to_holder(char** argv, Fd& told) {
    // The program's own file, open: the holder starts it again from this,
    // the very program, even if a newer one is put in its place meanwhile.
    int program = ::open("/proc/self/exe", O_RDONLY);
    if (program < 0) return "a password-protected saver cannot start its lock's holder: " + in_words(errno);
    if (told.valid()) ::fcntl(told.get(), F_SETFD, 0);
    std::string path = holder_path().string();
    std::vector<std::string> args = {path, "--program", std::to_string(program)};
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

bool holder_socket(int& socket, std::string& error) {
    socket = -1;
    const char* v = std::getenv(holder::kSocketVariable);
    if (!v) return true;
    std::optional<int> fd = number(v);
    int type = 0;
    socklen_t size = sizeof type;
    if (!fd || *fd < 0 || ::getsockopt(*fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) {
        error = std::string(holder::kSocketVariable) + " is \"" + v + "\", which is no socket of a lock's holder";
        return false;
    }
    ::fcntl(*fd, F_SETFD, FD_CLOEXEC);
    socket = *fd;
    return true;
}

GuessesSoFar guesses_so_far() {
    GuessesSoFar so_far;
    const char* v = std::getenv(holder::kGuessesVariable);
    if (!v) return so_far;
    std::string_view text(v);
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return so_far;
    std::optional<int> guesses = number(text.substr(0, colon)), left = number(text.substr(colon + 1));
    if (guesses && left) so_far = {std::max(*guesses, 0), static_cast<Millis>(std::max(*left, 0))};
    return so_far;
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
