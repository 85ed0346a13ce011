#include "startup/zygote.h"

#include "base/passing.h"
#include "base/say.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace platform::startup {

namespace {

struct Request {
    std::int32_t guesses;
    std::int64_t wait_left;
};

struct Answer {
    std::int32_t pid;    // the drawing, once it is the holder's child
    std::int32_t error;  // errno where none was made
};

// The longest a new drawing waits to be the holder's child.
constexpr Millis kAdoptionPatience = 2000;

void answer(int socket, Answer a) {
    while (::send(socket, &a, sizeof a, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

}  // namespace

DrawingStart serve_drawings(Fd socket, pid_t holder) {
    // Its own child is waited for here, whatever SIGCHLD the program was
    // started with; a drawing has that again.
    struct sigaction waited{}, inherited{};
    waited.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &waited, &inherited);
    char name[16] = {};
    ::prctl(PR_GET_NAME, name);
    ::prctl(PR_SET_NAME, kZygoteName);
    for (;;) {
        Request r{};
        Passing asked = receive_passing(socket.get(), &r, sizeof r, true);
        if (asked.status == Passing::Status::Gone) ::_exit(0);  // the holder is gone
        Fd theirs = std::move(asked.passed);
        if (asked.status != Passing::Status::Record || !theirs.valid()) {
            answer(socket.get(), {-1, EPROTO});
            continue;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            answer(socket.get(), {-1, errno});
            continue;
        }
        Fd pid_in(ends[0]), pid_out(ends[1]);
        pid_t middle = ::fork();
        if (middle == 0) {
            // The drawing is forked of this one, which then ends: the
            // drawing's parent becomes the holder.
            pid_in = Fd();
            pid_t drawing = ::fork();
            if (drawing == 0) {
                pid_out = Fd();
                ::prctl(PR_SET_NAME, name);
                ::sigaction(SIGCHLD, &inherited, nullptr);
                Millis until = monotonic_ms() + kAdoptionPatience;
                while (::getppid() != holder) {
                    if (monotonic_ms() > until) ::_exit(2);
                    timespec pause{0, 100000};
                    ::nanosleep(&pause, nullptr);
                }
                // Killed with the holder: a drawing without its lock is nothing.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != holder) ::_exit(2);
                return {theirs.release(), r.guesses, static_cast<Millis>(r.wait_left)};
            }
            std::int32_t told = drawing > 0 ? drawing : -errno;
            while (::write(pid_out.get(), &told, sizeof told) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        pid_out = Fd();
        theirs = Fd();
        if (middle < 0) {
            answer(socket.get(), {-1, errno});
            continue;
        }
        std::int32_t told = 0;
        ssize_t got;
        while ((got = ::read(pid_in.get(), &told, sizeof told)) < 0 && errno == EINTR) {
        }
        // Once the middle one is reaped, the drawing is the holder's.
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (got != static_cast<ssize_t>(sizeof told)) answer(socket.get(), {-1, ECHILD});
        else if (told < 0) answer(socket.get(), {-1, -told});
        else answer(socket.get(), {told, 0});
    }
}

bool ask_for_drawing(int zygote, int drawing_socket, int guesses, Millis wait_left, std::string& error) {
    Request r{guesses, static_cast<std::int64_t>(wait_left)};
    if (!send_passing(zygote, &r, sizeof r, drawing_socket)) {
        error = "the process that starts its drawings is gone";
        return false;
    }
    return true;
}

pid_t drawing_answered(int zygote, std::string& error) {
    Answer a{};
    Passing got = receive_passing(zygote, &a, sizeof a, false);
    if (got.status != Passing::Status::Record || got.passed.valid()) {
        error = "the process that starts its drawings is gone";
        return -1;
    }
    if (a.pid <= 0) {
        error = "no drawing can be made: " + in_words(a.error);
        return -1;
    }
    return a.pid;
}

}  // namespace platform::startup
