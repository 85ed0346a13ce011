// The web build's: a page, or a program under node, is sent no signal that
// reaches it; a page ends its run by its own means.
#include "base/ending_signals.h"

namespace platform {

EndingSignals::EndingSignals(bool, bool) {}
EndingSignals::~EndingSignals() = default;
bool EndingSignals::caught() { return false; }

}  // namespace platform
