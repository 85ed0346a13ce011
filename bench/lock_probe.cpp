// lock_probe: how long a screen locker takes from exec to its lock held,
// seen from outside, as another client of the X server sees it -- the
// yardstick of bench/lock_held.sh.
//
//   lock_probe COMMAND [ARGUMENTS...]
//
// Starts COMMAND and asks the server, again and again, for the keyboard and
// the pointer: each time a GrabKeyboard and a GrabPointer on the root
// window, each followed at once by its Ungrab in the same write (the server
// takes a client's requests of one write together, so the probe's own grab
// is never in the locker's way for longer than that).  The lock is held
// when both answer AlreadyGrabbed (or Frozen); prints the microseconds from
// just before the fork to the reply that said so.  Then, half a second on
// (a locker's setup goes on after its grabs), ends COMMAND with SIGTERM, and
// whatever it started and left behind the same way (the probe is their
// subreaper), and waits until both grabs can be had again.  Exits 2, with a
// line, where COMMAND ends first or holds no lock within 10 s.
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long long now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// Whether another client holds the keyboard and the pointer: one asking of
// both, each grab let go again at once where it was given to us.
struct Held {
    bool keyboard = false, pointer = false;
    bool both() const { return keyboard && pointer; }
    bool none() const { return !keyboard && !pointer; }
};

bool taken(std::uint8_t status) { return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN; }

Held ask(xcb_connection_t* c, xcb_window_t root) {
    auto k = xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    auto p = xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                              XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    Held h;
    if (auto* r = xcb_grab_keyboard_reply(c, k, nullptr)) {
        h.keyboard = taken(r->status);
        std::free(r);
    }
    if (auto* r = xcb_grab_pointer_reply(c, p, nullptr)) {
        h.pointer = taken(r->status);
        std::free(r);
    }
    return h;
}

void pause_us(long us) {
    timespec t{0, us * 1000};
    nanosleep(&t, nullptr);
}

// Ends what is left of the locker's processes, now children of ours: a
// second to end of themselves, then SIGTERM, then SIGKILL to any still there
// a second on.  The names of those a signal ended, if any.
std::string end_leftovers() {
    std::string any;
    for (int i = 0; i < 100 && waitpid(-1, nullptr, WNOHANG) >= 0; ++i) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        pause_us(10000);
    }
    for (int round = 0; round < 2; ++round) {
        std::ifstream in("/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(getpid()) + "/children");
        bool some = false;
        for (int pid; in >> pid;) {
            std::string name;
            std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
            if (!round) any += (any.empty() ? "" : ", ") + name;
            kill(pid, round ? SIGKILL : SIGTERM);
            some = true;
        }
        if (!some) break;
        for (int i = 0; i < 100; ++i) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {}
            if (waitpid(-1, nullptr, WNOHANG) < 0) return any;  // none left
            pause_us(10000);
        }
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lock_probe COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "lock_probe: cannot open the display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!ask(c, root).none()) {
        std::fprintf(stderr, "lock_probe: the keyboard or the pointer is held before the start\n");
        return 2;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    long long t0 = now_us();
    pid_t child = fork();
    if (child < 0) {
        std::perror("lock_probe: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("lock_probe: exec");
        _exit(127);
    }
    long long held = -1;
    int status = 0;
    while (now_us() - t0 < 10000000) {
        Held h = ask(c, root);
        if (h.both()) {
            held = now_us() - t0;
            break;
        }
        if (xcb_connection_has_error(c)) break;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "lock_probe: %s ended before it held the lock (status %d)\n", argv[1], status);
            end_leftovers();
            return 2;
        }
        pause_us(100);
    }
    if (held >= 0) pause_us(500000);
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    std::string left = end_leftovers();
    if (!left.empty()) std::fprintf(stderr, "lock_probe: %s left %s behind; ended\n", argv[1], left.c_str());
    if (held < 0) {
        std::fprintf(stderr, "lock_probe: %s held no lock within 10 s\n", argv[1]);
        return 2;
    }
    std::printf("%lld\n", held);
    std::fflush(stdout);
    // What the locker started may still hold the lock a moment after it.
    for (long long t = now_us(); now_us() - t < 5000000; pause_us(1000))
        if (ask(c, root).none()) return 0;
    std::fprintf(stderr, "lock_probe: the lock was still held 5 s after %s ended\n", argv[1]);
    return 2;
}
