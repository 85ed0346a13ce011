// A session locker of the tests' that makes one mistake of
// ext-session-lock-v1 on purpose, for the tests' compositor to answer with
// the protocol error the protocol names.  Says on stdout what the
// compositor answered:
//
//   error INTERFACE CODE     the protocol error, and on what
//   no error                 none came (the compositor let the mistake pass)
//
//   wrong_locker MISTAKE
//
// MISTAKE: commit-before-ack, null-buffer, wrong-size, wrong-serial,
// acked-twice, role, already-constructed, duplicate-output,
// unlock-before-locked, destroy-while-locked.  Ends with 0 once it has
// said, 1 on a bad command line or no compositor to ask.
#include "ext-session-lock-v1-client.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
wl_output* output = nullptr;
ext_session_lock_manager_v1* manager = nullptr;
std::vector<wl_proxy*> made;  // let go here alone at the end: the compositor has ended the connection

template <typename T>
T* keep(T* object) {
    made.push_back(reinterpret_cast<wl_proxy*>(object));
    return object;
}

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    std::string i = interface;
    if (i == wl_compositor_interface.name)
        compositor = keep(static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4)));
    else if (i == wl_shm_interface.name)
        shm = keep(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
    else if (i == wl_output_interface.name && !output)
        output = keep(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    else if (i == ext_session_lock_manager_v1_interface.name)
        manager = keep(static_cast<ext_session_lock_manager_v1*>(
            wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1)));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}

struct Configure {
    std::uint32_t serial = 0;
    int width = 0, height = 0;
    bool came = false;
};
void on_configure(void* data, ext_session_lock_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    auto* c = static_cast<Configure*>(data);
    *c = {serial, static_cast<int>(w), static_cast<int>(h), true};
}

bool locked = false;
void on_locked(void*, ext_session_lock_v1*) { locked = true; }
void on_finished(void*, ext_session_lock_v1*) {}

// A black buffer of the size.
wl_buffer* buffer(int width, int height) {
    int fd = ::memfd_create("wrong-locker", MFD_CLOEXEC);
    int bytes = width * height * 4;
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) return nullptr;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
    wl_buffer* b = keep(wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888));
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "wrong_locker MISTAKE\n");
        return 1;
    }
    const std::string mistake = argv[1];
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wrong_locker: no compositor\n");
        return 1;
    }
    wl_registry* registry = keep(wl_display_get_registry(display));
    static const wl_registry_listener kRegistry = {global, global_remove};
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !output || !manager) {
        std::fprintf(stderr, "wrong_locker: the compositor lacks what a locker needs\n");
        return 1;
    }

    ext_session_lock_v1* lock = keep(ext_session_lock_manager_v1_lock(manager));
    static const ext_session_lock_v1_listener kLock = {on_locked, on_finished};
    ext_session_lock_v1_add_listener(lock, &kLock, nullptr);
    // Its destructors sent, it is kept here, for the error to name it.
    auto send_keeping = [&](std::uint32_t opcode) {
        wl_proxy_marshal_flags(reinterpret_cast<wl_proxy*>(lock), opcode, nullptr,
                               wl_proxy_get_version(reinterpret_cast<wl_proxy*>(lock)), 0);
    };
    wl_surface* surface = keep(wl_compositor_create_surface(compositor));
    static const ext_session_lock_surface_v1_listener kRole = {on_configure};
    Configure configure;
    // A lock surface, configured; `ack`: acked as it should be.
    auto make_role = [&](bool ack) {
        ext_session_lock_surface_v1* role = keep(ext_session_lock_v1_get_lock_surface(lock, surface, output));
        ext_session_lock_surface_v1_add_listener(role, &kRole, &configure);
        wl_display_roundtrip(display);
        if (ack && configure.came) ext_session_lock_surface_v1_ack_configure(role, configure.serial);
        return role;
    };

    if (mistake == "commit-before-ack") {
        ext_session_lock_surface_v1* role = keep(ext_session_lock_v1_get_lock_surface(lock, surface, output));
        ext_session_lock_surface_v1_add_listener(role, &kRole, &configure);
        wl_surface_attach(surface, buffer(800, 600), 0, 0);
        wl_surface_commit(surface);
    } else if (mistake == "null-buffer") {
        make_role(true);
        wl_surface_commit(surface);
    } else if (mistake == "wrong-size") {
        make_role(true);
        wl_surface_attach(surface, buffer(configure.width + 1, configure.height), 0, 0);
        wl_surface_commit(surface);
    } else if (mistake == "wrong-serial") {
        ext_session_lock_surface_v1* role = make_role(false);
        ext_session_lock_surface_v1_ack_configure(role, configure.serial + 1000);
    } else if (mistake == "acked-twice") {
        ext_session_lock_surface_v1* role = make_role(true);
        ext_session_lock_surface_v1_ack_configure(role, configure.serial);
    } else if (mistake == "role") {
        make_role(true);
        keep(ext_session_lock_v1_get_lock_surface(lock, surface, output));
    } else if (mistake == "already-constructed") {
        wl_surface_attach(surface, buffer(800, 600), 0, 0);
        wl_surface_commit(surface);
        make_role(true);
    } else if (mistake == "duplicate-output") {
        make_role(true);
        keep(ext_session_lock_v1_get_lock_surface(lock, keep(wl_compositor_create_surface(compositor)), output));
    } else if (mistake == "unlock-before-locked") {
        send_keeping(EXT_SESSION_LOCK_V1_UNLOCK_AND_DESTROY);
    } else if (mistake == "destroy-while-locked") {
        make_role(true);
        wl_surface_attach(surface, buffer(configure.width, configure.height), 0, 0);
        wl_surface_commit(surface);
        for (int i = 0; i < 50 && !locked && wl_display_roundtrip(display) >= 0; ++i) {
        }
        send_keeping(EXT_SESSION_LOCK_V1_DESTROY);
    } else {
        std::fprintf(stderr, "wrong_locker: what is %s?\n", mistake.c_str());
        return 1;
    }
    wl_display_roundtrip(display);
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    if (wl_display_get_error(display) == EPROTO) {
        std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        std::printf("error %s %u\n", interface ? interface->name : "?", code);
    } else {
        std::printf("no error\n");
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) wl_proxy_destroy(*it);
    wl_display_disconnect(display);
    return 0;
}
