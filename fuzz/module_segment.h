// Included first in every source of the module, in the fuzz build only: the
// module's statics go to sections of their own, so that a harness can give
// each run a fresh copy of them, as the loader gives every new instance of
// a module its own data segment.
#pragma once

#pragma clang section data = "zembrast_module_data" bss = "zembrast_module_bss"
