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

#include <optional>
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
          asked_for_(std::move(other.asked_for_)),
          asked_at_(other.asked_at_),
          pid_(std::exchange(other.pid_, -1)),
          pidfd_(std::move(other.pidfd_)),
          socket_(std::move(other.socket_)),
          children_(std::move(other.children_)) {}
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Starts it again, told so many guesses and the wait still to come:
    // asks the zygote, whose answer take_answer() reads once
    // zygote_socket() is readable, and no later than answer_due().  False,
    // with the reason, where none can be asked for (the zygote is gone:
    // none is, ever again).
    bool start(int guesses, Millis wait_left, std::string& error);
    bool starting() const { return asked_for_.valid(); }
    // The zygote's socket, to sleep on (-1 once it is forgotten).
    int zygote_socket() const { return zygote_socket_.get(); }
    // When the zygote that was asked is given up (monotonic_ms()).
    std::optional<Millis> answer_due() const;
    // The zygote's answer: the drawing started, or false with the reason
    // (and the zygote forgotten).
    bool take_answer(std::string& error);
    // The zygote is ended and never asked again: it failed, did not answer
    // in time, or spoke unasked (it is gone).
    void forget_zygote();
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

    // Readable when a child of the holder's has ended (SIGCHLD), to sleep
    // on (-1 where it cannot be had).
    int children_fd() const { return children_.get(); }
    // Reaps the children the holder has and does not watch: what a zygote
    // given up left to the holder, the subreaper (its middle child, the
    // drawing it made and never named).  Never the drawing watched or the
    // zygote, which are reaped by their own ends; nothing while the
    // zygote's answer is awaited, whose pid is checked as a child still.
    void reap_strays();

private:
    bool adopt_answered(std::string& error);

    pid_t zygote_;
    Fd zygote_socket_;
    Fd asked_for_;  // the holder's end of the socket of the drawing asked for
    Millis asked_at_ = 0;
    pid_t pid_ = -1;
    Fd pidfd_;
    Fd socket_;
    Fd children_;  // a signalfd of SIGCHLD
};

// The name of a signal, for a line ("SIGSEGV").
std::string signal_name(int signal);

}  // namespace platform::holder
