#include "backends/wayland/panel.h"

#include "viewporter-client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace platform::wayland {

Panel::Panel(Connection& connection, const Output* output) : connection_(connection), output_(output) {
    surface_ = wl_compositor_create_surface(connection.compositor);
}

Panel::~Panel() {
    if (first_frame_) wl_callback_destroy(first_frame_);
    if (sub_viewport_) wp_viewport_destroy(sub_viewport_);
    if (subsurface_) wl_subsurface_destroy(subsurface_);
    if (sub_) wl_surface_destroy(sub_);
    for (Piece& p : pieces_) p.buffer.reset();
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
    lent_ = -1;
}

namespace {

// Past a few pieces, one box: a region a picture moving over the screen
// adds to at every step stays short.
void add_bounded(Region& region, const Rect& r) {
    region.add(r);
    if (region.rects().size() > 32) {
        Rect b = region.bounds();
        region.clear();
        region.add(b);
    }
}

void fill(Buffer& b, const Rect& r, std::uint32_t colour) {
    for (int y = r.top; y < r.bottom; ++y) std::fill(b.row(y) + r.left, b.row(y) + r.right, colour);
}

// The part r of one buffer into another of its size.
void copy(const Buffer& from, Buffer& to, const Rect& r0) {
    Rect r = r0.intersect({0, 0, to.size().cx, to.size().cy});
    for (int y = r.top; y < r.bottom; ++y) std::copy_n(from.row(y) + r.left, r.width(), to.row(y) + r.left);
}

// The part r of the screen into the buffer, each pixel a square of
// `scale`.  Onto black (sparse), only what is not black is written: the
// pages of a new buffer that stay black stay no one's.  The box around
// what is not black, when asked.
Rect put(const PixelView& screen, Buffer& b, const Rect& r0, int scale, bool sparse, bool box = false) {
    Rect r = r0.intersect(screen.bounds()).intersect({0, 0, b.size().cx / scale, b.size().cy / scale});
    Rect seen;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* src = screen.row(y) + r.left;
        std::uint32_t* dst = b.row(y * scale) + r.left * scale;
        int first = -1, last = -1;
        if (sparse || box)
            for (int x = 0; x < r.width(); ++x)
                if (src[x]) {
                    if (first < 0) first = x;
                    last = x;
                }
        if (box && first >= 0) seen = seen.unite({r.left + first, y, r.left + last + 1, y + 1});
        int from = 0, to = r.width();
        if (sparse) {
            if (first < 0) continue;
            from = first;
            to = last + 1;
        }
        if (scale == 1) std::copy(src + from, src + to, dst + from);
        else
            for (int x = from; x < to; ++x) std::fill_n(dst + x * scale, scale, src[x]);
        for (int k = 1; k < scale; ++k)
            std::copy(dst + from * scale, dst + to * scale, b.row(y * scale + k) + (r.left + from) * scale);
    }
    return seen;
}

}  // namespace

void Panel::changed(const Rect& r, const Slot* in) {
    for (Slot& s : slots_)
        if (&s != in) add_bounded(s.stale, r);
    add_bounded(painted_, r);
}

void Panel::make_buffer(Slot& slot) {
    std::string error;
    slot.buffer.reset();  // the old one's memory goes first (if no one draws in it)
    slot.buffer = Buffer::make(connection_.shm, pixels(), error);
    if (!slot.buffer) throw RunStopped{2, "zembrast: " + error};
    slot.whole = true;
    slot.fresh = true;
    slot.stale.clear();
}

void Panel::present(const PixelView& screen, const Region& dirty, int scale, bool whole) {
    black_ = false;
    lent_ = -1;  // the platform draws in memory of its own
    Region d = dirty;
    d.intersect(screen.bounds());
    for (const Rect& r : d.rects()) {
        damage_.add({r.left * scale, r.top * scale, r.right * scale, r.bottom * scale});
        changed(r, nullptr);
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
    lent_ = -1;
    painted_.clear();
    for (Slot& s : slots_) s.whole = true;
    if (!connection_.viewporter) {
        commit(nullptr, 1);
        return;
    }
    if (!stretch_black()) return;
    leave_kept();
    finish_commit();
}

bool Panel::stretch_black() {
    // A few black pixels stretched over the panel, not a buffer of its
    // size.  What is shown is the middle of a black square: a compositor
    // that samples a little past its edge (sway's pixman renderer, rounding
    // the stretch) still finds black there.
    if (!configured_ || closed_) return false;
    if (!pixel_) {
        std::string error;
        pixel_ = Buffer::make(connection_.shm, {4, 4}, error);
        if (!pixel_) throw RunStopped{2, "zembrast: " + error};
    }
    // Black buffers of the panel's size, shown before, go.
    for (Slot& s : slots_)
        if (s.buffer && !s.buffer->busy()) s.buffer.reset();
    if (!viewport_) viewport_ = wp_viewporter_get_viewport(connection_.viewporter, surface_);
    wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1), wl_fixed_from_int(2),
                           wl_fixed_from_int(2));
    wp_viewport_set_destination(viewport_, size_.cx, size_.cy);
    wl_surface_set_buffer_scale(surface_, 1);
    pixel_->attach(surface_);
    wl_surface_damage(surface_, 0, 0, size_.cx, size_.cy);
    last_ = -1;  // no slot is shown
    showing_other_ = false;
    return true;
}

void Panel::leave_kept() {
    kept_pending_ = false;
    if (!sub_mapped_) return;
    // Unmapped as the panel's next commit applies it: the panel's new
    // picture and the subsurface's end are seen in one frame.
    wl_surface_attach(sub_, nullptr, 0, 0);
    wl_surface_commit(sub_);
    sub_mapped_ = false;
    piece_shown_ = -1;
    for (Piece& p : pieces_)
        if (p.buffer && !p.buffer->busy()) p.buffer.reset();
}

namespace {

int round_up(int n, int to) { return (n + to - 1) / to * to; }

// The four parts of `from` outside `keep`.
template <typename F>
void each_outside(const Rect& from, const Rect& keep, F&& f) {
    Rect k = keep.intersect(from);
    if (k.empty()) {
        if (!from.empty()) f(from);
        return;
    }
    Rect parts[] = {{from.left, from.top, from.right, k.top},
                    {from.left, k.bottom, from.right, from.bottom},
                    {from.left, k.top, k.left, k.bottom},
                    {k.right, k.top, from.right, k.bottom}};
    for (const Rect& r : parts)
        if (!r.empty()) f(r);
}

}  // namespace

void Panel::present_kept(const SparseScreen& screen, int scale, bool whole) {
    kept_pending_ = false;
    if (!configured_ || closed_) return;
    Size px = pixels();
    Rect panel{0, 0, px.cx, px.cy};
    Rect b = screen.box();
    Rect want = Rect{b.left * scale, b.top * scale, b.right * scale, b.bottom * scale}.intersect(panel);
    bool restretch = !viewport_ || whole_pending_;
    lent_ = -1;
    black_ = false;
    if (want.empty()) {
        // Black all over: the stretched pixel alone.
        if (!sub_mapped_ && !restretch) return;
        if (restretch && !stretch_black()) return;
        leave_kept();
        finish_commit();
        return;
    }
    // A buffer the compositor has let go, never the one shown.
    int i = -1;
    for (int k = 0; k < 2; ++k)
        if (k != piece_shown_ && (!pieces_[k].buffer || !pieces_[k].buffer->busy())) i = k;
    if (i < 0) {
        kept_pending_ = true;
        return;
    }
    Piece& piece = pieces_[i];
    // What the subsurface shows: the box, its corners on whole pixels of
    // the platform's and of the subsurface's.
    int align = std::lcm(scale, buffer_scale_);
    Rect shown = Rect{want.left / align * align, want.top / align * align, round_up(want.right, align),
                      round_up(want.bottom, align)}
                     .intersect(panel);
    Size size = piece.buffer ? piece.buffer->size() : Size{};
    if (size.cx < shown.width() || size.cy < shown.height() || size.cx > px.cx || size.cy > px.cy ||
        size.cx % buffer_scale_ || size.cy % buffer_scale_) {
        // A little more than the box, so that the box grows a while before
        // a buffer must be made again; its sides whole pixels of the
        // subsurface's.
        auto side = [&](int box, int panel_side) {
            return std::min(panel_side, round_up(round_up(box + 32, 32), buffer_scale_));
        };
        std::string error;
        piece.buffer.reset();
        piece.buffer = Buffer::make(connection_.shm, {side(shown.width(), px.cx), side(shown.height(), px.cy)}, error);
        if (!piece.buffer) throw RunStopped{2, "zembrast: " + error};
        piece.inked = {};
        size = piece.buffer->size();
    }
    // What it held that may not be black and is not in the box now is made
    // black; the box is drawn whole, its top-left corner in the buffer's.
    Point at{shown.left, shown.top};
    Rect want_local = want.offset(-at.x, -at.y);
    each_outside(piece.inked, want_local, [&](const Rect& r) { fill(*piece.buffer, r, 0); });
    Rect platform_box{want.left / scale, want.top / scale, (want.right + scale - 1) / scale,
                      (want.bottom + scale - 1) / scale};
    screen.put(platform_box, piece.buffer->row(0), size, at, scale);
    // Where the picture shown before was of the same place, only what
    // differs from it is damaged: outside the boxes of both, both are black.
    // Else all of the buffer, the part not shown too (black), which a
    // compositor that reads the buffer beyond the viewport would see.
    const Piece* before = piece_shown_ >= 0 ? &pieces_[piece_shown_] : nullptr;
    bool like_before = !whole && !restretch && sub_mapped_ && before && before->at == at && sub_shown_ == shown;
    Rect damage = like_before ? before->inked.unite(want_local) : Rect{0, 0, size.cx, size.cy};
    piece.at = at;
    piece.inked = want_local;
    if (!sub_) {
        sub_ = wl_compositor_create_surface(connection_.compositor);
        subsurface_ = wl_subcompositor_get_subsurface(connection_.subcompositor, sub_, surface_);
        sub_viewport_ = wp_viewporter_get_viewport(connection_.viewporter, sub_);
        // Input goes to the panel beneath, as though it were not there.
        wl_region* none = wl_compositor_create_region(connection_.compositor);
        wl_surface_set_input_region(sub_, none);
        wl_region_destroy(none);
    }
    int bs = buffer_scale_;
    // What changed of the subsurface's state alone is asked (it stays from
    // one commit to the next): as the picture moves, its place.
    bool rescaled = bs != sub_scale_;
    if (rescaled || shown.width() != sub_shown_.width() || shown.height() != sub_shown_.height()) {
        // The buffer's part that holds the box, at its size: the rest of the
        // buffer is not shown.
        wp_viewport_set_source(sub_viewport_, 0, 0, wl_fixed_from_int(shown.width() / bs),
                               wl_fixed_from_int(shown.height() / bs));
        wp_viewport_set_destination(sub_viewport_, shown.width() / bs, shown.height() / bs);
    }
    bool moved = rescaled || shown.left != sub_shown_.left || shown.top != sub_shown_.top;
    if (moved) wl_subsurface_set_position(subsurface_, shown.left / bs, shown.top / bs);
    // Where the subsurface was and now is, the panel beneath is damaged
    // too: a compositor that repaints only a moved subsurface's new place
    // would leave an edge of the old picture on the output.
    if (sub_mapped_ && (moved || shown != sub_shown_)) {
        for (const Rect& r : {sub_shown_, shown})
            wl_surface_damage(surface_, r.left / bs, r.top / bs, (r.width() + bs - 1) / bs, (r.height() + bs - 1) / bs);
    }
    if (rescaled) wl_surface_set_buffer_scale(sub_, bs);
    sub_scale_ = bs;
    piece.buffer->attach(sub_);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(sub_)) >= 4)
        wl_surface_damage_buffer(sub_, damage.left, damage.top, damage.width(), damage.height());
    else
        wl_surface_damage(sub_, 0, 0, shown.width() / bs, shown.height() / bs);
    wl_surface_commit(sub_);
    if (restretch) stretch_black();
    sub_mapped_ = true;
    sub_shown_ = shown;
    piece_shown_ = i;
    painted_.clear();
    for (Slot& s : slots_) s.whole = true;
    finish_commit();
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
        if ((!s.buffer || !s.buffer->busy()) && &s - slots_.data() != lent_) {
            slot = &s;
            break;
        }
    if (!slot) return false;
    if (!slot->buffer || slot->buffer->size() != px) make_buffer(*slot);
    Buffer& b = *slot->buffer;
    bool drawn = screen && !black_;
    bool whole = slot->whole || whole_pending_;
    if (whole) {
        if (!slot->fresh) fill(b, {0, 0, px.cx, px.cy}, 0);
        slot->fresh = true;
        painted_.clear();
        if (drawn) {
            Rect seen = put(*screen, b, screen->bounds(), scale, true, true);
            if (!seen.empty()) {
                painted_.add(seen);
                slot->fresh = false;
            }
        }
    } else if (drawn) {
        for (const Rect& r : slot->stale.rects()) put(*screen, b, r, scale, false);
        slot->fresh = slot->fresh && slot->stale.empty();
    }
    slot->stale.clear();
    slot->whole = false;
    attach(*slot, whole);
    return true;
}

void Panel::attach(Slot& slot, bool whole) {
    if (viewport_) {
        // The black square's stretch goes with this commit.
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
        whole = true;
    }
    wl_surface_set_buffer_scale(surface_, buffer_scale_);
    slot.buffer->attach(surface_);
    if (whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 4) {
        wl_surface_damage(surface_, 0, 0, size_.cx, size_.cy);
    } else {
        for (const Rect& r : damage_.rects()) wl_surface_damage_buffer(surface_, r.left, r.top, r.width(), r.height());
    }
    last_ = static_cast<int>(&slot - slots_.data());
    showing_other_ = false;
    leave_kept();
    finish_commit();
}

void Panel::show(wl_buffer* buffer, const Region& damage) {
    if (!configured_ || closed_) return;
    black_ = false;
    lent_ = -1;
    // The panel's own buffers lack all of what is shown now, which may be
    // other than black anywhere.
    for (Slot& s : slots_) s.whole = true;
    painted_.clear();
    painted_.add({0, 0, pixels().cx, pixels().cy});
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
    leave_kept();
    finish_commit();
}

std::shared_ptr<Buffer> Panel::lend(bool screen_black, bool& black) {
    black = false;
    lent_ = -1;
    // The compositor lets the buffer shown before go as it takes the one
    // shown now: soon after the commit, before the next picture is due.
    // One slower than that is not waited for long.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    Slot* slot = nullptr;
    for (;;) {
        if (!configured_ || closed_ || black_ || held_back() || last_ < 0) return nullptr;
        Slot& shown = slots_[last_];
        if (!shown.buffer || shown.buffer->size() != pixels() || shown.whole) return nullptr;
        // The one shown, let go already, holds the picture as it is.
        if (!shown.buffer->busy()) slot = &shown;
        for (Slot& s : slots_)
            if (!slot && (!s.buffer || !s.buffer->busy())) slot = &s;
        if (slot) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        connection_.wait(static_cast<int>(left.count()), -1);
    }
    const Buffer& shown = *slots_[last_].buffer;
    if (slot->buffer.get() != &shown) {
        if (!slot->buffer || slot->buffer->size() != shown.size()) make_buffer(*slot);
        Buffer& b = *slot->buffer;
        if (screen_black && slot->fresh) {
            // Black on black: nothing to copy.
        } else if (slot->whole && slot->fresh) {
            for (const Rect& r : painted_.rects()) copy(shown, b, r);
        } else if (slot->whole) {
            copy(shown, b, {0, 0, b.size().cx, b.size().cy});
        } else {
            for (const Rect& r : slot->stale.rects()) copy(shown, b, r);
        }
    }
    black = screen_black && slot->fresh;
    slot->stale.clear();
    slot->whole = false;
    slot->fresh = false;  // the platform draws in it
    lent_ = static_cast<int>(slot - slots_.data());
    return slot->buffer;
}

bool Panel::present_lent(const Buffer& lent, const Region& dirty, bool whole) {
    if (!configured_ || closed_ || lent_ < 0 || slots_[lent_].buffer.get() != &lent || lent.size() != pixels())
        return false;
    Slot& slot = slots_[lent_];
    lent_ = -1;
    black_ = false;
    Region d = dirty;
    d.intersect({0, 0, lent.size().cx, lent.size().cy});
    for (const Rect& r : d.rects()) {
        damage_.add(r);
        changed(r, &slot);
    }
    if (whole) {
        for (Slot& s : slots_)
            if (&s != &slot) s.whole = true;
        painted_.clear();
        painted_.add({0, 0, lent.size().cx, lent.size().cy});
    }
    attach(slot, whole);
    return true;
}

void Panel::on_first_frame(void* self, wl_callback* callback, std::uint32_t) {
    auto* panel = static_cast<Panel*>(self);
    wl_callback_destroy(callback);
    // The callback fires once; forgetting it keeps the destructor from destroying it again.
    panel->first_frame_ = nullptr;
    panel->presented_ = true;
}

// The primary panel's pixels over the scale; before it is configured, the
// first output's, which it is going to cover.
std::optional<InputEvent> CoverOfOutputs::update() {
    // A panel closed by the compositor need not change the outputs' counter, so it is looked for
    // separately.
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
        // Entries already moved into `ordered` are null, hence the test of p. Panels that stay
        // keep their surface and contents.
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
    // With buffer scale 2 and layout scale 1, x = 10.5 becomes 21. The result is not clamped:
    // places left of or above the primary panel are negative, and floor keeps -0.5 at -1 instead
    // of 0.
    int bs = p ? p->buffer_scale() : 1;
    return {static_cast<int>(std::floor(gx * bs / l.scale)), static_cast<int>(std::floor(gy * bs / l.scale))};
}

}  // namespace platform::wayland
