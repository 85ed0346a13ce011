#include "module_segment_reset.h"

#include <cstddef>
#include <vector>

// The bounds the linker gives the sections of the module's statics.
extern "C" char __start_zembrast_module_data[], __stop_zembrast_module_data[];
extern "C" char __start_zembrast_module_bss[], __stop_zembrast_module_bss[];

namespace fuzz {

namespace {

// A byte at a time and unchecked: the sections hold the sanitizer's red
// zones between the statics, which are the sanitizer's to keep.
__attribute__((no_sanitize("address"))) void copy(char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) static_cast<volatile char*>(to)[i] = from[i];
}

__attribute__((no_sanitize("address"))) void clear(char* to, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) static_cast<volatile char*>(to)[i] = 0;
}

std::size_t length(const char* start, const char* stop) { return static_cast<std::size_t>(stop - start); }

}  // namespace

void fresh_module_data() {
    // The statics as the program started with them, kept before the first run.
    static const std::vector<char> image = [] {
        std::vector<char> v(length(__start_zembrast_module_data, __stop_zembrast_module_data));
        copy(v.data(), __start_zembrast_module_data, v.size());
        return v;
    }();
    copy(__start_zembrast_module_data, image.data(), image.size());
    clear(__start_zembrast_module_bss, length(__start_zembrast_module_bss, __stop_zembrast_module_bss));
}

}  // namespace fuzz
