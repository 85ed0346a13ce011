// Finding a module's resources by type and name, numbers or texts, names
// matched without regard to case.
#pragma once

#include "kernel/image.h"

namespace platform::kernel {

const ResourceEntry* find_resource(HINSTANCE instance, LPCSTR type, LPCSTR name);

}  // namespace platform::kernel
