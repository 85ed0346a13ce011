// A module image: what the resource compiler makes of a module's .def and
// .rc files, and what the loader, the resource functions and GetProcAddress
// read.  The generated source defines application_image() for the program.
#pragma once

#include <windows.h>

#include <span>

namespace platform {

struct ExportEntry {
    WORD ordinal;
    const char* name;  // as the host sees it, in capitals
    FARPROC proc;
};

struct StringEntry {
    WORD id;
    const char* text;
};

// A resource type or name: a number, or a text when text is not null.
struct ResourceId {
    WORD number;
    const char* text;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    std::span<const BYTE> data;
};

struct ModuleImage {
    const char* name;         // module name, "NAME" of the .def
    const char* description;  // "DESCRIPTION"
    WORD windows_version;     // EXETYPE WINDOWS 3.1 is 0x030A
    WORD heap_size;
    WORD stack_size;
    std::span<const ExportEntry> exports;
    std::span<const StringEntry> strings;
    std::span<const ResourceEntry> resources;
};

// The program's own module, defined by the resource compiler's output.
const ModuleImage& application_image();

}  // namespace platform
