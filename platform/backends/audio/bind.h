// A function of a library loaded at run time (dlopen), by its name: false
// where the library has none of that name.
#pragma once

#include <dlfcn.h>

namespace platform::audio {

template <typename F>
bool bind(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    return f != nullptr;
}

}  // namespace platform::audio
