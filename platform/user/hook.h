// The message-filter hook chain (WH_MSGFILTER), newest hook first.  Modal
// loops call it through CallMsgFilter before they handle a message; each
// hook hands on to the next with DefHookProc.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::user {

class Hooks {
public:
    HOOKPROC set(HOOKPROC proc);  // returns the hook it displaced
    bool unhook(HOOKPROC proc);
    LRESULT call(INT code, LPMSG msg);
    LRESULT call_next(INT code, WPARAM wParam, LPMSG msg, HOOKPROC* next);
    std::size_t size() const { return chain_.size(); }

private:
    LRESULT call_at(std::size_t index, INT code, WPARAM wParam, LPMSG msg);

    std::vector<HOOKPROC> chain_;
    std::vector<std::size_t> calling_;  // indexes of the hooks running now
};

}  // namespace platform::user
