// What every display backend does alike, written once: the events taken
// from the display wait in one queue; a platform too busy to wait reads the
// display at most every few milliseconds; the signals that end a run; the
// display opened when the platform first needs it; a protected saver's
// refusal to run where its lock is not held, in one sentence; what a signal
// or the module's own end does to a lock; and the sound.  A display's
// backend derives from it and does only what its display makes it do: the
// hooks below, and the rest of Backend (screen, present, pointer).
//
//   hook             x11                                wayland                         web
//   open_display     the mode's window (and its lock)   the cover's surfaces (and lock) the page, opened before
//   gather           XCB's queue, the lock's check      the seat, the outputs, focus    the page's events
//   prepare_sleep    sends what waits                   nothing                         keeps the files
//   sleep            on the server's socket             on the compositor's socket      the page's turn
//   lock_outlives_run  no                               ext-session-lock: yes           no lock
#pragma once

#include "backends/backend.h"
#include "backends/core/options.h"
#include "backends/core/sound.h"
#include "base/ending_signals.h"
#include "base/wiping.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class DisplayBackend : public Backend {
public:
    ~DisplayBackend() override;
    DisplayBackend(const DisplayBackend&) = delete;
    DisplayBackend& operator=(const DisplayBackend&) = delete;

    // The system's monotonic clock since the run started (a page's is the
    // browser's, through the same call).
    Millis now() final { return monotonic_ms() - start_; }
    std::optional<InputEvent> poll() final;
    void wait(std::optional<Millis> deadline) final;
    bool play_sound(std::span<const BYTE> wave) final { return sounding_ = sound_->play(wave); }
    void stop_sound() final { sound_->stop(); }
    std::string end_run() final;

    // The sentence every refusal of a protected saver ends with.
    static std::string lock_refusal() { return "; a password-protected saver does not run without its lock"; }

protected:
    DisplayBackend(const DisplayOptions& options, std::unique_ptr<Sound> sound);

    // What a poll asks of the display.
    struct Gathering {
        bool read;        // the display is to be read (the platform has not waited on it for a while)
        bool after_wait;  // the wait just before took all the display had queued
        Millis now;
    };

    // Shows the display's surfaces or window, and takes its lock where its
    // mode has one; false with the reason (the whole line, less "zembrast: ").
    virtual bool open_display(std::string& error) = 0;
    // Takes what the display has told into the queue (queue()).
    virtual void gather(const Gathering& g) = 0;
    // Before a sleep: what waits to go to the display goes, and what that
    // read of it is gathered.
    virtual void prepare_sleep() {}
    // A time of now()'s at which the display wants a poll of its own (a
    // key's repeat, the lock's check).
    virtual std::optional<Millis> next_due() { return std::nullopt; }
    // Sleeps on the display until it has something, `signal_fd` is
    // readable, or `timeout_ms` has passed (-1: no limit); whether
    // `signal_fd` is readable.
    virtual bool sleep(int timeout_ms, int signal_fd) = 0;
    // An event is handed to the platform now (a ScreenResized: the memory
    // it drew in is its own no longer).
    virtual void handing(const InputEvent&) {}

    // The lock of the display's mode: whether it keeps the keyboard and the
    // pointer from every other program, and why not.
    virtual bool lock_held() const { return false; }
    virtual std::string why_unlocked() const { return "this display mode does not lock the screen"; }
    // Whether the lock stays when this process ends without giving it back
    // (a compositor's own lock does; grabs and inhibitors go with their client).
    virtual bool lock_outlives_run() const { return false; }
    // The run ended through its own door: the lock may be given back.
    virtual void give_back_lock() {}

    // The display is opened now, if it is not yet: throws RunStopped where
    // it cannot be, or where a saver that must lock cannot.  Asked at every
    // poll, wait and present: the check is here, where it costs a compare;
    // the opening is out of line.
    void open() {
        if (!opened_) open_now();
    }
    void queue(const InputEvent& e) { pending_.push_back(e); }
    bool queued() const { return !pending_.empty(); }
    bool last_queued_is(InputEvent::Type type) const { return !pending_.empty() && pending_.back().type == type; }
    // A sleep of the display's own saw the signals' descriptor readable.
    int signal_fd() const { return signals_.fd(); }
    void heard_signal() { signalled_ = true; }
    // `shown`, once: whether it is still to be told, and telling it.
    bool shown_pending() const { return static_cast<bool>(shown_); }
    void tell_shown();
    bool must_lock() const { return must_lock_; }
    bool opened() const { return opened_; }

private:
    void open_now();
    InputEvent take();  // the first of the queue, which has one

    static constexpr Millis kReadInterval = 10;  // ms a busy platform goes without reading the display
    bool must_lock_;
    std::function<void()> shown_;
    std::unique_ptr<Sound> sound_;
    EndingSignals signals_;
    Millis start_;
    Millis last_read_ = 0;
    bool opened_ = false;
    bool signalled_ = false;   // the signals' descriptor was seen readable
    bool terminated_ = false;  // a signal has ended the run
    bool waited_ = false;      // the last call was a wait, which gathered what the display had
    bool sounding_ = false;    // a sound has played since the output last rested
    WipingDeque<InputEvent> pending_;  // keys among them: wiped as taken
};

}  // namespace platform
