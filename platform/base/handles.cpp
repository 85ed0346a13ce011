#include "base/handles.h"

namespace platform {

WORD HandleTable::allocate(HandleKind kind, void* object) {
    if (entries_.size() >= 0xFFFF) return 0;
    // Values are never reused while the run lasts unless all others are
    // taken, so that a stale handle does not name a new object.
    while (next_ == 0 || entries_.contains(next_)) next_ = static_cast<WORD>(next_ + 1);
    WORD value = next_;
    next_ = static_cast<WORD>(next_ + 1);
    entries_.emplace(value, Entry{kind, object});
    return value;
}

void HandleTable::release(WORD value) { entries_.erase(value); }

void* HandleTable::lookup(WORD value, HandleKind kind) const {
    auto it = entries_.find(value);
    if (it == entries_.end() || it->second.kind != kind) return nullptr;
    return it->second.object;
}


}  // namespace platform
