// The platform's handle table: every handle the module holds is a 16-bit
// value from here, tagged with the kind of object it names, so that a window
// handle passed where a device context is expected is refused, not followed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <unordered_map>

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
    void* lookup(WORD value, HandleKind kind) const;

    template <class T>
    T* get(WORD value, HandleKind kind) const {
        return static_cast<T*>(lookup(value, kind));
    }

private:
    struct Entry {
        HandleKind kind;
        void* object;
    };
    std::unordered_map<WORD, Entry> entries_;
    WORD next_ = 0x0100;
};

}  // namespace platform
