// A stand-in for the pen extensions, which this platform does not have:
// a module "PENWIN" whose RegisterPenApp only traces its calls.  Tests
// install it to see a module register and unregister with them.
#pragma once

#include <windows.h>

namespace platform::kernel {

// Installs the module and makes SM_PENWINDOWS report it.
HMODULE install_pen_windows();

}  // namespace platform::kernel
