// The platform's handle table: every handle the module holds is a 16-bit
// value from here, tagged with the kind of object it names, so that a window
// handle passed where a device context is expected is refused, not followed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform {

enum class HandleKind : std::uint8_t {
    Window,
    Instance,
    Module,
    DeviceContext,
    GdiObject,
    Icon,
    Cursor,
    Menu,
    Global,
    ResourceInfo,
};

class HandleTable {
public:
    // A fresh non-zero value; 0 when all 65535 are in use.
    WORD allocate(HandleKind kind, void* object);
    void release(WORD value);
    void* lookup(WORD value, HandleKind kind) const {
        if (value >= entries_.size()) return nullptr;
        const Entry& e = entries_[value];
        return e.object && e.kind == kind ? e.object : nullptr;
    }

    template <class T>
    T* get(WORD value, HandleKind kind) const {
        return static_cast<T*>(lookup(value, kind));
    }

private:
    struct Entry {
        void* object = nullptr;  // none: the value is free
        HandleKind kind = HandleKind::Window;
    };
    // Indexed by the value: a lookup, done in every call the module makes,
    // is one load.  It grows as values are given out, to 64K entries.
    std::vector<Entry> entries_;
    std::size_t used_ = 0;
    WORD next_ = 0x0100;
};

}  // namespace platform
