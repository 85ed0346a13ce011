// Where a lock's drawings after the first come from.  A drawing started
// again after one ended is never the program started anew: from execve to
// its first line an exec'd program is open to every other process of the
// user's (ptrace, pidfd_getfd, /proc/PID/mem), which could kill a drawing to
// make one start, then take its end of the holder's socket and say the run
// ends.  So the program, private already (base/private_memory.h) and its
// settings read, leaves a small copy of itself behind before it becomes the
// holder: the zygote, which makes each later drawing by fork, and a copy
// of a private process is private from its first instruction.
//
// The holder asks on a socket pair of their own: the guesses made and the
// wait left, with the new drawing's end of its socket (SCM_RIGHTS); the
// zygote answers with the drawing's pid, or why it made none.  The drawing
// is the holder's own child: the zygote's child forks it and ends, and the
// holder, the subreaper of what descends from it, takes it in.  So the
// holder waits for it and learns how it ended, its pid is not another's
// until the holder has reaped it, and it dies with the holder
// (PR_SET_PDEATHSIG), as the first drawing does.  A zygote that is gone or
// does not answer starts nothing again: the holder takes the password
// itself.  The holder waits for the answer in its own loop, not in a call,
// so that its lock is defended meanwhile.
#pragma once

#include "base/clock.h"
#include "base/fd.h"

#include <sys/types.h>

#include <string>

namespace platform::startup {

// What a drawing the zygote starts is told.
struct DrawingStart {
    int socket = -1;  // its end of the holder's socket
    int guesses = 0;  // guesses made so far
    Millis wait_left = 0;
};

// The zygote's life, in the process forked for it: it serves the holder's
// requests and ends when the holder goes.  Returns only in a drawing it
// started, which goes on as the program.
DrawingStart serve_drawings(Fd socket, pid_t holder);

// The holder's request, sent without waiting: false, with the reason,
// where the zygote is gone.  Its answer is read once the zygote's socket
// is readable, and is waited for no longer than kAnswerPatience: the
// holder goes on holding its lock meanwhile, for a zygote another program
// stopped must stall nothing.
bool ask_for_drawing(int zygote, int drawing_socket, int guesses, Millis wait_left, std::string& error);
// The answer: the new drawing's pid, or -1 with the reason (the zygote is
// gone, or made none).
pid_t drawing_answered(int zygote, std::string& error);

// The longest the holder waits for an answer: a fork is a fraction of a
// millisecond; a zygote stopped or hung is no zygote.
inline constexpr Millis kAnswerPatience = 2000;

// The name the zygote goes by (/proc/PID/comm), so that it is told from
// the drawings beside it.
inline constexpr const char* kZygoteName = "zembrast-zygote";

}  // namespace platform::startup
