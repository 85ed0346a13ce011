#include "startup/holder_handoff.h"

#include "base/say.h"
#include "holder/held_profile.h"
#include "backends/wayland/wayland.h"
#include "startup/make_backend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// X11's lock, and a Wayland compositor's where it is the input inhibitor
// (sway 1.7): both go with their client.  ext-session-lock-v1 outlives it.
bool held_by_holder(const Settings& settings, const RunKind& kind) {
    if (!kind.must_lock() || settings.holder_socket >= 0 || settings.backend == Settings::BackendKind::Headless)
        return false;
    if (uses_wayland(settings, kind)) return wayland::lock_goes_with_client(settings.wayland_display);
    return !settings.x11_display.empty();
}

// The first drawing is this process, forked: it has read its settings and
// loaded itself already, and goes on while the other becomes the holder.
// Only drawings started again are the program started anew.
std::string hand_to_holder(char** argv, Fd& told, Settings& settings, const std::string& profile, bool wayland) {
    std::string path = holder_path().string();
    if (::access(path.c_str(), X_OK) != 0)
        return "a password-protected saver does not run without its lock's holder, " + path + ": " + in_words(errno);
    // The program's own file, open: the holder starts it again from this,
    // the very program, even if a newer one is put in its place meanwhile.
    Fd program(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    int ends[2];
    if (!program.valid() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return "a password-protected saver cannot start its lock's holder: " + in_words(errno);
    Fd holders(ends[0]), drawings(ends[1]);
    std::string why;
    Fd kept = holder::seal_profile(profile, why);
    if (!kept.valid()) return "a password-protected saver " + why;
    pid_t holder = ::getpid();
    pid_t drawing = ::fork();
    if (drawing < 0) return "a password-protected saver cannot start its lock's holder: " + in_words(errno);
    if (drawing == 0) {
        // Killed with the holder: a drawing without its lock is nothing.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != holder) ::_exit(2);
        told = Fd();  // the holder's to tell
        settings.holder_socket = drawings.release();
        return "";
    }
    for (int fd : {program.get(), kept.get(), holders.get(), told.valid() ? told.get() : -1})
        if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
    std::vector<std::string> args = {path,      "--program", std::to_string(program.get()),
                                     "--profile", std::to_string(kept.get()), "--drawing",
                                     std::to_string(drawing), "--socket", std::to_string(holders.get())};
    if (told.valid()) args.insert(args.end(), {"--told", std::to_string(told.get())});
    if (wayland) args.push_back("--wayland");
    args.push_back("--");
    for (char** a = argv; *a; ++a) args.emplace_back(*a);
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(path.c_str(), holder_argv.data());
    int error = errno;
    ::kill(drawing, SIGKILL);
    while (::waitpid(drawing, nullptr, 0) < 0 && errno == EINTR) {
    }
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
