// Another program of the user's that covers the first output itself: a
// layer-shell overlay of one colour, made before the saver starts, which
// asks for the keyboard at once or, as a sleeper, is see-through and
// keyboard-less until it wakes (--wake-after MS), then opaque and asking.
// It writes each key it is sent to FILE, and "ready" to FILE.ready once
// the compositor has shown its first picture.
//
//   wl_overlay --keys FILE [--colour RRGGBB] [--wake-after MS]
//
// Ends when the compositor goes, or on SIGTERM.
#include "wlr-layer-shell-unstable-v1-client.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Overlay {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_keyboard* keyboard = nullptr;
    std::uint32_t colour = 0xFFFF00FF;
    bool awake = true;
    int width = 0, height = 0;
    std::string keys;
    bool ready = false;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    Overlay& o = *static_cast<Overlay*>(data);
    std::string i = interface;
    if (i == wl_compositor_interface.name)
        o.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (i == wl_shm_interface.name)
        o.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (i == wl_seat_interface.name && !o.seat)
        o.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (i == wl_output_interface.name && !o.output)
        o.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    else if (i == zwlr_layer_shell_v1_interface.name)
        o.layer_shell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {global, global_remove};

// One buffer of the colour (see-through while asleep), attached and
// committed.
void draw(Overlay& o) {
    if (o.width <= 0 || o.height <= 0) return;
    int stride = o.width * 4;
    std::size_t size = static_cast<std::size_t>(stride) * o.height;
    int fd = ::memfd_create("overlay", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) std::exit(1);
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    std::uint32_t value = o.awake ? o.colour : 0x00000000;
    for (std::size_t p = 0; p < size / 4; ++p) pixels[p] = value;
    ::munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(o.shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, o.width, o.height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    zwlr_layer_surface_v1_set_keyboard_interactivity(o.layer, o.awake ? 1 : 0);
    wl_surface_attach(o.surface, buffer, 0, 0);
    wl_surface_damage(o.surface, 0, 0, o.width, o.height);
    wl_surface_commit(o.surface);
}

void configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    Overlay& o = *static_cast<Overlay*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
    draw(o);
}
void closed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
const zwlr_layer_surface_v1_listener kLayer = {configure, closed};

void keymap(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { ::close(fd); }
void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state) {
    Overlay& o = *static_cast<Overlay*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    std::ofstream(o.keys, std::ios::app) << "key " << code << "\n";
}
void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard = {keymap, enter, leave, key, modifiers, repeat_info};

}  // namespace

int main(int argc, char** argv) {
    Overlay o;
    int wake_after = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--keys" && i + 1 < argc) o.keys = argv[++i];
        else if (a == "--colour" && i + 1 < argc) o.colour = 0xFF000000u | static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        else if (a == "--wake-after" && i + 1 < argc) wake_after = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "wl_overlay: what is %s?\n", argv[i]);
            return 1;
        }
    }
    if (o.keys.empty()) return 1;
    o.awake = wake_after < 0;
    o.display = wl_display_connect(nullptr);
    if (!o.display) return 1;
    wl_registry* registry = wl_display_get_registry(o.display);
    wl_registry_add_listener(registry, &kRegistry, &o);
    wl_display_roundtrip(o.display);
    if (!o.compositor || !o.shm || !o.layer_shell || !o.output) return 1;
    if (o.seat) {
        o.keyboard = wl_seat_get_keyboard(o.seat);
        wl_keyboard_add_listener(o.keyboard, &kKeyboard, &o);
    }
    o.surface = wl_compositor_create_surface(o.compositor);
    o.layer = zwlr_layer_shell_v1_get_layer_surface(o.layer_shell, o.surface, o.output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "other");
    zwlr_layer_surface_v1_add_listener(o.layer, &kLayer, &o);
    zwlr_layer_surface_v1_set_anchor(o.layer, 15);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(o.layer, o.awake ? 1 : 0);
    wl_surface_commit(o.surface);
    wl_display_roundtrip(o.display);
    wl_display_roundtrip(o.display);
    std::ofstream(o.keys + ".ready") << "ready\n";
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        wl_display_flush(o.display);
        int timeout = -1;
        if (!o.awake) {
            auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            timeout = std::max(0, wake_after - static_cast<int>(passed.count()));
        }
        pollfd fd = {wl_display_get_fd(o.display), POLLIN, 0};
        int n = ::poll(&fd, 1, timeout);
        if (n > 0 && wl_display_dispatch(o.display) < 0) return 0;
        if (!o.awake && timeout == 0) {
            o.awake = true;
            draw(o);
            std::ofstream(o.keys + ".ready", std::ios::app) << "awake\n";
        }
    }
}
