// The signals that end a run (SIGTERM, SIGINT, SIGQUIT, and SIGHUP where it
// ends the run too), held back from their default action and read as the run goes,
// from a file descriptor the backend sleeps on.  They stay blocked to the
// end of the process, which is near once the run is over.
#pragma once

namespace platform {

class EndingSignals {
public:
    // heard: false for a process whose end another process's word is (a
    // lock holder's drawing): nothing is held back, none is read.
    explicit EndingSignals(bool hang_up, bool heard = true);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Readable once one has come; -1 where none can be had.
    int fd() const { return fd_; }
    // Whether one has come (and takes it).
    bool caught();

private:
    int fd_ = -1;
};

}  // namespace platform
