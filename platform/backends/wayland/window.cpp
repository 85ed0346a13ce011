// The window mode: one xdg-toplevel.  For the desktop of /c, an ordinary
// window of the desktop's size (which a tiling compositor floats, its size
// being fixed); for a saver where the compositor offers no layer shell, the
// same window in full screen on the first output.
#include "backends/wayland/panel.h"

#include "xdg-shell-client.h"

#include <algorithm>

namespace platform::wayland {

namespace {

class WindowPanel : public Panel {
public:
    WindowPanel(Connection& connection, const Output* fullscreen_on, Size wanted, int buffer_scale)
        : Panel(connection, fullscreen_on), wanted_(wanted), wanted_scale_(buffer_scale) {
        static const xdg_surface_listener kSurface = {surface_configure};
        static const xdg_toplevel_listener kToplevel = {toplevel_configure, toplevel_close, bounds, capabilities};
        xdg_ = xdg_wm_base_get_xdg_surface(connection.wm_base, surface_);
        xdg_surface_add_listener(xdg_, &kSurface, this);
        toplevel_ = xdg_surface_get_toplevel(xdg_);
        xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
        xdg_toplevel_set_title(toplevel_, "Zembrast");
        xdg_toplevel_set_app_id(toplevel_, "zembrast");
        if (fullscreen_on) {
            xdg_toplevel_set_fullscreen(toplevel_, fullscreen_on->output);
        } else {
            xdg_toplevel_set_min_size(toplevel_, wanted.cx, wanted.cy);
            xdg_toplevel_set_max_size(toplevel_, wanted.cx, wanted.cy);
        }
        wl_surface_commit(surface_);
    }
    ~WindowPanel() override {
        xdg_toplevel_destroy(toplevel_);
        xdg_surface_destroy(xdg_);
    }

    bool close_asked() {
        bool asked = close_asked_;
        close_asked_ = false;
        return asked;
    }

private:
    // The desktop keeps its size whatever size the compositor suggests (it
    // does not stretch); a saver in full screen takes the size the
    // compositor gives, which may not be larger (the output's, as the
    // compositor sees it: turned, scaled), else the output's.
    static void surface_configure(void* self, xdg_surface* xdg, std::uint32_t serial) {
        WindowPanel& w = *static_cast<WindowPanel*>(self);
        xdg_surface_ack_configure(xdg, serial);
        if (w.output_) w.configure(w.suggested_, w.output_->logical(), w.output_->scale);
        else w.configure({0, 0}, w.wanted_, w.wanted_scale_);
    }
    static void toplevel_configure(void* self, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        static_cast<WindowPanel*>(self)->suggested_ = {std::max(0, width), std::max(0, height)};
    }
    static void bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void capabilities(void*, xdg_toplevel*, wl_array*) {}
    static void toplevel_close(void* self, xdg_toplevel*) { static_cast<WindowPanel*>(self)->close_asked_ = true; }

    Size wanted_;
    int wanted_scale_;
    Size suggested_{0, 0};  // by the toplevel's last configure; 0 for the client's choice
    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    bool close_asked_ = false;
};

// The outputs side by side in the compositor's space: no window larger than
// this can be seen whole.
Size outputs_together(const std::vector<const Output*>& outputs) {
    Rect all;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output* o = outputs[i];
        Rect r{o->position.x, o->position.y, o->position.x + o->logical().cx, o->position.y + o->logical().cy};
        all = i == 0 ? r : all.unite(r);
    }
    return {all.width(), all.height()};
}

class Window : public Cover {
public:
    Window(Connection& connection, int scale, std::optional<Size> screen) : Cover(connection, scale), screen_(screen) {}

    bool open(std::string& error) override {
        if (!connection_.wm_base) {
            error = "the Wayland compositor offers no xdg_wm_base: there is no way to show a window on it";
            return false;
        }
        auto outputs = connection_.outputs();
        const Output* first = outputs.empty() ? nullptr : outputs.front();
        int output_scale = first ? first->scale : 1;
        int p = scale_ ? scale_ : output_scale;
        scale_ = p;
        if (screen_) {
            // The desktop's pixels at the scale, in the output's pixels where
            // they divide evenly.
            Size px{screen_->cx * p, screen_->cy * p};
            int bs = px.cx % output_scale == 0 && px.cy % output_scale == 0 ? output_scale : 1;
            Size window{px.cx / bs, px.cy / bs};
            if (Size all = outputs_together(outputs); !outputs.empty() && (window.cx > all.cx || window.cy > all.cy)) {
                error = desktop_too_large(window, all);
                return false;
            }
            panel_ = std::make_unique<WindowPanel>(connection_, nullptr, Size{px.cx / bs, px.cy / bs}, bs);
        } else {
            if (!first) {
                error = "the Wayland compositor has no output to show the saver on";
                return false;
            }
            panel_ = std::make_unique<WindowPanel>(connection_, first, first->logical(), first->scale);
        }
        panels_ = {panel_.get()};
        for (int tries = 0; tries < 100 && !panel_->configured(); ++tries) connection_.wait(100, -1);
        if (!panel_->configured()) {
            error = "the Wayland compositor did not configure the window within 10 seconds";
            return false;
        }
        return true;
    }

    std::optional<InputEvent> update() override {
        if (panel_ && panel_->close_asked()) {
            InputEvent e;
            e.type = InputEvent::Type::Close;
            return e;
        }
        return std::nullopt;
    }


    Layout layout() const override {
        Layout l = Cover::layout();
        if (screen_) l.screen = *screen_;
        return l;
    }

private:
    std::optional<Size> screen_;
    std::unique_ptr<WindowPanel> panel_;
};

}  // namespace

std::unique_ptr<Cover> window(Connection& connection, int scale, std::optional<Size> screen) {
    return std::make_unique<Window>(connection, scale, screen);
}

}  // namespace platform::wayland
