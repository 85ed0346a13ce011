// A fresh data segment for the module before each run of a harness: its
// statics as they were when the program started.
#pragma once

namespace fuzz {

void fresh_module_data();

}  // namespace fuzz
