// The process that draws the saver, as the holder starts and watches it: the
// program itself again (the file it was started from, opened once, so that
// a package upgraded meanwhile starts the same program), its end of the
// socket pair in its environment, killed with the holder should the holder
// die first.  Its end is told by a descriptor the holder sleeps on.
#pragma once

#include "base/fd.h"
#include "base/clock.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::holder {

class Drawer {
public:
    // program: the program's file, open; profile: control.ini as the lock
    // was taken with (holder/held_profile.h); args: its arguments (the
    // first its name).
    Drawer(Fd program, Fd profile, std::vector<std::string> args)
        : program_(std::move(program)), profile_(std::move(profile)), args_(std::move(args)) {}
    ~Drawer();
    Drawer(Drawer&& other) noexcept
        : program_(std::move(other.program_)),
          profile_(std::move(other.profile_)),
          args_(std::move(other.args_)),
          pid_(std::exchange(other.pid_, -1)),
          pidfd_(std::move(other.pidfd_)),
          socket_(std::move(other.socket_)) {}
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Starts it, told so many guesses and the wait still to come; false,
    // with the reason, where no process can be made.
    bool start(int guesses, Millis wait_left, std::string& error);
    // Takes on the drawing started already, this process's child, and its
    // socket; false with the reason where it cannot be watched.
    bool adopt(pid_t pid, Fd socket, std::string& error);
    bool running() const { return pid_ > 0; }
    int socket() const { return socket_.get(); }
    // Readable once the process has ended (-1 while none runs).
    int ended_fd() const { return pidfd_.get(); }

    // How it ended, once ended_fd() is readable: its exit status, or the
    // signal that ended it.  Nothing runs after.
    struct End {
        bool exited;   // by exit, not by a signal
        int status;    // the exit status, or the signal (0: its end could not be learnt)
    };
    End reap();
    // Ends it now, whatever it does (and reaps it).
    void kill();
    // Ends it, its end told by ended_fd() as any other.
    void stop();

private:
    Fd program_;
    Fd profile_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    Fd pidfd_;
    Fd socket_;
};

// The name of a signal, for a line ("SIGSEGV").
std::string signal_name(int signal);

}  // namespace platform::holder
