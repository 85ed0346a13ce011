#include "backends/wayland/panel.h"

#include "viewporter-client.h"

#include <algorithm>
#include <cmath>

namespace platform::wayland {

Panel::Panel(Connection& connection, const Output* output) : connection_(connection), output_(output) {
    surface_ = wl_compositor_create_surface(connection.compositor);
}

Panel::~Panel() {
    if (first_frame_) wl_callback_destroy(first_frame_);
    for (Slot& s : slots_) s.buffer.reset();
    pixel_.reset();
    if (viewport_) wp_viewport_destroy(viewport_);
    if (surface_) wl_surface_destroy(surface_);
}

void Panel::configure(Size given, Size wanted, int buffer_scale) {
    Size size{given.cx > 0 ? given.cx : wanted.cx, given.cy > 0 ? given.cy : wanted.cy};
    if (configured_ && size.cx == size_.cx && size.cy == size_.cy && buffer_scale == buffer_scale_) return;
    size_ = size;
    buffer_scale_ = std::max(1, buffer_scale);
    configured_ = true;
    // Every buffer is of the old size: all of the next picture is new.
    for (Slot& s : slots_) s.whole = true;
    whole_pending_ = true;
}

void Panel::present(const PixelView& screen, const Region& dirty, int scale, bool whole) {
    black_ = false;
    Region d = dirty;
    d.intersect(screen.bounds());
    for (const Rect& r : d.rects()) {
        Rect p{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
        damage_.add(p);
        for (Slot& s : slots_) s.stale.add(r);
    }
    if (whole) {
        whole_pending_ = true;
        for (Slot& s : slots_) s.whole = true;
    }
    if (held_back()) commit(&screen, scale);
}

void Panel::present_black() {
    black_ = true;
    whole_pending_ = true;
    for (Slot& s : slots_) s.whole = true;
    if (!connection_.viewporter) {
        commit(nullptr, 1);
        return;
    }
    // A few black pixels stretched over the panel, not a buffer of its
    // size.  What is shown is the middle of a black square: a compositor
    // that samples a little past its edge (sway's pixman renderer, rounding
    // the stretch) still finds black there.
    if (!configured_ || closed_) return;
    if (!pixel_) {
        std::string error;
        pixel_ = Buffer::make(connection_.shm, {4, 4}, error);
        if (!pixel_) throw RunStopped{2, "zembrast: " + error};
        for (int y = 0; y < 4; ++y) std::fill_n(pixel_->row(y), 4, 0u);
    }
    if (!viewport_) viewport_ = wp_viewporter_get_viewport(connection_.viewporter, surface_);
    wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1), wl_fixed_from_int(2),
                           wl_fixed_from_int(2));
    wp_viewport_set_destination(viewport_, size_.cx, size_.cy);
    wl_surface_set_buffer_scale(surface_, 1);
    pixel_->attach(surface_);
    wl_surface_damage(surface_, 0, 0, size_.cx, size_.cy);
    finish_commit();
    last_ = -1;  // no slot is shown
    showing_other_ = false;
}

void Panel::finish_commit() {
    if (!shown_) {
        static const wl_callback_listener kFirstFrame = {on_first_frame};
        first_frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(first_frame_, &kFirstFrame, this);
    }
    wl_surface_commit(surface_);
    shown_ = true;
    damage_.clear();
    whole_pending_ = false;
}

// Draws what the free buffer lacks and hands it to the compositor; false
// while both are the compositor's.
bool Panel::commit(const PixelView* screen, int scale) {
    if (!configured_ || closed_) return false;
    Size px = pixels();
    Slot* slot = nullptr;
    for (Slot& s : slots_)
        if (!s.buffer || !s.buffer->busy()) {
            slot = &s;
            break;
        }
    if (!slot) return false;
    if (!slot->buffer || slot->buffer->size().cx != px.cx || slot->buffer->size().cy != px.cy) {
        std::string error;
        slot->buffer = Buffer::make(connection_.shm, px, error);
        slot->whole = true;
        if (!slot->buffer) throw RunStopped{2, "zembrast: " + error};
    }
    Buffer& b = *slot->buffer;
    auto fill = [&](const Rect& r, std::uint32_t colour) {
        for (int y = r.top; y < r.bottom; ++y) std::fill(b.row(y) + r.left, b.row(y) + r.right, colour);
    };
    auto copy = [&](const Rect& r0) {
        Rect r = r0.intersect(screen->bounds());
        r = r.intersect({0, 0, px.cx / scale, px.cy / scale});
        for (int y = r.top; y < r.bottom; ++y) {
            const std::uint32_t* src = screen->row(y) + r.left;
            std::uint32_t* dst = b.row(y * scale) + r.left * scale;
            if (scale == 1) std::copy_n(src, r.width(), dst);
            else
                for (int x = 0; x < r.width(); ++x) std::fill_n(dst + x * scale, scale, src[x]);
            for (int k = 1; k < scale; ++k) std::copy_n(dst, r.width() * scale, b.row(y * scale + k) + r.left * scale);
        }
    };
    bool whole = slot->whole || whole_pending_;
    if (whole) {
        fill({0, 0, px.cx, px.cy}, 0);
        if (screen && !black_) copy(screen->bounds());
    } else if (screen && !black_) {
        for (const Rect& r : slot->stale.rects()) copy(r);
    }
    slot->stale.clear();
    slot->whole = false;
    if (viewport_) {
        // The black square's stretch goes with this commit.
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
        whole = true;
    }
    wl_surface_set_buffer_scale(surface_, buffer_scale_);
    b.attach(surface_);
    if (whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 4) {
        wl_surface_damage(surface_, 0, 0, size_.cx, size_.cy);
    } else {
        for (const Rect& r : damage_.rects()) wl_surface_damage_buffer(surface_, r.left, r.top, r.width(), r.height());
    }
    last_ = static_cast<int>(slot - slots_.data());
    showing_other_ = false;
    finish_commit();
    return true;
}

void Panel::show(wl_buffer* buffer, const Region& damage) {
    if (!configured_ || closed_) return;
    black_ = false;
    // The panel's own buffers lack all of what is shown now.
    for (Slot& s : slots_) s.whole = true;
    bool whole = !showing_other_ || viewport_ || damage.empty() ||
                 wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 4;
    if (viewport_) {
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
    }
    wl_surface_set_buffer_scale(surface_, buffer_scale_);
    wl_surface_attach(surface_, buffer, 0, 0);
    if (whole) {
        wl_surface_damage(surface_, 0, 0, size_.cx, size_.cy);
    } else {
        for (const Rect& r : damage.rects()) wl_surface_damage_buffer(surface_, r.left, r.top, r.width(), r.height());
    }
    last_ = -1;
    showing_other_ = true;
    finish_commit();
}

void Panel::on_first_frame(void* self, wl_callback* callback, std::uint32_t) {
    auto* panel = static_cast<Panel*>(self);
    wl_callback_destroy(callback);
    panel->first_frame_ = nullptr;
    panel->presented_ = true;
}

// The primary panel's pixels over the scale; before it is configured, the
// first output's, which it is going to cover.
std::optional<InputEvent> CoverOfOutputs::update() {
    if (followed_ != connection_.changes() ||
        std::any_of(owned_.begin(), owned_.end(), [](const auto& p) { return p->closed(); }))
        follow();
    return std::nullopt;
}

void CoverOfOutputs::follow() {
    followed_ = connection_.changes();
    std::erase_if(owned_, [](const auto& p) { return p->closed() || !p->output() || p->output()->gone; });
    std::vector<std::unique_ptr<Panel>> ordered;
    for (const Output* o : connection_.outputs()) {
        auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p && p->output() == o; });
        ordered.push_back(it != owned_.end() ? std::move(*it) : make_panel(o));
    }
    owned_ = std::move(ordered);
    panels_.clear();
    for (const auto& p : owned_) panels_.push_back(p.get());
}

void CoverOfOutputs::let_go() {
    panels_.clear();
    owned_.clear();
}

bool Cover::all_configured() const {
    return !panels_.empty() && std::all_of(panels_.begin(), panels_.end(), [](const Panel* p) { return p->configured(); });
}

bool Cover::all_shown() const {
    return !panels_.empty() && std::all_of(panels_.begin(), panels_.end(), [](const Panel* p) { return p->shown(); });
}

Layout Cover::layout() const {
    Layout l;
    Panel* p = primary();
    const Output* o = p && p->output() ? p->output() : connection_.first_output();
    l.scale = std::max(1, scale_ ? scale_ : o ? o->scale : 1);
    Size px = p && p->configured() ? p->pixels() : o ? o->turned() : Size{640, 480};
    l.screen = {std::max(1, px.cx / l.scale), std::max(1, px.cy / l.scale)};
    return l;
}

Point Cover::to_screen(const Panel& panel, double x, double y) const {
    Panel* p = primary();
    Layout l = layout();
    double gx = x, gy = y;
    // Another output's place, as far from the primary one as it lies.
    if (p && &panel != p && panel.output() && p->output()) {
        gx += panel.output()->position.x - p->output()->position.x;
        gy += panel.output()->position.y - p->output()->position.y;
    }
    int bs = p ? p->buffer_scale() : 1;
    return {static_cast<int>(std::floor(gx * bs / l.scale)), static_cast<int>(std::floor(gy * bs / l.scale))};
}

}  // namespace platform::wayland
