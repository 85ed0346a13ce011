// The platform's binary dialog template: any bytes are a template or none;
// a template read back from what it builds is the same template.
#include "user/dlgtemplate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto t = platform::user::parse_template(std::span<const BYTE>(data, size));
    if (!t) return 0;
    std::vector<BYTE> built = platform::user::build_template(*t);
    auto again = platform::user::parse_template(built);
    if (!again || again->items.size() != t->items.size() || again->caption != t->caption || again->style != t->style)
        std::abort();
    return 0;
}
