/*
 * Keeps the run's modules in an owning list and answers lookups by handle, by name and by exported
 * procedure. Both ways of making a module end in add_module, which ties the new object to a handle
 * in the session's table. GetProcAddress turns its handle into a module through module_of,
 * searches that module's exports, and traces the call whether or not it succeeds.
 */
#include "kernel/module.h"

#include "session.h"
#include "trace/trace.h"

namespace platform::kernel {

namespace {

// The table gets the raw pointer before the move. Moving the unique_ptr leaves the Module at its
// address, so the handle stays good as the vector grows.
Module* add_module(std::vector<std::unique_ptr<Module>>& modules, std::unique_ptr<Module> m) {
    m->handle = HMODULE(session().handles.allocate(HandleKind::Module, m.get()));
    modules.push_back(std::move(m));
    return modules.back().get();
}

}  // namespace

// Keeps the address of image, so the image must outlive the module; the export entries are copied.
HMODULE Modules::load(const ModuleImage& image) {
    auto m = std::make_unique<Module>();
    m->name = image.name;
    m->image = &image;
    m->exports.assign(image.exports.begin(), image.exports.end());
    return add_module(modules_, std::move(m))->handle;
}

HMODULE Modules::add(const std::string& name, std::vector<ExportEntry> exports) {
    auto m = std::make_unique<Module>();
    m->name = name;
    m->exports = std::move(exports);
    return add_module(modules_, std::move(m))->handle;
}

Module* Modules::find(HMODULE handle) const {
    return session().handles.get<Module>(handle.value, HandleKind::Module);
}

Module* Modules::find(const char* name) const {
    for (const auto& m : modules_)
        if (lstrcmpi(m->name.c_str(), name) == 0) return m.get();
    return nullptr;
}

FARPROC Modules::proc_address(const Module& module, LPCSTR proc) const {
    for (const ExportEntry& e : module.exports) {
        // An ordinal travels in the pointer's own value: (LPCSTR)1 matches ordinal 1 and must not
        // be read as text.
        bool match = IS_INTRESOURCE(proc) ? e.ordinal == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(proc))
                                          : lstrcmpi(e.name, proc) == 0;
        if (match) return e.proc;
    }
    return nullptr;
}

}  // namespace platform::kernel

using platform::session;

// A null module handle names the calling task's own module; an instance
// handle names the module it is an instance of.
static platform::kernel::Module* module_of(HINSTANCE h) {
    auto& s = session();
    if (!h) return s.task.module();
    if (h == s.task.instance()) return s.task.module();
    return s.modules.find(HMODULE(h));
}

FARPROC WINAPI GetProcAddress(HINSTANCE hModule, LPCSTR lpszProcName) {
    platform::kernel::Module* m = module_of(hModule);
    FARPROC proc = (m && lpszProcName) ? session().modules.proc_address(*m, lpszProcName) : nullptr;
    platform::trace::Call("GetProcAddress").handle(hModule).text(lpszProcName).returns_ptr(reinterpret_cast<const void*>(proc));
    return proc;
}

HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName) {
    platform::kernel::Module* m = lpszModuleName ? session().modules.find(lpszModuleName) : nullptr;
    return m ? m->handle : HMODULE();
}

