// The holder of a lock: the small process a password-protected saver on X11
// and on sway's overlay lock runs as, which holds the lock and nothing else,
// and starts the process that draws the saver (the program itself again) to
// draw for it (holder/held_lock.h: in its lock window on X11, in buffers it
// shows on Wayland).  It links the lock, the keyboard, the signals and
// the reading of control.ini -- none of the platform's drawing, dialogs,
// fonts or sound -- so that nothing the saver does can end the lock: a
// crash, an abort, a kill of the drawing leaves the screen covered and
// every key with the holder, which starts the saver again, and after
// repeated failures takes the password itself (holder/blind_prompt.h).
//
// What it trusts of the drawing process: only that the run ends through
// the module's own door (the password was right) when that process says so
// and then exits with a status.  Its other words -- show or hide the
// pointer, move it, a guess was made, the picture is up -- change nothing
// the lock keeps.  An end it did not announce, a signal, or a message not
// of the wire (holder/wire.h) is a crash.
#pragma once

#include "base/ending_signals.h"
#include "base/fd.h"
#include "holder/blind_prompt.h"
#include "holder/drawer.h"
#include "holder/held_lock.h"
#include "holder/wire.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::holder {

struct HolderOptions {
    std::string stored_password;  // its stored form, as control.ini had it at the start
    Fd told;                      // ZEMBRAST_DETACH's: told once the screen is locked
};

class Holder {
public:
    // After so many failures of the drawing within a minute, the holder's
    // own prompt.
    static constexpr int kFailuresBeforeOwnPrompt = 3;
    static constexpr Millis kFailureWindow = 60000;

    // drawer: started already, so that it starts while the holder connects.
    Holder(std::unique_ptr<HeldLock> lock, Drawer drawer, HolderOptions options);
    ~Holder();

    // The run, to its end: its exit status.
    int run();

private:
    Millis now() const { return monotonic_ms() - start_; }
    void take_events(bool read = false);
    void pass_on(const InputEvent& e);
    void hear_drawer();
    // false: the drawing said what it cannot say, and is ended.
    bool take(Message& m, Fd passed);
    void tell_news();
    void draw_prompt();
    void open_lock();
    void tell_layout(Kind kind);
    void tell_shown();
    // The drawing ended: the run's status, or none where it goes on.
    std::optional<int> drawer_ended();
    // The zygote asked for the next drawing answered, or did not in time.
    void drawer_started();
    // The first drawing late to ask: the lock taken alone, or the run's
    // status where it cannot be.
    std::optional<int> lock_without_drawing();
    void drawer_not_started(const std::string& why);
    void take_password_itself(const std::string& why);
    int end_by_signal();
    void schedule_check();
    std::optional<Millis> hung_at();
    bool tell(const Message& m);
    bool wake_on(int fd, std::uint32_t which);
    bool watch_drawer();

    // What woke the holder, as its epoll set tells it.
    enum : std::uint32_t { kServer, kSignals, kDrawerSocket, kDrawerEnded, kZygote, kChildren, kWakers };

    std::unique_ptr<HeldLock> lock_;
    Drawer drawer_;
    HolderOptions options_;
    EndingSignals signals_;
    Fd sleep_;  // the epoll set the holder sleeps on
    std::optional<BlindPrompt> blind_;
    Millis start_;
    std::optional<Millis> next_check_;
    std::optional<Millis> unread_since_;  // the drawing has had something unread since
    std::optional<Millis> layout_retry_;  // when to tell the layout again, the socket full
    std::uint64_t told_bytes_ = 0;        // sent to the drawing, and read by it, on its socket
    std::uint64_t read_bytes_ = 0;
    bool opened_ = false;   // the drawing has asked for the lock, and it is held
    bool asked_ = false;    // the current drawing has asked (and been answered)
    bool typed_before_asked_ = false;  // a key came while the current drawing had not yet asked
    bool ending_ = false;   // the current drawing said the run ends through the module's door
    bool right_ = false;    // the password typed at the holder's own prompt is right
    bool shown_asked_ = false;  // the drawing said its picture is up: told once the lock's is
    Message told_place_;    // the place to draw in, as the drawing was told it last
    int guesses_ = 0;
    Millis held_until_ = 0;
    std::deque<Millis> failures_;
    std::string ended_how_;  // of the drawing the next is asked for in place of
};

}  // namespace platform::holder
