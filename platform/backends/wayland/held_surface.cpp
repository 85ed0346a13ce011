// The saver drawn for its holder on sway's overlay lock (platform/holder):
// the process that started this one keeps the connection to the
// compositor, the overlays, the input inhibitor and the seats; this one
// speaks to no compositor at all.  It draws in memory files of its own, two
// buffers of the primary output's size, passes them to the holder once
// (SCM_RIGHTS), and tells it which one it drew and what of it changed
// (at a scale of 1 the platform draws in the one let go itself); the
// holder shows it and tells when the compositor let it go -- until then it
// is not drawn in again, as the compositor may read it still.
// Its input is what the holder passes on.
#include "backends/wayland/held_surface.h"

#include "backends/audio/audio.h"
#include "backends/core/display_backend.h"
#include "gdi/screen.h"
#include "holder/wire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::wayland {

namespace {

constexpr int kAnswerPatience = 10000;  // ms the holder may take to answer

// A buffer's memory: a memory file sealed against shrinking, which the
// holder hands to the compositor.
struct SharedBuffer {
    Fd fd;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    Size size;
    bool busy = false;  // the holder's to show, until it says it was let go
    Region stale;       // what it lacks of the screen
    bool whole = true;

    ~SharedBuffer() {
        if (pixels) ::munmap(pixels, bytes);
    }
    std::uint32_t* row(int y) { return pixels + static_cast<std::size_t>(y) * size.cx; }
};

std::shared_ptr<SharedBuffer> make_buffer(Size size, std::string& error) {
    auto b = std::make_shared<SharedBuffer>();
    b->size = size;
    b->bytes = static_cast<std::size_t>(size.cx) * size.cy * 4;
    b->fd = Fd(::memfd_create("zembrast-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!b->fd.valid() || ::ftruncate(b->fd.get(), static_cast<off_t>(b->bytes)) != 0 ||
        ::fcntl(b->fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        return nullptr;
    }
    void* p = ::mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd.get(), 0);
    if (p == MAP_FAILED) {
        error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        return nullptr;
    }
    b->pixels = static_cast<std::uint32_t*>(p);
    return b;
}

class HeldSurfaceBackend final : public DisplayBackend {
public:
    HeldSurfaceBackend(const DisplayOptions& options, holder::SurfaceLayout layout)
        : DisplayBackend(options, std::make_unique<audio::SoundOutput>()), socket_(options.holder_socket),
          layout_(layout) {}

    Size screen_size() const override { return layout_.screen; }
    bool types_characters() const override { return true; }

    void present(const Screen& screen, const Region& dirty) override {
        open();
        screen_ = &screen;
        const Surface& s = screen.pixels();
        Region d = dirty;
        d.intersect(s.bounds());
        if (present_lent(s, d)) return;
        for (const Rect& r : d.rects()) {
            damage_.add({r.left * layout_.scale, r.top * layout_.scale, r.right * layout_.scale,
                         r.bottom * layout_.scale});
            for (auto& b : buffers_)
                if (b) b->stale.add(r);
        }
        if (std::exchange(full_redraw_, false)) {
            whole_pending_ = true;
            for (auto& b : buffers_)
                if (b) b->whole = true;
        }
        if (!damage_.empty() || whole_pending_) draw(s);
    }

    // At a scale of 1 the platform draws each picture in the buffer that
    // shows it, one the holder has said the compositor let go: what changed
    // since that one was shown is copied in from the one shown, and no
    // other copy is made.
    std::optional<ScreenMemory> lend_picture(const Screen& screen) override {
        lent_.reset();
        if (!held_ || layout_.scale != 1 || screen.size() != layout_.screen || last_ < 0 || !damage_.empty() ||
            whole_pending_ || full_redraw_)
            return std::nullopt;
        const std::shared_ptr<SharedBuffer>& shown = buffers_[last_];
        if (!shown || shown->size != layout_.pixels) return std::nullopt;
        int index = !shown->busy ? last_ : 1 - last_;
        const std::shared_ptr<SharedBuffer>& b = buffers_[index];
        if (!b || b->busy || b->size != shown->size) return std::nullopt;
        if (b != shown) {
            auto copy = [&](const Rect& r0) {
                Rect r = r0.intersect({0, 0, b->size.cx, b->size.cy});
                for (int y = r.top; y < r.bottom; ++y) std::copy_n(shown->row(y) + r.left, r.width(), b->row(y) + r.left);
            };
            if (b->whole) copy({0, 0, b->size.cx, b->size.cy});
            else
                for (const Rect& r : b->stale.rects()) copy(r);
        }
        b->stale.clear();
        b->whole = false;
        lent_ = b;
        gdi_memory_ = b;
        return ScreenMemory{b->pixels, b->size.cx, false};
    }

    void warp_cursor(Point) override {}  // a Wayland client cannot move the pointer
    void show_cursor(bool visible) override {
        holder::Message m;
        m.kind = holder::Kind::Cursor;
        m.value = visible;
        holder::send(socket_, m);
    }
    void guessed() override { tell(holder::Kind::Guessed); }

private:
    // The lock asked for; the answer awaited (nothing else comes before it).
    bool open_display(std::string& error) override {
        holder::Message answer;
        if (!holder::ask_for_lock(socket_, kAnswerPatience, answer, error)) return false;
        if (answer.kind == holder::Kind::Refused) {
            why_ = answer.why;
            return true;
        }
        held_ = true;
        take_layout(answer.surface);
        return true;
    }
    bool lock_held() const override { return held_; }
    std::string why_unlocked() const override { return why_; }
    void give_back_lock() override { tell(holder::Kind::Ending); }

    void gather(const Gathering&) override {
        for (;;) {
            holder::Received r = holder::receive(socket_);
            if (r.status == holder::Received::Status::None) break;
            // The holder gone is the lock gone: the run is over (its line
            // is the holder's).
            if (r.status != holder::Received::Status::Message) throw RunStopped{2, ""};
            const holder::Message& m = r.message;
            if (m.kind == holder::Kind::Input) queue(m.input);
            else if (m.kind == holder::Kind::Layout) take_layout(m.surface);
            else if (m.kind == holder::Kind::Released && m.value >= 0 && m.value < kBuffers && buffers_[m.value])
                buffers_[m.value]->busy = false;
            holder::wipe(r.message);
        }
        // A picture held back goes once the compositor lets a buffer go.
        if (screen_ && (!damage_.empty() || whole_pending_)) draw(screen_->pixels());
    }

    bool sleep(int timeout_ms, int signal_fd) override {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {signal_fd, POLLIN, 0}};
        int n = ::poll(fds, 2, timeout_ms);
        return n > 0 && (fds[1].revents & POLLIN);
    }

    // The holder's surface, when it is not the one drawn for: the screen
    // anew (a ScreenResized), and buffers of the new size.
    void take_layout(const holder::SurfaceLayout& l) {
        if (l == layout_ && !buffers_[0]) return make_buffers();
        if (l == layout_) return;
        bool resized = l.screen != layout_.screen;
        layout_ = l;
        for (auto& b : buffers_) b.reset();
        last_ = -1;
        make_buffers();
        full_redraw_ = true;
        if (resized) {
            screen_ = nullptr;  // until the platform has a screen of the new size
            queue(event_of(InputEvent::Type::ScreenResized));
        }
    }

    void make_buffers() {
        if (layout_.pixels.cx <= 0 || layout_.pixels.cy <= 0) return;
        for (int i = 0; i < kBuffers; ++i) {
            std::string error;
            buffers_[i] = make_buffer(layout_.pixels, error);
            if (!buffers_[i]) throw RunStopped{2, "zembrast: " + error};
            holder::Message m;
            m.kind = holder::Kind::Buffer;
            m.value = i;
            m.surface = layout_;
            if (!holder::send(socket_, m, buffers_[i]->fd.get())) throw RunStopped{2, ""};
        }
        whole_pending_ = true;
    }

    // The picture drawn in a buffer lent, told to the holder as it is; false
    // where none was lent (or the buffers were made anew meanwhile), for the
    // copy below.
    bool present_lent(const Surface& screen, const Region& dirty) {
        std::shared_ptr<SharedBuffer> lent = std::move(lent_);
        if (!lent || !held_ || screen.row(0) != lent->pixels || full_redraw_ || whole_pending_) return false;
        int index = buffers_[0] == lent ? 0 : buffers_[1] == lent ? 1 : -1;
        if (index < 0) return false;
        for (const Rect& r : dirty.rects()) {
            damage_.add(r);
            for (auto& b : buffers_)
                if (b && b != lent) b->stale.add(r);
        }
        send_frame(index, *lent, false);
        return true;
    }

    // Draws what the free buffer lacks and tells the holder; nothing while
    // both are the compositor's.
    void draw(const Surface& screen) {
        if (!held_) return;
        SharedBuffer* b = nullptr;
        int index = 0;
        for (; index < kBuffers; ++index)
            if (buffers_[index] && !buffers_[index]->busy) {
                b = buffers_[index].get();
                break;
            }
        if (!b) return;
        int scale = layout_.scale;
        Size px = b->size;
        auto copy = [&](const Rect& r0) {
            Rect r = r0.intersect(screen.bounds()).intersect({0, 0, px.cx / scale, px.cy / scale});
            for (int y = r.top; y < r.bottom; ++y) {
                const Pixel* src = screen.row(y) + r.left;
                std::uint32_t* dst = b->row(y * scale) + r.left * scale;
                if (scale == 1) std::copy_n(src, r.width(), dst);
                else
                    for (int x = 0; x < r.width(); ++x) std::fill_n(dst + x * scale, scale, src[x]);
                for (int k = 1; k < scale; ++k) std::copy_n(dst, r.width() * scale, b->row(y * scale + k) + r.left * scale);
            }
        };
        bool whole = b->whole || whole_pending_;
        if (screen.row(0) == b->pixels) {
            // The platform drew in this one: it holds the picture already.
        } else if (whole) {
            std::fill_n(b->pixels, static_cast<std::size_t>(px.cx) * px.cy, 0u);
            copy(screen.bounds());
        } else {
            for (const Rect& r : b->stale.rects()) copy(r);
        }
        b->stale.clear();
        b->whole = false;
        send_frame(index, *b, whole);
    }

    void send_frame(int index, SharedBuffer& b, bool whole) {
        holder::Message m;
        m.kind = holder::Kind::Frame;
        m.value = index;
        if (!whole) {
            auto rects = damage_.rects();
            if (static_cast<int>(rects.size()) <= holder::kDamageRects) {
                for (const Rect& r : rects) m.damage[m.damaged++] = r;
            } else {
                m.damage[0] = damage_.bounds();
                m.damaged = 1;
            }
        }
        if (!holder::send(socket_, m)) return;  // the holder is behind: the picture goes with the next
        b.busy = true;
        last_ = index;
        damage_.clear();
        whole_pending_ = false;
        tell_shown();
    }

    void tell(holder::Kind kind) {
        holder::Message m;
        m.kind = kind;
        holder::send(socket_, m);
    }

    static constexpr int kBuffers = 2;
    int socket_;
    holder::SurfaceLayout layout_;
    std::array<std::shared_ptr<SharedBuffer>, kBuffers> buffers_;
    int last_ = -1;  // the buffer told last, which holds the picture as presented
    // The buffer lent for the picture being drawn, until it is presented;
    // and the one whose memory the platform's screen is (kept while the
    // buffers are made anew, until the platform asks again).
    std::shared_ptr<SharedBuffer> lent_, gdi_memory_;
    Region damage_;  // since the last frame, in buffer pixels
    bool whole_pending_ = true;
    bool full_redraw_ = true;
    bool held_ = false;
    std::string why_ = "the lock's holder did not hold the lock";
    const Screen* screen_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> held_surface(const DisplayOptions& options, std::string& error) {
    // The size to draw at, asked of the holder before the lock is.
    holder::Message place;
    place.kind = holder::Kind::Place;
    if (!holder::send(options.holder_socket, place)) {
        error = "the lock's holder is gone";
        return nullptr;
    }
    pollfd p{options.holder_socket, POLLIN, 0};
    for (;;) {
        if (::poll(&p, 1, kAnswerPatience) <= 0) {
            error = "the lock's holder did not answer";
            return nullptr;
        }
        holder::Received r = holder::receive(options.holder_socket);
        if (r.status == holder::Received::Status::None) continue;
        if (r.status != holder::Received::Status::Message) {
            error = "the lock's holder is gone";
            return nullptr;
        }
        if (r.message.kind == holder::Kind::Layout) return std::make_unique<HeldSurfaceBackend>(options, r.message.surface);
    }
}

}  // namespace platform::wayland
