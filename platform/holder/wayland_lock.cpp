// The holder's lock on sway's overlay lock (Wayland without
// ext-session-lock-v1): a layer-shell overlay on every output, following
// them as they come and go, and the input inhibitor, which sends every key
// and the pointer to this client alone; the seats' keyboards through xkb.
// The drawing never speaks to the compositor: it draws in memory files of
// its own (sealed against shrinking) and passes them over; the holder
// makes the compositor's buffers of them, shows the one the drawing says it
// drew, and tells it when the compositor has let one go.  It never maps the
// drawing's memory, and shows nothing but black where the drawing has no
// picture (before its first, and after a crash).
#include "holder/held_lock.h"

#include "backends/wayland/connection.h"
#include "backends/wayland/keyboard_watch.h"
#include "backends/wayland/panel.h"
#include "backends/wayland/seat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>

namespace platform::holder {

namespace {

constexpr Millis kDrawnWithin = 1000;     // ms after the last surface went up that an output off counts as drawn
constexpr int kLargest = 16384;           // pixels of a buffer's side, at most

// One of the drawing's buffers, as the compositor knows it.
struct DrawingBuffer {
    wl_buffer* buffer = nullptr;
    Size size;
    bool busy = false;  // attached, and not yet let go
    int index = 0;
    std::vector<Message>* news = nullptr;

    ~DrawingBuffer() {
        if (buffer) wl_buffer_destroy(buffer);
    }
    static void release(void* self, wl_buffer*) {
        auto& b = *static_cast<DrawingBuffer*>(self);
        if (!b.busy) return;
        b.busy = false;
        Message m;
        m.kind = Kind::Released;
        m.value = b.index;
        b.news->push_back(m);
    }
};

class WaylandLock final : public HeldLock {
public:
    static constexpr int kBuffers = 2;  // the drawing's, a surface

    WaylandLock(std::unique_ptr<wayland::Connection> connection, int scale, const std::string& locale)
        : connection_(std::move(connection)), cover_(wayland::overlay(*connection_, scale, true)), locale_(locale) {
        adopt_seats();
        connection_->roundtrip();
    }
    ~WaylandLock() override {
        forget_drawing();
        seats_.clear();
        cover_.reset();
        connection_->roundtrip_quietly();
    }

    int fd() const override { return wl_display_get_fd(connection_->display()); }

    bool open(std::string& why) override {
        if (!cover_->open(why)) return false;
        if (!cover_->lock_held()) {
            why = cover_->why_unlocked();
            return false;
        }
        opened_ = true;
        // Covered at once, black, before the drawing's first picture.
        for (wayland::Panel* p : cover_->panels())
            if (p->configured()) p->present_black();
        connection_->dispatch();
        return true;
    }

    void take_events(bool read, Millis, const std::function<void(const InputEvent&)>& input) override {
        if (read) connection_->wait(0, -1);
        else connection_->dispatch();
        adopt_seats();
        for (const BoundSeat& s : seats_) s.seat->repeat();
        // No surface before the lock is taken: the overlays follow the
        // outputs from then on.
        if (opened_) {
            cover_->update();
            cover_outputs();
        }
        for (const BoundSeat& s : seats_)
            while (auto e = s.seat->next()) {
                if (e->surface) {
                    const wayland::Panel* panel = wayland::panel_of(*cover_, e->surface);
                    if (!panel) continue;
                    e->input.pos = cover_->to_screen(*panel, e->x, e->y);
                }
                input(e->input);
            }
        // Another program's overlay over the lock, holding the keyboard, ends it.
        if (opened_) keyboard_watch_.look(*cover_, wayland::keyboards_on(*cover_, seats_), monotonic_ms());
    }
    void flush() override { connection_->dispatch(); }
    std::optional<Millis> wakes_in() const override {
        std::optional<Millis> due;
        for (const BoundSeat& s : seats_)
            if (auto r = s.seat->next_repeat()) due = std::min(due.value_or(*r), *r);
        if (!due) return std::nullopt;
        return std::max<Millis>(0, *due - monotonic_ms());
    }

    void describe(Message& m) const override {
        wayland::Layout l = cover_->layout();
        wayland::Panel* p = cover_->primary();
        m.surface.screen = l.screen;
        m.surface.scale = l.scale;
        m.surface.pixels = p && p->configured() ? p->pixels() : Size{l.screen.cx * l.scale, l.screen.cy * l.scale};
    }

    void clear() override {
        picture_ = nullptr;
        prompt_ = nullptr;
        for (wayland::Panel* p : cover_->panels())
            if (p->configured()) p->present_black();
    }
    void show_cursor(bool visible) override {
        cursor_visible_ = visible;
        for (const BoundSeat& s : seats_) s.seat->show_cursor(visible);
    }

    void draw(BlindPrompt& prompt, Millis now) override {
        prompt_ = &prompt;
        picture_ = nullptr;
        wayland::Panel* p = cover_->primary();
        if (!p || !p->configured()) return;
        Size px = p->pixels();
        pixels_.assign(static_cast<std::size_t>(px.cx) * px.cy, 0);
        auto fill = [&](Rect r, std::uint32_t colour) {
            r = r.intersect({0, 0, px.cx, px.cy});
            for (int y = r.top; y < r.bottom; ++y)
                std::fill_n(pixels_.data() + static_cast<std::size_t>(y) * px.cx + r.left, r.width(), colour);
        };
        BlindPrompt::Look look = prompt.look({0, 0, px.cx, px.cy}, now);
        const Rect& f = look.frame;
        fill({f.left, f.top, f.right, f.top + 1}, look.colour);
        fill({f.left, f.bottom - 1, f.right, f.bottom}, look.colour);
        fill({f.left, f.top, f.left + 1, f.bottom}, look.colour);
        fill({f.right - 1, f.top, f.right, f.bottom}, look.colour);
        for (const Rect& d : look.dots) fill(d, look.colour);
        Region all;
        all.add({0, 0, px.cx, px.cy});
        p->present({pixels_.data(), px.cx, px.cy, px.cx}, all, 1, true);
        prompt_on_ = p;
        prompt_size_ = px;
        prompt_now_ = now;
        connection_->dispatch();
    }

    bool take(const Message& m, Fd passed) override {
        if (m.value < 0 || m.value >= kBuffers) return false;
        if (m.kind == Kind::Buffer) return take_buffer(m, std::move(passed));
        if (m.kind != Kind::Frame) return false;
        DrawingBuffer* b = buffers_[m.value].get();
        if (!b || m.damaged < 0 || m.damaged > kDamageRects) return false;
        wayland::Panel* p = cover_->primary();
        // A buffer of another size than the surface's is the drawing's
        // before it heard of the new one: not shown (the next is).
        // It is the drawing's again at once.
        if (prompt_ || !p || !p->configured() || p->closed() || b->size != p->pixels()) {
            Message released;
            released.kind = Kind::Released;
            released.value = m.value;
            news_.push_back(released);
            return true;
        }
        Region damage;
        Rect bounds{0, 0, b->size.cx, b->size.cy};
        for (int i = 0; i < m.damaged; ++i) damage.add(m.damage[i].intersect(bounds));
        if (m.damaged == 0) damage.add(bounds);
        p->show(b->buffer, damage);
        b->busy = true;
        picture_ = p;
        connection_->dispatch();
        return true;
    }

    std::vector<Message> news() override { return std::exchange(news_, {}); }

    void forget_drawing() override {
        for (auto& b : buffers_) b.reset();
        news_.clear();
    }

    bool shown() const override { return shown_; }

private:
    // A buffer of the drawing's memory: a memory file sealed against
    // shrinking (the compositor reads it as long as it likes, and a file cut
    // short under it would end the holder's connection, and the lock with
    // it), as large as the buffer says.
    bool take_buffer(const Message& m, Fd passed) {
        Size s = m.surface.pixels;
        if (!passed.valid() || s.cx <= 0 || s.cy <= 0 || s.cx > kLargest || s.cy > kLargest) return false;
        int seals = ::fcntl(passed.get(), F_GET_SEALS);
        struct stat st{};
        std::int64_t bytes = static_cast<std::int64_t>(s.cx) * s.cy * 4;
        if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::fstat(passed.get(), &st) != 0 || st.st_size < bytes ||
            bytes > INT_MAX)
            return false;
        auto b = std::make_unique<DrawingBuffer>();
        b->size = s;
        b->index = m.value;
        b->news = &news_;
        wl_shm_pool* pool = wl_shm_create_pool(connection_->shm, passed.get(), static_cast<std::int32_t>(bytes));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, s.cx, s.cy, s.cx * 4, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        static const wl_buffer_listener kEvents = {DrawingBuffer::release};
        wl_buffer_add_listener(b->buffer, &kEvents, b.get());
        buffers_[m.value] = std::move(b);
        return true;
    }

    // Every output covered: a panel made for an output that came shows
    // black, and the primary one the drawing's picture (or the holder's
    // prompt) once it has one again -- a new primary panel, or one of a new
    // size, black until the drawing's next frame.
    void cover_outputs() {
        wayland::Panel* primary = cover_->primary();
        for (wayland::Panel* p : cover_->panels()) {
            if (!p->configured()) continue;
            if (p == primary && prompt_) {
                if (!p->shown() || prompt_on_ != p || p->pixels() != prompt_size_) draw(*prompt_, prompt_now_);
            } else if (p == primary && picture_ && picture_ != p) {
                picture_ = nullptr;
                p->present_black();
            } else if (!p->shown() || (p != primary && p->held_back())) {
                p->present_black();
            }
        }
        shown_when_drawn();
    }

    // Once the compositor has drawn every output's surface and each seat's
    // keyboard has come to one of them: an output that is off draws
    // nothing, and a second after the last surface went up counts as drawn.
    void shown_when_drawn() {
        if (shown_ || cover_->panels().empty()) return;
        bool presented = true;
        for (const wayland::Panel* p : cover_->panels()) {
            if (!p->shown()) return;
            presented = presented && p->presented();
        }
        if (!all_committed_at_) all_committed_at_ = monotonic_ms();
        if (!presented && monotonic_ms() < *all_committed_at_ + kDrawnWithin) return;
        if (!wayland::keyboards_on(*cover_, seats_)) return;
        shown_ = true;
    }

    // Every seat's keyboard takes the keys: those the compositor announces
    // later too; those it takes away go.
    void adopt_seats() {
        std::vector<wayland::Connection::NewSeat> added = connection_->bind_new_seats();
        for (wayland::Connection::NewSeat n : added) {
            auto seat = std::make_unique<wayland::Seat>(n.seat, connection_->compositor, connection_->shm, locale_,
                                                        [] { return monotonic_ms(); });
            seat->show_cursor(cursor_visible_);
            seats_.push_back({n.name, std::move(seat)});
        }
        if (!added.empty() && opened_) cover_->seats_changed();
        for (std::uint32_t gone : connection_->take_gone_seats())
            std::erase_if(seats_, [&](const BoundSeat& s) { return s.name == gone; });
    }

    std::unique_ptr<wayland::Connection> connection_;
    std::unique_ptr<wayland::Cover> cover_;
    std::string locale_;
    struct BoundSeat {
        std::uint32_t name;  // of its global
        std::unique_ptr<wayland::Seat> seat;
    };
    std::vector<BoundSeat> seats_;
    std::array<std::unique_ptr<DrawingBuffer>, kBuffers> buffers_;
    std::vector<Message> news_;
    const wayland::Panel* picture_ = nullptr;  // the panel that shows the drawing's picture
    BlindPrompt* prompt_ = nullptr;            // shown in the place of the drawing's
    const wayland::Panel* prompt_on_ = nullptr;
    Size prompt_size_;
    Millis prompt_now_ = 0;
    std::vector<std::uint32_t> pixels_;  // the prompt's
    bool opened_ = false;
    bool cursor_visible_ = true;
    bool shown_ = false;
    std::optional<Millis> all_committed_at_;
    wayland::KeyboardWatch keyboard_watch_;
};

}  // namespace

std::unique_ptr<HeldLock> wayland_lock(std::unique_ptr<wayland::Connection> connection, int scale,
                                       const std::string& locale) {
    return std::make_unique<WaylandLock>(std::move(connection), scale, locale);
}

}  // namespace platform::holder
