// Modules: the program's own, loaded from its image, and any other module a
// run provides (a stand-in pen module in tests).  GetProcAddress and
// GetModuleHandle look here.
#pragma once

#include "kernel/image.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::kernel {

struct Module {
    HMODULE handle;
    std::string name;
    const ModuleImage* image = nullptr;  // null for a module made at run time
    std::vector<ExportEntry> exports;
};

class Modules {
public:
    HMODULE load(const ModuleImage& image);
    // A module that exists only for this run, with the given exports.
    HMODULE add(const std::string& name, std::vector<ExportEntry> exports);

    Module* find(HMODULE handle) const;
    Module* find(const char* name) const;
    FARPROC proc_address(const Module& module, LPCSTR proc) const;

private:
    std::vector<std::unique_ptr<Module>> modules_;
};

}  // namespace platform::kernel
