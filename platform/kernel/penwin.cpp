/*
 * Builds a module with one export, ordinal 1, that only traces its arguments, and passes the new
 * handle to the user metrics.
 */
#include "kernel/penwin.h"

#include "session.h"
#include "trace/trace.h"
#include "user/metrics.h"

namespace platform::kernel {

namespace {

void CALLBACK RegisterPenApp(WORD wFlags, BOOL fRegister) {
    trace::Call("RegisterPenApp").num(wFlags).num(fRegister).done();
}

}  // namespace

HMODULE install_pen_windows() {
    HMODULE pen = session().modules.add("PENWIN", {ExportEntry{1, "RegisterPenApp", (FARPROC)RegisterPenApp}});
    user::set_pen_windows(pen);
    return pen;
}

}  // namespace platform::kernel
