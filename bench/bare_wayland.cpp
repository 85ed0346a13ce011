// bare_wayland: what the saver draws, done by a plain Wayland client with
// nothing between it and libwayland -- the yardstick of a Wayland run of
// bench/side_by_side.sh.  A layer-shell overlay over the first output, two
// wl_shm buffers; every 50 ms the picture (the saver's own bitmap) moves as
// the saver's does, is copied to its new place in a free buffer, the two
// strips it uncovered are filled black, and the rectangles are damaged and
// committed.  Every other output is covered by an overlay of its own, black
// once and never drawn again: one pixel scaled to the output's size where
// the compositor offers wp_viewporter, a buffer of the output's size where
// not.  SIGTERM ends it.
//
//   bare_wayland PICTURE.bmp
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"

#include "motion.h"
#include "picture.h"

#include <SDL.h>
#include <wayland-client.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Binds the compositor's globals, waits for a layer surface's size, then animates with two buffers
// cut from one shared memory mapping. The Wayland callbacks write into App and Buffer during
// dispatch, and the main loop reads those fields to learn the size and which buffer it may draw
// in. Each buffer lists the rectangles changed since it was last drawn, so a step repaints those
// and not the whole screen. The order of the setup matters: globals, a commit without a buffer,
// the configure event, then buffers of that size.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
    std::vector<SDL_Rect> stale;  // drawn into the other buffer since
};

// One layer-shell overlay over one output, its size as configured.
struct Cover {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    int width = 0, height = 0;
    bool configured = false;
};

struct App {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layers = nullptr;
    wp_viewporter* viewporter = nullptr;
    std::vector<wl_output*> outputs;
};

void global(void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
    App& a = *static_cast<App*>(data);
    std::string i = interface;
    if (i == "wl_compositor") a.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    else if (i == "wl_shm") a.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (i == "zwlr_layer_shell_v1")
        a.layers = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
    else if (i == "wp_viewporter")
        a.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(r, name, &wp_viewporter_interface, 1));
    else if (i == "wl_output") a.outputs.push_back(static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1)));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}

void configure(void* data, zwlr_layer_surface_v1* l, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    Cover& c = *static_cast<Cover*>(data);
    zwlr_layer_surface_v1_ack_configure(l, serial);
    c.width = static_cast<int>(w);
    c.height = static_cast<int>(h);
    c.configured = true;
}
void closed(void*, zwlr_layer_surface_v1*) {}
void release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

Cover make_cover(App& a, wl_output* output, bool keyboard) {
    Cover c;
    c.surface = wl_compositor_create_surface(a.compositor);
    c.layer = zwlr_layer_shell_v1_get_layer_surface(a.layers, c.surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "bare");
    zwlr_layer_surface_v1_set_anchor(c.layer, 15);
    zwlr_layer_surface_v1_set_exclusive_zone(c.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(c.layer, keyboard ? 1 : 0);
    return c;
}

// A shared-memory buffer of w x h, black (a new memfd is zeros).
wl_buffer* black_buffer(App& a, int w, int h) {
    std::size_t size = static_cast<std::size_t>(w) * h * 4;
    int fd = memfd_create("bare", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
    wl_shm_pool* pool = wl_shm_create_pool(a.shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return b;
}

long long now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_wayland PICTURE.bmp\n");
        return 2;
    }
    Picture pic;
    if (!load_picture(argv[1], pic)) {
        std::fprintf(stderr, "bare_wayland: cannot read %s\n", argv[1]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "bare_wayland: no Wayland compositor\n");
        return 2;
    }
    App app;
    static const wl_registry_listener kRegistry = {global, global_remove};
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &app);
    wl_display_roundtrip(display);
    if (!app.compositor || !app.shm || !app.layers || app.outputs.empty()) {
        std::fprintf(stderr, "bare_wayland: the compositor offers no layer shell or no output\n");
        return 2;
    }
    static const zwlr_layer_surface_v1_listener kLayer = {configure, closed};
    std::vector<Cover> covers;
    covers.reserve(app.outputs.size());
    for (std::size_t i = 0; i < app.outputs.size(); ++i) {
        covers.push_back(make_cover(app, app.outputs[i], i == 0));
        zwlr_layer_surface_v1_add_listener(covers.back().layer, &kLayer, &covers.back());
        wl_surface_commit(covers.back().surface);
    }
    auto all_configured = [&] {
        return std::all_of(covers.begin(), covers.end(), [](const Cover& c) { return c.configured; });
    };
    while (!all_configured() && wl_display_dispatch(display) >= 0) {}
    for (std::size_t i = 1; i < covers.size(); ++i) {
        Cover& c = covers[i];
        bool scaled = app.viewporter != nullptr;
        wl_buffer* b = scaled ? black_buffer(app, 1, 1) : black_buffer(app, c.width, c.height);
        if (!b) return 2;
        if (scaled) wp_viewport_set_destination(wp_viewporter_get_viewport(app.viewporter, c.surface), c.width, c.height);
        wl_surface_attach(c.surface, b, 0, 0);
        wl_surface_damage_buffer(c.surface, 0, 0, c.width, c.height);
        wl_surface_commit(c.surface);
    }
    wl_surface* surface = covers[0].surface;
    int w = covers[0].width, h = covers[0].height;
    std::size_t size = static_cast<std::size_t>(w) * h * 4;
    int fd = memfd_create("bare", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size * 2)) != 0) return 2;
    auto* memory = static_cast<std::uint32_t*>(mmap(nullptr, size * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, static_cast<std::int32_t>(size * 2));
    static const wl_buffer_listener kBuffer = {release};
    Buffer buffers[2];
    for (int i = 0; i < 2; ++i) {
        buffers[i].pixels = memory + static_cast<std::size_t>(i) * w * h;
        buffers[i].buffer =
            wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(size) * i, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i].buffer, &kBuffer, &buffers[i]);
    }
    std::memset(memory, 0, size * 2);
    buffers[0].busy = true;
    wl_surface_attach(surface, buffers[0].buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, w, h);
    wl_surface_commit(surface);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int signals = signalfd(-1, &set, SFD_CLOEXEC);

    auto fill = [&](Buffer& b, SDL_Rect r) {
        int x0 = std::max(0, r.x), y0 = std::max(0, r.y), x1 = std::min(w, r.x + r.w), y1 = std::min(h, r.y + r.h);
        if (x0 >= x1) return;
        for (int y = y0; y < y1; ++y) std::fill(b.pixels + y * w + x0, b.pixels + y * w + x1, 0u);
    };
    auto draw = [&](Buffer& b, int x, int y) {
        for (int row = 0; row < pic.height; ++row) {
            int sy = y + row;
            if (sy < 0 || sy >= h) continue;
            int from = std::max(0, -x), to = std::min(pic.width, w - x);
            if (from < to)
                std::copy(pic.pixels.begin() + row * pic.width + from, pic.pixels.begin() + row * pic.width + to,
                          b.pixels + sy * w + x + from);
        }
    };
    bench::Motion m;
    long long due = now_ms() + 50;
    for (;;) {
        wl_display_flush(display);
        long long t = now_ms();
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signals, POLLIN, 0}};
        if (t < due) {
            while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
            int n = poll(fds, 2, static_cast<int>(due - t));
            if (n > 0 && (fds[0].revents & POLLIN)) wl_display_read_events(display);
            else wl_display_cancel_read(display);
            wl_display_dispatch_pending(display);
            if (fds[1].revents & POLLIN) return 0;
            continue;
        }
        due += 50;
        int old_x = m.x, old_y = m.y;
        if (!m.step(w, h, pic.height)) continue;
        int x = m.x, y = m.y;
        Buffer* b = !buffers[0].busy ? &buffers[0] : !buffers[1].busy ? &buffers[1] : nullptr;
        SDL_Rect strip = y > old_y ? SDL_Rect{old_x, old_y, pic.width, y - old_y}
                                   : SDL_Rect{old_x, y + pic.height, pic.width, old_y - y};
        SDL_Rect rects[3] = {{x, y, pic.width, pic.height}, {old_x, old_y, std::max(0, x - old_x), pic.height}, strip};
        for (Buffer& other : buffers)
            for (const SDL_Rect& r : rects) other.stale.push_back(r);
        if (!b) continue;
        // What the other buffer was given since, then this step.
        for (const SDL_Rect& r : b->stale) fill(*b, r);
        draw(*b, x, y);
        b->stale.clear();
        b->busy = true;
        wl_surface_attach(surface, b->buffer, 0, 0);
        for (const SDL_Rect& r : rects)
            if (r.w > 0 && r.h > 0) wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
        wl_surface_commit(surface);
    }
}
