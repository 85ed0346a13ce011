#include "user/atom.h"

#include "kernel/ansi.h"
#include "session.h"
#include "trace/trace.h"

namespace platform::user {

namespace {
constexpr ATOM kFirst = 0xC000;
constexpr std::size_t kCapacity = 0x10000 - kFirst;
}  // namespace

ATOM Atoms::find(const char* text) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (ansi::equal_nocase(names_[i].c_str(), text)) return static_cast<ATOM>(kFirst + i);
    return 0;
}

ATOM Atoms::add(const char* text) {
    if (!text || !*text) return 0;
    if (ATOM a = find(text)) return a;
    if (names_.size() >= kCapacity) return 0;
    names_.emplace_back(text);
    return static_cast<ATOM>(kFirst + names_.size() - 1);
}

const char* Atoms::name(ATOM atom) const {
    if (atom < kFirst || static_cast<std::size_t>(atom - kFirst) >= names_.size()) return nullptr;
    return names_[atom - kFirst].c_str();
}

}  // namespace platform::user

UINT WINAPI RegisterWindowMessage(LPCSTR lpsz) {
    UINT msg = (lpsz && !IS_INTRESOURCE(lpsz)) ? platform::session().atoms.add(lpsz) : 0;
    platform::trace::Call("RegisterWindowMessage").text(lpsz ? lpsz : "").returns(msg);
    return msg;
}
