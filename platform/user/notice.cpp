#include "user/notice.h"

#include "base/say.h"
#include "session.h"

#include <string>

namespace platform::user {

void tell_failure(std::string_view text) {
    say(text);
    auto& s = session();
    if (!s.shows_failures() || s.terminated()) return;
    // In front of whatever the user is looking at, which waits for it.
    MessageBox(GetActiveWindow(), std::string(text).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

}  // namespace platform::user
