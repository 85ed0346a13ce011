// zrc, the resource compiler: what it reads from a module's .rc and .def
// files, and the errors it reports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zrc {

// A malformed input: reported as "file:line: message" and the build fails.
struct Error : std::runtime_error {
    Error(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}
};

struct StringResource {
    std::uint16_t id;
    std::string text;
};

// A resource type or name: a number, or a text.
struct Id {
    std::uint16_t number = 0;
    std::string text;  // empty for a number

    static Id of(std::uint16_t n) {
        Id id;
        id.number = n;
        return id;
    }
};

struct BinaryResource {
    Id type;
    Id name;
    std::vector<std::uint8_t> data;
};

struct Export {
    std::string name;      // as the host sees it, in capitals
    std::string internal;  // the procedure in the code
    std::uint16_t ordinal = 0;
};

struct Module {
    std::string name;
    std::string description;
    std::uint16_t windows_version = 0x030A;
    std::uint16_t heap_size = 0;
    std::uint16_t stack_size = 0;
    std::vector<Export> exports;
    std::vector<StringResource> strings;
    std::vector<BinaryResource> resources;
};

void read_rc(const std::string& path, Module& module);
void read_def(const std::string& path, Module& module);
std::string emit(const Module& module, const std::vector<std::string>& includes);
std::string xscreensaver_config(const Module& module, const std::string& about = "");

}  // namespace zrc
