#include "user/queue.h"

#include "session.h"
#include "trace/route.h"
#include "trace/trace.h"

#include <algorithm>

namespace platform::user {

namespace {

// Timers shorter than this would keep the queue from ever sleeping.
constexpr DWORD kMinimumElapse = 10;

// Both bounds are inclusive, and 0 with 0 means no limit.
bool in_range(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    return (!filter || m.hwnd == filter) && in_range(m.message, lo, hi);
}

}  // namespace

MSG MessageQueue::stamp(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) const {
    return stamp(hwnd, msg, wParam, lParam, session().backend().now());
}

// Takes the time from the caller, so make_timer can judge and stamp a tick by one reading of the
// clock. The position is the cursor's at this moment.
MSG MessageQueue::stamp(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Millis time) const {
    Point p = session().input.cursor();
    return MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(time), POINT{static_cast<INT>(p.x), static_cast<INT>(p.y)}};
}

bool MessageQueue::post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed; DispatchMessage later drops such a message unless it is a timer's
    // with a callback.
    if (hwnd && !session().windows.get(hwnd)) return false;
    posted_.push_back(stamp(hwnd, msg, wParam, lParam));
    return true;
}

// Being a flag, the quit waits behind posted messages, even ones posted later, and a second call
// just replaces the code.
void MessageQueue::post_quit(INT code) {
    quit_ = true;
    quit_code_ = code;
}

// Successive moves over one window collapse into the latest. Move, move, click, move is stored as
// three messages, since the click keeps the moves around it apart.
void MessageQueue::post_input(const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE && !input_.empty() && input_.back().message == WM_MOUSEMOVE &&
        input_.back().hwnd == msg.hwnd) {
        input_.back() = msg;
        return;
    }
    input_.push_back(msg);
}

bool MessageQueue::take_first(Messages& queue, MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
    auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return matches(m, filter, lo, hi); });
    if (it == queue.end()) return false;
    out = *it;
    if (remove) queue.erase(it);
    return true;
}

// Nothing is taken off here: the same window can be reported again until its update region is
// emptied.
bool MessageQueue::make_paint(MSG& out, HWND filter, UINT lo, UINT hi) {
    if (!in_range(WM_PAINT, lo, hi)) return false;
    HWND hwnd = session().windows.next_to_paint(filter);
    if (!hwnd) return false;
    out = stamp(hwnd, WM_PAINT, 0, 0);
    return true;
}

bool MessageQueue::make_timer(MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
    if (!in_range(WM_TIMER, lo, hi)) return false;
    Millis now = session().backend().now();
    Timer* due = nullptr;
    for (Timer& t : timers_)
        if ((!filter || t.hwnd == filter) && t.due <= now && (!due || t.due < due->due)) due = &t;
    if (!due) return false;
    out = stamp(due->hwnd, WM_TIMER, due->id, 0, now);
    if (remove && trace::route_on()) trace::route_tick(due->hwnd, due->id, due->due);
    // The next tick is one interval after this one was due, so that ticks
    // keep their period however late each is handled; one that has fallen
    // behind by whole intervals skips them rather than piling them up.
    if (remove) {
        Millis next = due->due + due->elapse;
        if (next <= now) next = now + due->elapse - (now - due->due) % due->elapse;
        due->due = next;
    }
    return true;
}

// Empty without timers, so the wait then has no deadline.
std::optional<Millis> MessageQueue::next_due() const {
    std::optional<Millis> due;
    for (const Timer& t : timers_)
        if (!due || t.due < *due) due = t.due;
    return due;
}

bool MessageQueue::get(MSG& out, HWND filter, UINT lo, UINT hi, Mode mode) {
    bool remove = mode != Mode::Peek;
    for (;;) {
        if (take(posted_, out, filter, lo, hi, remove)) break;
        if (quit_) {
            out = stamp(nullptr, WM_QUIT, static_cast<WPARAM>(quit_code_), 0);
            if (remove) quit_ = false;
            break;
        }
        // Everything that has happened comes in before a tick due now, one
        // event at a time: what handling it posted is taken first.
        if (input_.empty() && session().input.pump_one()) continue;
        if (take(input_, out, filter, lo, hi, remove)) break;
        if (make_paint(out, filter, lo, hi)) break;
        if (make_timer(out, filter, lo, hi, remove)) break;
        if (mode != Mode::Wait) return false;
        // Input queued for other windows than the filter's: what the backend
        // still holds comes in behind it before the wait, which would
        // otherwise find it there and return at once, again and again.
        if (!input_.empty() && session().input.pump_one()) continue;
        session().gdi.present();
        // Until the next timer, or the end of a wrong guess's wait, shown.
        session().backend().wait(earliest(next_due(), session().guesses.wakes_at()));
    }
    if (remove) {
        last_ = out;
        if (trace::route_on()) trace::route_message(out);
    }
    return true;
}

UINT MessageQueue::set_timer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !session().windows.get(hwnd)) return 0;
    // An interval of 0 becomes 10.
    DWORD interval = std::max<DWORD>(elapse, kMinimumElapse);
    Millis due = session().backend().now() + interval;
    if (hwnd) {
        for (Timer& t : timers_) {
            if (t.hwnd == hwnd && t.id == id) {  // setting it again restarts it
                t = Timer{hwnd, id, interval, due, proc};
                return id;
            }
        }
    } else {
        // Without a window the caller's id is ignored and a new one is given out.
        id = next_timer_id_++;
    }
    // A window timer's result is its id; an id of 0 would read as failure.
    if (hwnd && id == 0) return 0;
    timers_.push_back(Timer{hwnd, id, interval, due, proc});
    return id;
}

bool MessageQueue::kill_timer(HWND hwnd, UINT id) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

// Looked up when the tick is dispatched, so a callback replaced or killed since the tick was
// fetched is not called.
TIMERPROC MessageQueue::timer_proc(HWND hwnd, UINT id) const {
    for (const Timer& t : timers_)
        if (t.hwnd == hwnd && t.id == id) return t.proc;
    return nullptr;
}

void MessageQueue::forget_window(HWND hwnd) {
    auto gone = [&](const MSG& m) { return m.hwnd == hwnd; };
    posted_.erase_if(gone);
    input_.erase_if(gone);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                  timers_.end());
}

}  // namespace platform::user

using platform::session;
using Mode = platform::user::MessageQueue::Mode;

BOOL WINAPI GetMessage(LPMSG lpMsg, HWND hwnd, UINT lo, UINT hi) {
    if (!lpMsg) return FALSE;
    session().queue.get(*lpMsg, hwnd, lo, hi, Mode::Wait);
    return lpMsg->message != WM_QUIT;
}

BOOL WINAPI PeekMessage(LPMSG lpMsg, HWND hwnd, UINT lo, UINT hi, UINT fuRemove) {
    if (!lpMsg) return FALSE;
    // Without PM_REMOVE the message stays and will be found again.
    return session().queue.get(*lpMsg, hwnd, lo, hi, (fuRemove & PM_REMOVE) ? Mode::PeekRemove : Mode::Peek);
}

BOOL WINAPI TranslateMessage(const MSG FAR* lpMsg) {
    return lpMsg ? session().input.translate(*lpMsg) : FALSE;
}

LONG WINAPI DispatchMessage(const MSG FAR* lpMsg) {
    if (!lpMsg) return 0;
    if (lpMsg->message == WM_TIMER) {
        if (TIMERPROC proc = session().queue.timer_proc(lpMsg->hwnd, lpMsg->wParam)) {
            if (platform::trace::route_on()) platform::trace::route_timer_proc(lpMsg->hwnd, lpMsg->wParam);
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
            return 0;
        }
    }
    if (!lpMsg->hwnd) return 0;
    LRESULT r = session().windows.send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    // A window that does not paint when asked would be asked for ever.
    if (lpMsg->message == WM_PAINT) session().windows.validate_all(lpMsg->hwnd);
    return r;
}

BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    BOOL ok = session().queue.post(hwnd, uMsg, wParam, lParam);
    platform::trace::Call("PostMessage").handle(hwnd).num(uMsg).num(wParam).num(lParam).returns(ok);
    return ok;
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Calls the window directly, without passing through the queue.
    return session().windows.send(hwnd, uMsg, wParam, lParam);
}

void WINAPI PostQuitMessage(INT nExitCode) {
    session().queue.post_quit(nExitCode);
    platform::trace::Call("PostQuitMessage").num(nExitCode).done();
}

DWORD WINAPI GetMessagePos(void) {
    const MSG& m = session().queue.last();
    // x goes in the low word and y in the high one: (10, 20) gives 0x0014000A.
    return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(session().queue.last().time); }

// The module's clock wraps after 49.7 days, as the platform's does.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(session().backend().now()); }

UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc) {
    // The result is the id to give KillTimer, which for a timer without a window differs from
    // idTimer in general; 0 means failure.
    UINT id = session().queue.set_timer(hwnd, idTimer, uTimeout, tmprc);
    platform::trace::Call("SetTimer").handle(hwnd).num(idTimer).num(uTimeout).returns(id);
    return id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer) {
    BOOL ok = session().queue.kill_timer(hwnd, idTimer);
    platform::trace::Call("KillTimer").handle(hwnd).num(idTimer).returns(ok);
    return ok;
}
