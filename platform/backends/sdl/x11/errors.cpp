#include "backends/sdl/x11/errors.h"

// The hooks of Xlib's connections: XESetError, and the error as it came.
#include <X11/Xlibint.h>

#include <cstdio>
#include <cstdlib>

namespace platform::sdl::x11 {

namespace {

int on_connection_error(Display* display, xError* error, XExtCodes* codes, int* result);

// The watch of the connection, found through its hook: where the hook is,
// the watch is.
WindowWatch* watch_of(Display* display) {
    for (_XExtension* ext = display->ext_procs; ext; ext = ext->next) {
        if (ext->error != on_connection_error) continue;
        XEDataObject object;
        object.display = display;
        XExtData* data = XFindOnExtensionList(XEHeadOfExtensionList(object), ext->codes.extension);
        return data ? reinterpret_cast<WindowWatch*>(data->private_data) : nullptr;
    }
    return nullptr;
}

int on_error(Display* display, XErrorEvent* e) {
    // Errors that come with the events (of requests without a reply) reach
    // the process's handler only: those on a watched window end here too.
    if (WindowWatch* watch = watch_of(display); watch && watch->mark_gone(e->resourceid)) return 0;
    // SDL wakes its waiting thread with a message to its window, sent on a
    // second connection, which may reach the server after the window is
    // gone: no harm.
    if (e->request_code == X_SendEvent && e->error_code == BadWindow) return 0;
    char text[256] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "zembrast: X error: %s (request %d.%d on 0x%lx)\n", text, e->request_code, e->minor_code,
                 e->resourceid);
    std::exit(1);
}

// The errors Xlib sees as it waits for a reply come here before the
// process's handler: those that name a watched window are answered here.
int on_connection_error(Display* display, xError* error, XExtCodes*, int* result) {
    WindowWatch* watch = watch_of(display);
    if (!watch || !watch->mark_gone(error->resourceID)) return 0;
    *result = 0;
    return 1;
}

}  // namespace

Errors::Errors() : previous_(XSetErrorHandler(on_error)) {}

Errors::~Errors() { XSetErrorHandler(previous_); }

WindowWatch* WindowWatch::start(Display* display) {
    XExtCodes* codes = XAddExtension(display);
    // Freed by Xlib with the connection, the watch with it.
    auto* data = static_cast<XExtData*>(codes ? std::calloc(1, sizeof(XExtData)) : nullptr);
    if (!data) return nullptr;
    auto* watch = new WindowWatch;
    data->number = codes->extension;
    data->free_private = release;
    data->private_data = reinterpret_cast<XPointer>(watch);
    XEDataObject object;
    object.display = display;
    XAddToExtensionList(XEHeadOfExtensionList(object), data);
    XESetError(display, codes->extension, on_connection_error);
    return watch;
}

void WindowWatch::watch(Window window) {
    forget(window);
    windows_.push_back({window, false});
}

void WindowWatch::forget(Window window) {
    std::erase_if(windows_, [&](const Watched& w) { return w.window == window; });
}

bool WindowWatch::gone(Window window) const {
    for (const Watched& w : windows_)
        if (w.window == window) return w.gone;
    return false;
}

bool WindowWatch::mark_gone(unsigned long resource) {
    for (Watched& w : windows_)
        if (w.window == resource) {
            w.gone = true;
            return true;
        }
    return false;
}

int WindowWatch::release(XExtData* data) {
    delete reinterpret_cast<WindowWatch*>(data->private_data);
    data->private_data = nullptr;
    return 0;
}

}  // namespace platform::sdl::x11
