// The process that draws the saver, as the holder starts and watches it: a
// copy of the program forked before it became the holder, the first at
// once, each after by the zygote (startup/zygote.h) -- never the program
// started anew, which another process of the user's could reach before it
// is private.  It is the holder's child, killed with the holder should the
// holder die first.  Its end is told by a descriptor the holder sleeps on.
#pragma once

#include "base/fd.h"
#include "base/clock.h"

#include <sys/types.h>

#include <string>
#include <utility>

namespace platform::holder {

class Drawer {
public:
    // zygote: the process that forks the drawings after the first, and the
    // holder's end of their socket.
    Drawer(pid_t zygote, Fd zygote_socket);
    ~Drawer();
    Drawer(Drawer&& other) noexcept
        : zygote_(std::exchange(other.zygote_, -1)),
          zygote_socket_(std::move(other.zygote_socket_)),
          pid_(std::exchange(other.pid_, -1)),
          pidfd_(std::move(other.pidfd_)),
          socket_(std::move(other.socket_)) {}
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Starts it again, told so many guesses and the wait still to come;
    // false, with the reason, where no process can be made (the zygote is
    // gone: none is, ever again).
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
    void forget_zygote();

    pid_t zygote_;
    Fd zygote_socket_;
    pid_t pid_ = -1;
    Fd pidfd_;
    Fd socket_;
};

// The name of a signal, for a line ("SIGSEGV").
std::string signal_name(int signal);

}  // namespace platform::holder
