// The task's message queue.  GetMessage takes, in this order: a posted
// message, the quit message, an input message, then -- only when none of
// those is there -- WM_PAINT for a window that needs painting and WM_TIMER
// for a timer that is due.  Paint and timer messages are made when taken,
// never stored, so a slow program never finds ticks piled up.  With nothing
// to take, the queue presents the screen and sleeps in the backend until
// input comes or the next timer is due.
#pragma once

#include "base/clock.h"
#include "base/wiping.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace platform::user {

class MessageQueue {
public:
    bool post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void post_quit(INT code);
    // Input from the keyboard and the mouse; a movement replaces a movement
    // still waiting for the same window, as the pointer has only one place.
    void post_input(const MSG& msg);

    enum class Mode { Wait, Peek, PeekRemove };
    // False only for Peek modes that found nothing.
    bool get(MSG& out, HWND filter, UINT lo, UINT hi, Mode mode);

    UINT set_timer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
    bool kill_timer(HWND hwnd, UINT id);
    TIMERPROC timer_proc(HWND hwnd, UINT id) const;

    // Drops what is queued for a window that is gone.
    void forget_window(HWND hwnd);
    const MSG& last() const { return last_; }
    std::size_t timer_count() const { return timers_.size(); }

private:
    using Messages = WipingDeque<MSG>;
    struct Timer {
        HWND hwnd;
        UINT id;
        DWORD elapse;
        Millis due;
        TIMERPROC proc;
    };

    // Empty is the usual case, asked several times a tick.
    bool take(Messages& queue, MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
        return !queue.empty() && take_first(queue, out, filter, lo, hi, remove);
    }
    bool take_first(Messages& queue, MSG& out, HWND filter, UINT lo, UINT hi, bool remove);
    bool make_paint(MSG& out, HWND filter, UINT lo, UINT hi);
    bool make_timer(MSG& out, HWND filter, UINT lo, UINT hi, bool remove);
    std::optional<Millis> next_due() const;
    MSG stamp(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) const;
    MSG stamp(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Millis time) const;

    // A key's messages (a password's characters among them) leave no copy
    // in the queues once taken.
    Messages posted_;
    Messages input_;
    bool quit_ = false;
    INT quit_code_ = 0;
    std::vector<Timer> timers_;
    UINT next_timer_id_ = 1;
    MSG last_{};
};

}  // namespace platform::user
