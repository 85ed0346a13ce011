#include "user/hook.h"

#include "session.h"
#include "trace/route.h"
#include "trace/trace.h"

#include <algorithm>

namespace platform::user {

HOOKPROC Hooks::set(HOOKPROC proc) {
    HOOKPROC previous = chain_.empty() ? nullptr : chain_.front();
    chain_.insert(chain_.begin(), proc);
    return previous;
}

bool Hooks::unhook(HOOKPROC proc) {
    // The search starts at the front, so of a procedure set twice the newer entry goes first.
    auto it = std::find(chain_.begin(), chain_.end(), proc);
    if (it == chain_.end()) return false;
    std::size_t index = static_cast<std::size_t>(it - chain_.begin());
    chain_.erase(it);
    // Hooks running now keep their places in the shortened chain.
    for (std::size_t& i : calling_)
        if (i > index) --i;
    return true;
}

LRESULT Hooks::call_at(std::size_t index, INT code, WPARAM wParam, LPMSG msg) {
    // Going past the oldest hook ends the chain with 0, which CallMsgFilter reports as FALSE.
    if (index >= chain_.size()) return 0;
    calling_.push_back(index);
    LRESULT r = chain_[index](code, wParam, msg);
    calling_.pop_back();
    return r;
}

LRESULT Hooks::call(INT code, LPMSG msg) {
    bool traced = trace::route_on() && !chain_.empty() && msg;
    if (traced) trace::route_filter(code, *msg);
    LRESULT r = call_at(0, code, 0, msg);
    if (traced && r) trace::route_filter_took(code, *msg);
    return r;
}

LRESULT Hooks::call_next(INT code, WPARAM wParam, LPMSG msg, HOOKPROC* next) {
    // The top of the stack is the innermost running hook; from index 0 the call goes on to index
    // 1, whatever next says.
    if (!calling_.empty()) return call_at(calling_.back() + 1, code, wParam, msg);
    // Called outside the chain: follow the hook the caller names.
    if (!next || !*next) return 0;
    auto it = std::find(chain_.begin(), chain_.end(), *next);
    return it == chain_.end() ? 0 : call_at(static_cast<std::size_t>(it - chain_.begin()), code, wParam, msg);
}

}  // namespace platform::user

using platform::session;

HOOKPROC WINAPI SetWindowsHook(INT idHook, HOOKPROC lpfn) {
    HOOKPROC previous = nullptr;
    bool ok = idHook == WH_MSGFILTER && lpfn;
    if (ok) previous = session().hooks.set(lpfn);
    platform::trace::Call("SetWindowsHook").num(idHook).ptr(reinterpret_cast<const void*>(lpfn))
        .returns_ptr(reinterpret_cast<const void*>(previous));
    return previous;
}

BOOL WINAPI UnhookWindowsHook(INT idHook, HOOKPROC lpfn) {
    BOOL ok = idHook == WH_MSGFILTER && session().hooks.unhook(lpfn);
    platform::trace::Call("UnhookWindowsHook").num(idHook).ptr(reinterpret_cast<const void*>(lpfn)).returns(ok);
    return ok;
}

LRESULT WINAPI DefHookProc(INT code, WPARAM wParam, LPMSG lpMsg, HOOKPROC FAR* lplpfnNextHook) {
    return session().hooks.call_next(code, wParam, lpMsg, lplpfnNextHook);
}

BOOL WINAPI CallMsgFilter(LPMSG lpMsg, INT nCode) {
    return session().hooks.call(static_cast<INT>(nCode), lpMsg) ? TRUE : FALSE;
}
