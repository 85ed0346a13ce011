// What the platform itself has to tell the user of a failure that the
// module does not look at (a profile that cannot be written, a help file
// that cannot be shown): one line on stderr, and -- in a run the user sits
// in front of, the settings' -- the same words in a system-modal message
// box, since a settings dialog started from the desktop's menu has no
// stderr anyone reads.  The caller tells each cause once.
#pragma once

#include <string_view>

namespace platform::user {

void tell_failure(std::string_view text);

}  // namespace platform::user
