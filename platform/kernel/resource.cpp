// Resources of a module image: the string table and the typed resources.
#include "kernel/resource.h"

#include "kernel/ansi.h"
#include "kernel/module.h"
#include "session.h"
#include "trace/trace.h"

#include <algorithm>
#include <cstring>

using platform::session;

namespace {

// Gives null both for an unknown handle and for a module added without an image; callers treat
// either as having no resources.
const platform::ModuleImage* image_of(HINSTANCE h) {
    auto& s = session();
    platform::kernel::Module* m = (!h || h == s.task.instance()) ? s.task.module() : s.modules.find(HMODULE(h));
    return m ? m->image : nullptr;
}

// The number test has to come first, since such a pointer holds a value and cannot be read as
// text. A "#" text is compared with the decimal form of the number, so "#123" matches 123 but
// "#0123" does not.
bool id_matches(const platform::ResourceId& id, LPCSTR wanted) {
    if (IS_INTRESOURCE(wanted))
        return !id.text && id.number == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wanted));
    // "#123" names resource 123, as the resource compiler writes numbers.
    if (wanted[0] == '#' && !id.text) return std::to_string(id.number) == wanted + 1;
    return id.text && platform::ansi::equal_nocase(id.text, wanted);
}

}  // namespace

namespace platform::kernel {

// Takes the type before the name, the reverse of FindResource. The first match wins, and the
// result points into the image.
const ResourceEntry* find_resource(HINSTANCE instance, LPCSTR type, LPCSTR name) {
    const ModuleImage* image = image_of(instance);
    if (!image || !type || !name) return nullptr;
    for (const ResourceEntry& e : image->resources)
        if (id_matches(e.type, type) && id_matches(e.name, name)) return &e;
    return nullptr;
}

// The handle leads to a small heap cell that holds the entry's address. The cell stays in infos_,
// so the handle keeps its target, and asking twice for one entry makes two handles.
HRSRC Resources::info(const ResourceEntry& e) {
    infos_.push_back(std::make_unique<const ResourceEntry*>(&e));
    return HRSRC(session().handles.allocate(HandleKind::ResourceInfo, infos_.back().get()));
}

const ResourceEntry* Resources::entry(HRSRC info) const {
    auto* e = session().handles.get<const ResourceEntry*>(info.value, HandleKind::ResourceInfo);
    return e ? *e : nullptr;
}

// Copies no bytes: each load makes a record with its own lock count, so two loads of one entry are
// locked and freed separately.
HGLOBAL Resources::load(const ResourceEntry& e) {
    loaded_.push_back(std::make_unique<Loaded>(Loaded{&e}));
    return HGLOBAL(session().handles.allocate(HandleKind::Global, loaded_.back().get()));
}

void* Resources::lock(HGLOBAL memory) {
    Loaded* l = session().handles.get<Loaded>(memory.value, HandleKind::Global);
    if (!l) return nullptr;
    ++l->locks;
    // The module reads its resources, never writes them.
    return const_cast<BYTE*>(l->entry->data.data());
}

// True means still locked. After two locks the first unlock leaves 1 and gives true, the second
// leaves 0 and gives false. An unknown or unlocked handle also gives false, and the count never
// drops below zero.
bool Resources::unlock(HGLOBAL memory) {
    Loaded* l = session().handles.get<Loaded>(memory.value, HandleKind::Global);
    if (!l || l->locks == 0) return false;
    return --l->locks > 0;
}

bool Resources::free(HGLOBAL memory) {
    Loaded* l = session().handles.get<Loaded>(memory.value, HandleKind::Global);
    if (!l) return false;
    // The handle goes before the record it points to, so the table never holds the address of a
    // destroyed record. The lock count is not consulted.
    session().handles.release(memory.value);
    std::erase_if(loaded_, [l](const std::unique_ptr<Loaded>& p) { return p.get() == l; });
    return true;
}

std::size_t Resources::loaded() const { return loaded_.size(); }

}  // namespace platform::kernel

HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType) {
    HRSRC info;
    if (const platform::ResourceEntry* e = platform::kernel::find_resource(hInstance, lpszType, lpszName))
        info = session().resources.info(*e);
    platform::trace::Call("FindResource").handle(hInstance).text(lpszName).text(lpszType).returns(info);
    return info;
}

HGLOBAL WINAPI LoadResource(HINSTANCE hInstance, HRSRC hrsrc) {
    HGLOBAL memory;
    // The info handle already leads to the entry, so hInstance is only traced here.
    if (const platform::ResourceEntry* e = session().resources.entry(hrsrc)) memory = session().resources.load(*e);
    platform::trace::Call("LoadResource").handle(hInstance).handle(hrsrc).returns(memory);
    return memory;
}

void FAR* WINAPI LockResource(HGLOBAL hglb) {
    void* p = session().resources.lock(hglb);
    platform::trace::Call("LockResource").handle(hglb).returns_ptr(p, "memory");
    return p;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hglb) {
    BOOL still_locked = session().resources.unlock(hglb);
    platform::trace::Call("GlobalUnlock").handle(hglb).returns(still_locked);
    return still_locked;
}

BOOL WINAPI FreeResource(HGLOBAL hglb) {
    // The platform's FreeResource answers FALSE when it has freed the memory.
    BOOL failed = session().resources.free(hglb) ? FALSE : TRUE;
    platform::trace::Call("FreeResource").handle(hglb).returns(failed);
    return failed;
}

DWORD WINAPI SizeofResource(HINSTANCE, HRSRC hrsrc) {
    const platform::ResourceEntry* e = session().resources.entry(hrsrc);
    return e ? static_cast<DWORD>(e->data.size()) : 0;
}

INT WINAPI LoadString(HINSTANCE hInstance, UINT idResource, LPSTR lpszBuffer, INT cbBuffer) {
    INT copied = 0;
    if (lpszBuffer && cbBuffer > 0) {
        // Emptied first, so that an id that is not found leaves an empty text and a result of 0.
        lpszBuffer[0] = '\0';
        if (const platform::ModuleImage* image = image_of(hInstance)) {
            for (const platform::StringEntry& e : image->strings) {
                if (e.id != idResource) continue;
                // One byte is kept for the closing zero: "Hello" into a buffer of 4 gives min(5,
                // 3) = 3, so "Hel" is stored and 3 returned.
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
