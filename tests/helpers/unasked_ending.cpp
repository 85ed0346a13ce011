// Drawings of an X11 lock's holder that end through the module's door
// before they ask for the lock, as a module that finds at its start that it
// cannot run ends: they say Ending, then exit with 0.  Started as
// `unasked_ending HOLDER CONTROL_INI`, it forks a first drawing (which asks
// for the lock and then crashes, so that the holder asks for the next) and
// the zygote of those after it, and becomes the holder, as the program does.
#include "as_holder.h"
#include "holder/wire.h"
#include "startup/zygote.h"

#include <unistd.h>

#include <string>

using namespace platform;

namespace {

// Never asks: says the run ends, and ends.
int unasked(int socket) {
    holder::Message m;
    m.kind = holder::Kind::Ending;
    holder::send(socket, m);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return testhelpers::as_holder(
        argc, argv, "unasked_ending", testhelpers::asks_then_crashes,
        [](int socket, pid_t holder) { return unasked(startup::serve_drawings(Fd(socket), holder).socket); }, false);
}
