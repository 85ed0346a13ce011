// Procedure instances.  On the 16-bit platform a procedure instance is a
// thunk that loads the instance's data segment before the call; here every
// instance shares one address space, so the instance is the procedure
// itself.  The count of instances made and not freed lets tests see a leak.
#include "session.h"
#include "trace/trace.h"

using platform::session;

FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance) {
    auto& task = session().task;
    FARPROC result = nullptr;
    if (lpProc && !task.take_proc_instance_failure()) {
        result = lpProc;
        task.count_proc_instance(+1);
    }
    platform::trace::Call("MakeProcInstance").ptr(reinterpret_cast<const void*>(lpProc)).handle(hInstance)
        .returns_ptr(reinterpret_cast<const void*>(result));
    return result;
}

void WINAPI FreeProcInstance(FARPROC lpProc) {
    if (lpProc) session().task.count_proc_instance(-1);
    platform::trace::Call("FreeProcInstance").ptr(reinterpret_cast<const void*>(lpProc)).done();
}
