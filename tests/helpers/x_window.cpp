// x_window: an X client of the tests' own.  It maps a window, says which
// one in a ready file, and counts the key and button events that reach it
// until SIGTERM, when it writes "keys K buttons B" to the report file.
//
//   x_window WxH [--at X,Y] [--parent ID] [--override] [--colour RRGGBB] [--time-covered]
//            [--unmap ID | --destroy-first ID] [--pause MS]
//            [--steal | --hold | --hold-keyboard | --hold-pointer] --ready FILE [--report FILE]
//
// --parent makes it a window inside another; --override makes a window no
// window manager manages; the colour fills it.
// --steal does what a program that wants the keyboard does: raises its
// window, takes the input focus and tries to grab the keyboard and the
// pointer (the report says "keyboard <how> pointer <how>" of the grabs).
// --unmap ID first unmaps another client's window and steals 20 ms later
// (or --pause MS), in the moment before that client can map it again;
// --destroy-first ID destroys it instead.
// --time-covered waits (up to five seconds) until another window covers
// this one whole, before it says it is ready; the report says after how
// long ("covered after N ms", or "covered never").
// --hold grabs both before it says it is ready, and holds them;
// --hold-keyboard and --hold-pointer, one of them.
//
//   x_window --probe
//
// says on stdout whether another client holds the keyboard and the pointer,
// and whether the pointer is shown: "keyboard <how> pointer <how> cursor
// hidden|shown", of grabs it lets go again at once and the pointer's image.
//
//   x_window --compositor
//
// says "yes" when a compositing manager holds the screen, else "no".
//
//   x_window --destroy ID
//
// destroys another client's window, as any client may.  And the other
// things any client may do to another's window, one each run:
//
//   x_window --send-keys ID KEY...      sends (SendEvent) each key pressed
//                                       and let go, by its keysym's name;
//                                       +NAME pressed only
//   x_window --forge-destroy ID N       sends N DestroyNotify of the window
//   x_window --shape-empty ID           an empty shape, bounding and input
//   x_window --border ID WIDTH RRGGBB   a border of the width and colour
//   x_window --background ID RRGGBB [MS]  a new background, and the window
//                                       cleared (no Expose), MS later
//                                       when told
//   x_window --no-override ID           override-redirect off
//
// Events are sent with no mask: to the client that made the window, as a
// program that forges input for another does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;
void on_term(int) { g_stop = 1; }

// Written whole, then renamed: a reader never sees half of it.
void write_atomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream o(tmp);
        o << text;
    }
    std::rename(tmp.c_str(), path.c_str());
}

const char* grab_name(int r) {
    switch (r) {
        case GrabSuccess: return "GrabSuccess";
        case AlreadyGrabbed: return "AlreadyGrabbed";
        case GrabFrozen: return "GrabFrozen";
        case GrabNotViewable: return "GrabNotViewable";
        default: return "other";
    }
}

int probe() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    Window root = DefaultRootWindow(d);
    int keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    // The pointer's image: hidden when no pixel of it shows.
    bool hidden = true;
    if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
        for (int i = 0; i < image->width * image->height; ++i)
            if (image->pixels[i] >> 24) hidden = false;
        XFree(image);
    }
    std::printf("keyboard %s pointer %s cursor %s\n", grab_name(keyboard), grab_name(pointer), hidden ? "hidden" : "shown");
    XCloseDisplay(d);
    return 0;
}

}  // namespace

int destroy(const char* id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    XDestroyWindow(d, std::strtoul(id, nullptr, 0));
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}

// One of the attacks on another client's window, by name; 2 when the
// arguments are wrong.
int attack(const std::string& how, Window w, char** args, int count) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    Window root = DefaultRootWindow(d);
    int status = 0;
    if (how == "--send-keys") {
        for (int i = 0; i < count; ++i) {
            std::string name = args[i];
            bool press_only = name.size() > 1 && name[0] == '+';
            if (press_only) name.erase(0, 1);
            KeySym sym = XStringToKeysym(name.c_str());
            KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
            if (!code) {
                std::fprintf(stderr, "x_window: no key %s\n", name.c_str());
                status = 2;
                break;
            }
            for (int type : {KeyPress, KeyRelease}) {
                if (type == KeyRelease && press_only) break;
                XEvent e{};
                e.xkey.type = type;
                e.xkey.display = d;
                e.xkey.window = w;
                e.xkey.root = root;
                e.xkey.subwindow = None;
                e.xkey.time = CurrentTime;
                e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 10;
                e.xkey.keycode = code;
                e.xkey.same_screen = True;
                XSendEvent(d, w, False, 0, &e);
            }
        }
    } else if (how == "--forge-destroy" && count == 1) {
        for (int i = 0, n = std::atoi(args[0]); i < n; ++i) {
            XEvent e{};
            e.xdestroywindow.type = DestroyNotify;
            e.xdestroywindow.display = d;
            e.xdestroywindow.event = w;
            e.xdestroywindow.window = w;
            XSendEvent(d, w, False, 0, &e);
        }
    } else if (how == "--shape-empty" && count == 0) {
        XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else if (how == "--border" && count == 2) {
        XSetWindowBorder(d, w, std::strtoul(args[1], nullptr, 16));
        XSetWindowBorderWidth(d, w, static_cast<unsigned>(std::atoi(args[0])));
    } else if (how == "--background" && (count == 1 || count == 2)) {
        XSetWindowBackground(d, w, std::strtoul(args[0], nullptr, 16));
        XSync(d, False);
        if (count == 2) poll(nullptr, 0, std::atoi(args[1]));
        XClearWindow(d, w);
    } else if (how == "--no-override" && count == 0) {
        XSetWindowAttributes a{};
        a.override_redirect = False;
        XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
    } else {
        status = 2;
    }
    XSync(d, False);
    XCloseDisplay(d);
    if (status == 2) std::fprintf(stderr, "x_window: %s takes other arguments\n", how.c_str());
    return status;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--probe") return probe();
    if (argc == 2 && std::string(argv[1]) == "--compositor") {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 2;
        bool owned = XGetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False)) != None;
        std::printf("%s\n", owned ? "yes" : "no");
        XCloseDisplay(d);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--destroy") return destroy(argv[2]);
    for (const char* how : {"--send-keys", "--forge-destroy", "--shape-empty", "--border", "--background", "--no-override"})
        if (argc >= 3 && std::string(argv[1]) == how)
            return attack(how, std::strtoul(argv[2], nullptr, 0), argv + 3, argc - 3);
    int w = 0, h = 0, x = 0, y = 0;
    bool override_redirect = false, steal = false, hold_keyboard = false, hold_pointer = false, time_covered = false;
    int pause_ms = 20;
    unsigned long colour = 0xFFFFFF;
    Window parent = None, unmap = None, destroy_first = None;
    std::string ready, report;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--at" && i + 1 < argc) std::sscanf(argv[++i], "%d,%d", &x, &y);
        else if (a == "--override") override_redirect = true;
        else if (a == "--parent" && i + 1 < argc) parent = std::strtoul(argv[++i], nullptr, 0);
        else if (a == "--steal") steal = true;
        else if (a == "--unmap" && i + 1 < argc) unmap = std::strtoul(argv[++i], nullptr, 0);
        else if (a == "--destroy-first" && i + 1 < argc) destroy_first = std::strtoul(argv[++i], nullptr, 0);
        else if (a == "--pause" && i + 1 < argc) pause_ms = std::atoi(argv[++i]);
        else if (a == "--time-covered") time_covered = true;
        else if (a == "--hold") hold_keyboard = hold_pointer = true;
        else if (a == "--hold-keyboard") hold_keyboard = true;
        else if (a == "--hold-pointer") hold_pointer = true;
        else if (a == "--colour" && i + 1 < argc) colour = std::strtoul(argv[++i], nullptr, 16);
        else if (a == "--ready" && i + 1 < argc) ready = argv[++i];
        else if (a == "--report" && i + 1 < argc) report = argv[++i];
        else if (std::sscanf(a.c_str(), "%dx%d", &w, &h) != 2) {
            std::fprintf(stderr, "x_window: what is %s?\n", a.c_str());
            return 2;
        }
    }
    if (w < 1 || h < 1 || ready.empty()) {
        std::fprintf(stderr, "usage: x_window WxH [--at X,Y] [--override] [--colour RRGGBB] --ready FILE [--report FILE]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x_window: cannot open the display\n");
        return 2;
    }
    XSetWindowAttributes attrs{};
    attrs.background_pixel = colour;
    attrs.override_redirect = override_redirect;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                       (time_covered ? VisibilityChangeMask : 0);
    Window win = XCreateWindow(d, parent ? parent : DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
    XStoreName(d, win, "x_window");
    auto mapped = std::chrono::steady_clock::now();
    XMapRaised(d, win);
    XSync(d, False);
    std::string grabs, covered;
    if (time_covered) {
        covered = " covered never";
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        for (auto give_up = mapped + std::chrono::seconds(5); std::chrono::steady_clock::now() < give_up;) {
            XEvent e;
            if (!XPending(d)) {
                poll(&p, 1, 20);
                continue;
            }
            XNextEvent(d, &e);
            if (e.type == VisibilityNotify && e.xvisibility.state == VisibilityFullyObscured) {
                auto ms = std::chrono::steady_clock::now() - mapped;
                covered = " covered after " +
                          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ms).count()) + " ms";
                break;
            }
        }
    }
    auto grab = [&](bool keyboard_too, bool pointer_too) {
        // Mapped is not yet viewable: asked until it is.
        int keyboard = GrabNotViewable, pointer = GrabNotViewable;
        for (int i = 0; i < 100 && (keyboard == GrabNotViewable || pointer == GrabNotViewable); ++i) {
            keyboard = keyboard_too ? XGrabKeyboard(d, win, False, GrabModeAsync, GrabModeAsync, CurrentTime) : GrabSuccess;
            pointer = pointer_too ? XGrabPointer(d, win, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                                 CurrentTime)
                                  : GrabSuccess;
            if (keyboard == GrabNotViewable || pointer == GrabNotViewable) poll(nullptr, 0, 20);
        }
        grabs = std::string(" keyboard ") + grab_name(keyboard) + " pointer " + grab_name(pointer);
    };
    auto grab_both = [&] { grab(true, true); };
    if (hold_keyboard || hold_pointer) grab(hold_keyboard, hold_pointer);
    if (unmap || destroy_first) {
        if (unmap) XUnmapWindow(d, unmap);
        else XDestroyWindow(d, destroy_first);
        XSync(d, False);
        poll(nullptr, 0, pause_ms);
    }
    if (steal) {
        XRaiseWindow(d, win);
        XSetInputFocus(d, win, RevertToParent, CurrentTime);
        grab_both();
        XSync(d, False);
    }
    signal(SIGTERM, on_term);
    signal(SIGINT, on_term);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx\n", win);
    write_atomically(ready, id);
    int keys = 0, buttons = 0;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    while (!g_stop) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) ++keys;
            if (e.type == ButtonPress) ++buttons;
        }
        poll(&p, 1, 100);
    }
    if (!report.empty())
        write_atomically(report, "keys " + std::to_string(keys) + " buttons " + std::to_string(buttons) + grabs +
                                     covered + "\n");
    XCloseDisplay(d);
    return 0;
}
