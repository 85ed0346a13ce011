#include "startup/holder_handoff.h"

#include "base/say.h"
#include "holder/held_profile.h"
#include "backends/wayland/wayland.h"
#include "startup/make_backend.h"
#include "startup/zygote.h"
#include "trace/trace.h"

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
// The zygote is this process forked too, after it, so that the first
// drawing starts at once: each drawing after is forked of it.
std::string hand_to_holder(Fd& told, Settings& settings, const std::string& profile, bool wayland) {
    std::string path = holder_path().string();
    if (::access(path.c_str(), X_OK) != 0)
        return "a password-protected saver does not run without its lock's holder, " + path + ": " + in_words(errno);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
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
    drawings = Fd();
    auto fail = [&](pid_t zygote, const std::string& why) {
        for (pid_t child : {drawing, zygote}) {
            if (child <= 0) continue;
            ::kill(child, SIGKILL);
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return why;
    };
    int starter[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, starter) != 0)
        return fail(-1, "a password-protected saver cannot start its lock's holder: " + in_words(errno));
    Fd asks(starter[0]), serves(starter[1]);
    pid_t zygote = ::fork();
    if (zygote < 0) return fail(-1, "a password-protected saver cannot start its lock's holder: " + in_words(errno));
    if (zygote == 0) {
        // Killed with the holder too; it keeps nothing of the holder's.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != holder) ::_exit(2);
        told = Fd();
        holders = Fd();
        kept = Fd();
        asks = Fd();
        DrawingStart start = serve_drawings(std::move(serves), holder);
        // A drawing started again: it goes on with the trace the run began,
        // after what the ones before it wrote.
        settings.holder_socket = start.socket;
        settings.guesses_before = start.guesses;
        settings.wait_left = start.wait_left;
        settings.started_again = true;
        if (settings.trace && !trace::open(*settings.trace, why, true)) return why;
        return "";
    }
    serves = Fd();
    for (int fd : {kept.get(), holders.get(), asks.get(), told.valid() ? told.get() : -1})
        if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
    std::vector<std::string> args = {path,      "--profile", std::to_string(kept.get()), "--drawing",
                                     std::to_string(drawing), "--socket", std::to_string(holders.get()),
                                     "--zygote", std::to_string(zygote), "--zygote-socket", std::to_string(asks.get())};
    if (told.valid()) args.insert(args.end(), {"--told", std::to_string(told.get())});
    if (wayland) args.push_back("--wayland");
    std::vector<char*> holder_argv;
    for (std::string& a : args) holder_argv.push_back(a.data());
    holder_argv.push_back(nullptr);
    ::execv(path.c_str(), holder_argv.data());
    int error = errno;
    return fail(zygote, "a password-protected saver does not run without its lock's holder, " + path + ": " +
                            in_words(error));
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
