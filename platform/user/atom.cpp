#include "user/atom.h"

#include "kernel/ansi.h"
#include "session.h"
#include "trace/trace.h"

namespace platform::user {

namespace {
constexpr ATOM kFirst = 0xC000;
// 16384 entries, which makes 0xFFFF the last atom and keeps the cast in add() from wrapping.
constexpr std::size_t kCapacity = 0x10000 - kFirst;
}  // namespace

namespace {

std::string key_of(const char* text) {
    std::string k = text;
    for (char& c : k) c = static_cast<char>(ansi::upper(static_cast<BYTE>(c)));
    return k;
}

}  // namespace

ATOM Atoms::find(const char* text) const {
    auto it = by_name_.find(key_of(text));
    return it == by_name_.end() ? 0 : it->second;
}

const std::string* Atoms::name(UINT atom) const {
    std::size_t i = atom - std::size_t{kFirst};
    if (atom < kFirst || i >= names_.size()) return nullptr;
    return &names_[i];
}

ATOM Atoms::add(const char* text) {
    if (!text || !*text) return 0;
    if (ATOM a = find(text)) return a;
    if (names_.size() >= kCapacity) return 0;
    names_.emplace_back(text);
    // The text is already in the list, hence the minus one: the first gets 0xC000.
    ATOM atom = static_cast<ATOM>(kFirst + names_.size() - 1);
    by_name_.emplace(key_of(text), atom);
    return atom;
}

}  // namespace platform::user

UINT WINAPI RegisterWindowMessage(LPCSTR lpsz) {
    UINT msg = (lpsz && !IS_INTRESOURCE(lpsz)) ? platform::session().atoms.add(lpsz) : 0;
    platform::trace::Call("RegisterWindowMessage").text(lpsz ? lpsz : "").returns(msg);
    return msg;
}
