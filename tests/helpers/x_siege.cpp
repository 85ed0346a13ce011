// x_siege: another program that keeps at a window of the lock's, as fast as
// the server answers, while a second connection of its own looks at the
// screen: what shows at a few points of the root, sampled over and over.
//
//   x_siege ATTACK MS DESKTOP_RRGGBB [PAUSE_US]
//
// finds the window named "Zembrast" among the root's children and, for MS
// milliseconds, does ATTACK to it again and again, each time waiting for the
// server to have done it (a round trip), and PAUSE_US microseconds more when
// told:
//
//   unmap    unmaps it
//   lower    stacks it at the bottom and raises a window of its own, in
//            another colour, over the whole screen
//   raise    raises that window of its own over it, and no more
//   move     moves it by half the screen
//   resize   makes it a quarter of its size
//   destroy  destroys it (and finds the one made in its place)
//
// Meanwhile the sampler reads the pixels at five points (the corners and the
// middle) in one go, as often as the server answers.  It prints
//
//   attacks A samples S open O
//
// where O is the number of samples in which a point showed the desktop's
// colour or the attacking window's: what of the desktop the attack bared,
// or what it put over the lock.  Ends with 1 and a line when there is no
// such window or display.
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kAttackerColour = 0xFF00FF;

template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T* p) {
    return {p, &std::free};
}

void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// The root's child of the name, topmost first; 0 when there is none.
xcb_window_t find_named(xcb_connection_t* c, xcb_window_t root, const char* name) {
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return 0;
    int n = xcb_query_tree_children_length(tree.get());
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<xcb_get_property_cookie_t> asked;
    for (int i = 0; i < n; ++i)
        asked.push_back(xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64));
    xcb_window_t found = 0;
    for (int i = n - 1; i >= 0; --i) {
        auto p = own(xcb_get_property_reply(c, asked[static_cast<std::size_t>(i)], nullptr));
        if (!found && p && xcb_get_property_value_length(p.get()) == static_cast<int>(std::strlen(name)) &&
            std::memcmp(xcb_get_property_value(p.get()), name, std::strlen(name)) == 0)
            found = children[i];
    }
    return found;
}

// Samples until told to stop: how many, and in how many a point was open.
void sample(const char* display, std::uint32_t desktop, const std::atomic<bool>& stop, long& samples, long& open) {
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c)) return;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    int w = s->width_in_pixels, h = s->height_in_pixels;
    const std::int16_t points[][2] = {{4, 4},
                                      {static_cast<std::int16_t>(w - 5), 4},
                                      {4, static_cast<std::int16_t>(h - 5)},
                                      {static_cast<std::int16_t>(w - 5), static_cast<std::int16_t>(h - 5)},
                                      {static_cast<std::int16_t>(w / 2), static_cast<std::int16_t>(h / 2)}};
    while (!stop) {
        xcb_get_image_cookie_t asked[5];
        for (int i = 0; i < 5; ++i)
            asked[i] = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, points[i][0], points[i][1], 1, 1, ~0u);
        bool bare = false, answered = true;
        for (auto& a : asked) {
            auto image = own(xcb_get_image_reply(c, a, nullptr));
            if (!image || xcb_get_image_data_length(image.get()) < 4) {
                answered = false;
                continue;
            }
            std::uint32_t pixel;
            std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
            pixel &= 0xFFFFFF;
            if (pixel == desktop || pixel == kAttackerColour) bare = true;
        }
        if (!answered) continue;
        ++samples;
        if (bare) ++open;
    }
    xcb_disconnect(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: x_siege unmap|lower|raise|move|resize|destroy MS DESKTOP_RRGGBB [PAUSE_US]\n");
        return 1;
    }
    auto pause = std::chrono::microseconds(argc == 5 ? std::atoi(argv[4]) : 0);
    std::string attack = argv[1];
    auto length = std::chrono::milliseconds(std::atoi(argv[2]));
    std::uint32_t desktop = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_siege: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t lock = find_named(c, s->root, "Zembrast");
    if (!lock) {
        std::fprintf(stderr, "x_siege: no window named Zembrast\n");
        return 1;
    }
    xcb_window_t own_window = 0;
    if (attack == "lower" || attack == "raise") {
        own_window = xcb_generate_id(c);
        std::uint32_t values[] = {kAttackerColour, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, own_window, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, own_window);
 } else if (attack != "unmap" && attack != "move" && attack != "resize" && attack != "destroy") {
        std::fprintf(stderr, "x_siege: no attack %s\n", attack.c_str());
        return 1;
    }
    sync(c);

    std::atomic<bool> stop{false};
    long samples = 0, open = 0, attacks = 0;
    std::thread sampler(sample, std::getenv("DISPLAY"), desktop, std::cref(stop), std::ref(samples), std::ref(open));
    for (auto end = std::chrono::steady_clock::now() + length; std::chrono::steady_clock::now() < end; ++attacks) {
        if (attack == "unmap") {
            xcb_unmap_window(c, lock);
        } else if (attack == "lower") {
            std::uint32_t below = XCB_STACK_MODE_BELOW, above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, lock, XCB_CONFIG_WINDOW_STACK_MODE, &below);
            xcb_configure_window(c, own_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        } else if (attack == "raise") {
            std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, own_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        } else if (attack == "move") {
            std::uint32_t at[] = {static_cast<std::uint32_t>(s->width_in_pixels / 2),
                                  static_cast<std::uint32_t>(s->height_in_pixels / 2)};
            xcb_configure_window(c, lock, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        } else if (attack == "resize") {
            std::uint32_t size[] = {static_cast<std::uint32_t>(s->width_in_pixels / 4),
                                    static_cast<std::uint32_t>(s->height_in_pixels / 4)};
            xcb_configure_window(c, lock, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        } else {
            xcb_destroy_window(c, lock);
            sync(c);
            // The lock makes another; the next attack is on that one.
            for (auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                 !(lock = find_named(c, s->root, "Zembrast")) && std::chrono::steady_clock::now() < patience;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!lock) {
                stop = true;
                sampler.join();
                std::printf("attacks %ld samples %ld open %ld no window made again\n", attacks, samples, open);
                return 0;
            }
        }
        sync(c);
        // Errors (a window gone between the look and the attack) are the
        // server's answer, not the end of the siege.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
        if (pause.count()) std::this_thread::sleep_for(pause);
    }
    stop = true;
    sampler.join();
    std::printf("attacks %ld samples %ld open %ld\n", attacks, samples, open);
    xcb_disconnect(c);
    return 0;
}
