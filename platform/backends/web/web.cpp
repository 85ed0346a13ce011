#include "backends/web/web.h"

#include "backends/core/display_backend.h"
#include "backends/web/keys.h"
#include "gdi/screen.h"
#include "gdi/surface.h"
#include "mmsystem/wave.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The page's side (page.js).
extern "C" {
int zembrast_page_open(int fullscreen, int width, int height);
void zembrast_page_size(int* width, int* height);
int zembrast_page_next(int* fields, char* code, int code_size, char* key, int key_size);
void zembrast_page_wait(int ms);
void zembrast_page_put(const std::uint32_t* rgba, int stride, int rows, int x, int y, int width, int height);
void zembrast_page_presented();
void zembrast_page_cursor(int visible);
void zembrast_page_keyboard(int typing);
int zembrast_page_play(const float* samples, int frames, int channels, int rate);
void zembrast_page_stop_sound();
void zembrast_page_keep_files();
void zembrast_page_close();
}

namespace platform::web {

namespace {

// What the page tells of an event, in the order of its fields.
enum PageEvent { Move = 1, Down, Up, KeyDown, KeyUp, Blur, Focus, Resized, Wheel };
// Kind holds a PageEvent; FieldCount is no field but the length of the array handed to the page.
enum Field { Kind, X, Y, Button, Ctrl, Alt, Notches, FieldCount };

// Web Audio's, through the page.
class PageSound final : public Sound {
public:
    bool play(std::span<const BYTE> image) override {
        std::optional<mmsystem::Wave> wave = mmsystem::parse_wave(image);
        if (!wave) return false;
        int bytes = wave->bits_per_sample / 8;
        int frames = static_cast<int>(wave->samples.size() / (static_cast<std::size_t>(bytes) * wave->channels));
        // Web Audio takes each channel apart, as floats.
        std::vector<float> samples(static_cast<std::size_t>(frames) * wave->channels);
        const BYTE* in = wave->samples.data();
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < wave->channels; ++c, in += bytes) {
                float v = bytes == 1 ? (static_cast<int>(in[0]) - 128) / 128.0f
                                     : static_cast<std::int16_t>(in[0] | (in[1] << 8)) / 32768.0f;
                samples[static_cast<std::size_t>(c) * frames + f] = v;
            }
        return zembrast_page_play(samples.data(), frames, wave->channels,
                                  static_cast<int>(wave->samples_per_second)) != 0;
    }
    void stop() override { zembrast_page_stop_sound(); }
};

class WebBackend final : public DisplayBackend {
public:
    WebBackend(const DisplayOptions& options, Size screen)
        : DisplayBackend(options, std::make_unique<PageSound>()),
          mode_(options.mode),
          screen_(screen) {}
    ~WebBackend() override {
        zembrast_page_keep_files();
        zembrast_page_close();
    }

    Size screen_size() const override { return screen_; }
    bool types_characters() const override { return true; }

    // What changed goes to the canvas as few rectangles as cover it without
    // putting much that did not: the emblem's old and new places (a band
    // above, one across, one below) are one.  Each is one putImageData.
    void present(const Screen& screen, const Region& dirty) override {
        const Surface& pixels = screen.pixels();
        Rect box;
        long long changed = 0;
        for (const Rect& r : dirty.rects()) {
            Rect part = r.intersect(pixels.bounds());
            box = box.unite(part);
            changed += static_cast<long long>(part.width()) * part.height();
        }
        if (!box.empty() && static_cast<long long>(box.width()) * box.height() <= 2 * changed) {
            put(pixels, box);
        } else {
            for (const Rect& r : dirty.rects())
                if (Rect part = r.intersect(pixels.bounds()); !part.empty()) put(pixels, part);
        }
        if (!dirty.empty()) zembrast_page_presented();
    }

    void warp_cursor(Point) override {}
    void show_cursor(bool visible) override { zembrast_page_cursor(visible ? 1 : 0); }
    void show_keyboard(Typing typing) override { zembrast_page_keyboard(static_cast<int>(typing)); }

private:
    // The page was opened with the backend; it locks nothing.
    bool open_display(std::string&) override { return true; }
    // What the page told since the last look: it queues its events itself,
    // so they are taken at every poll, one (or a key's few) at a time: a new
    // size is the backend's only once the events before it are the platform's.
    void gather(const Gathering&) override {
        while (!queued() && read()) {
        }
    }
    // What the module wrote to the Windows directory is kept before the
    // page is given its turn, in which it may be closed.
    void prepare_sleep() override { zembrast_page_keep_files(); }
    bool sleep(int timeout_ms, int) override {
        zembrast_page_wait(timeout_ms);
        return false;
    }

    // One event of the page's, as the platform's events; false when there
    // is none.
    bool read() {
        int f[FieldCount] = {};
        char code[32] = {}, key[32] = {};
        if (!zembrast_page_next(f, code, sizeof code, key, sizeof key)) return false;
        InputEvent e;
        e.pos = {f[X], f[Y]};
        e.button = f[Button] == 2 ? MouseButton::Right : f[Button] == 1 ? MouseButton::Middle : MouseButton::Left;
        switch (f[Kind]) {
            case Move: e.type = InputEvent::Type::MouseMove; break;
            case Down: e.type = InputEvent::Type::ButtonDown; break;
            case Up: e.type = InputEvent::Type::ButtonUp; break;
            case Wheel:
                e.type = InputEvent::Type::Wheel;
                e.wheel = f[Notches];
                break;
            case Blur: e.type = InputEvent::Type::FocusLost; break;
            case Focus: e.type = InputEvent::Type::FocusGained; break;
            case Resized: {
                Size size;
                zembrast_page_size(&size.cx, &size.cy);
                if (mode_ != DisplayMode::Fullscreen || size == screen_ || size.cx < 1 || size.cy < 1)
                    return true;
                screen_ = size;
                e.type = InputEvent::Type::ScreenResized;
                break;
            }
            case KeyDown:
            case KeyUp: {
                bool down = f[Kind] == KeyDown;
                // With its key, the character the layout gives it (Alt and Ctrl
                // aside), the letter of a mnemonic.
                if (WORD vk = vk_of(code, key))
                    queue({.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp,
                           .vk = vk,
                           .ch = down ? typed_of(key, false, false) : BYTE(0)});
                if (BYTE ch = down ? typed_of(key, f[Ctrl] != 0, f[Alt] != 0) : 0)
                    queue({.type = InputEvent::Type::KeyDown, .ch = ch});
                return true;
            }
            default: return true;
        }
        queue(e);
        return true;
    }

    // One rectangle of the screen as the canvas takes it (bytes R, G, B,
    // A), written at the top left of the staging area: the page keeps its
    // view of the area while the area stays where it is.
    void put(const Surface& pixels, const Rect& part) {
        int width = part.width(), height = part.height();
        if (width > staging_.cx || height > staging_.cy) {
            staging_ = {std::max(width, staging_.cx), std::max(height, staging_.cy)};
            rgba_.resize(static_cast<std::size_t>(staging_.cx) * staging_.cy);
        }
        for (int y = 0; y < height; ++y) {
            const Pixel* in = pixels.row(part.top + y) + part.left;
            std::uint32_t* out = rgba_.data() + static_cast<std::size_t>(y) * staging_.cx;
            // 0x..RRGGBB to the bytes R, G, B, 0xFF (memory is little-endian),
            // two pixels to a 64-bit word: half the loads, stores and turns.
            int x = 0;
            for (; x + 1 < width; x += 2) {
                std::uint64_t p;
                std::memcpy(&p, in + x, sizeof p);
                p = 0xFF000000FF000000u | ((p & 0x000000FF000000FFu) << 16) | (p & 0x0000FF000000FF00u) |
                    ((p >> 16) & 0x000000FF000000FFu);
                std::memcpy(out + x, &p, sizeof p);
            }
            if (x < width) {
                Pixel p = in[x];
                out[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
            }
        }
        zembrast_page_put(rgba_.data(), staging_.cx, staging_.cy, part.left, part.top, width, height);
    }

    DisplayMode mode_;
    Size screen_;
    Size staging_;                     // the staging area's size, in pixels
    std::vector<std::uint32_t> rgba_;  // the staging area: changed pixels on their way to the canvas
};

}  // namespace

std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error) {
    bool fullscreen = options.mode == DisplayMode::Fullscreen;
    if (!zembrast_page_open(fullscreen ? 1 : 0, options.windowed_screen.cx, options.windowed_screen.cy)) {
        error = "there is no page to show the screen on (the web build runs in a browser, or headless)";
        return nullptr;
    }
    Size screen = options.windowed_screen;
    if (fullscreen) zembrast_page_size(&screen.cx, &screen.cy);
    return std::make_unique<WebBackend>(options, screen);
}

}  // namespace platform::web
