// Resources of a module image: the string table and the typed resources.
#include "kernel/resource.h"

#include "kernel/ansi.h"
#include "kernel/module.h"
#include "session.h"
#include "trace/trace.h"

#include <cstring>

using platform::session;

namespace {

const platform::ModuleImage* image_of(HINSTANCE h) {
    auto& s = session();
    platform::kernel::Module* m = (!h || h == s.task.instance()) ? s.task.module() : s.modules.find(HMODULE(h));
    return m ? m->image : nullptr;
}

bool id_matches(const platform::ResourceId& id, LPCSTR wanted) {
    if (IS_INTRESOURCE(wanted))
        return !id.text && id.number == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wanted));
    // "#123" names resource 123, as the resource compiler writes numbers.
    if (wanted[0] == '#' && !id.text) return std::to_string(id.number) == wanted + 1;
    return id.text && platform::ansi::equal_nocase(id.text, wanted);
}

}  // namespace

namespace platform::kernel {

const ResourceEntry* find_resource(HINSTANCE instance, LPCSTR type, LPCSTR name) {
    const ModuleImage* image = image_of(instance);
    if (!image || !type || !name) return nullptr;
    for (const ResourceEntry& e : image->resources)
        if (id_matches(e.type, type) && id_matches(e.name, name)) return &e;
    return nullptr;
}

}  // namespace platform::kernel

INT WINAPI LoadString(HINSTANCE hInstance, UINT idResource, LPSTR lpszBuffer, INT cbBuffer) {
    INT copied = 0;
    if (lpszBuffer && cbBuffer > 0) {
        lpszBuffer[0] = '\0';
        if (const platform::ModuleImage* image = image_of(hInstance)) {
            for (const platform::StringEntry& e : image->strings) {
                if (e.id != idResource) continue;
                std::size_t n = std::min(std::strlen(e.text), static_cast<std::size_t>(cbBuffer - 1));
                std::memcpy(lpszBuffer, e.text, n);
                lpszBuffer[n] = '\0';
                copied = static_cast<INT>(n);
                break;
            }
        }
    }
    platform::trace::Call("LoadString").handle(hInstance).num(idResource).num(cbBuffer).returns(copied);
    return copied;
}
