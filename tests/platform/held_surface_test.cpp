// The drawing of a protected saver on sway 1.7, as its holder sees it: the
// test is the holder, on the other end of the drawing's socket, and holds
// the buffers shown back as a busy compositor does.  The drawing never
// draws in a buffer held -- no frame names it, its bytes stay as they were
// until it is released -- and each buffer it shows holds the whole screen
// as it is then.  Its memory files are sealed against shrinking (the
// holder's connection would end with one cut short under the compositor).
#include "backends/wayland/wayland.h"
#include "gdi/screen.h"
#include "holder/wire.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

using namespace platform;
using holder::Kind;
using holder::Message;

namespace {

// A buffer of the drawing's, as the holder sees it.
struct Shared {
    const std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool held = false;
    std::vector<std::uint32_t> shown;  // as it was when it was shown
    ~Shared() {
        if (pixels) ::munmap(const_cast<std::uint32_t*>(pixels), bytes);
    }
};

TEST(HeldSurface, TheDrawingNeverWritesABufferItsHolderHasNotReleased) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    Fd holder(ends[0]), drawing(ends[1]);
    const Size size{64, 48};
    holder::SurfaceLayout layout{size, 1, size};
    // The holder's answers to the size asked for and to the lock, waiting.
    for (Kind kind : {Kind::Layout, Kind::Held}) {
        Message m;
        m.kind = kind;
        m.surface = layout;
        ASSERT_TRUE(holder::send(holder.get(), m));
    }
    DisplayOptions options;
    options.mode = DisplayMode::Fullscreen;
    options.must_lock = true;
    options.holder_socket = drawing.get();
    std::string error;
    std::unique_ptr<Backend> backend = wayland::make_backend(options, error);
    ASSERT_TRUE(backend) << error;
    ASSERT_EQ(backend->screen_size(), size);

    std::array<Shared, 2> buffers;
    int frames = 0, held_back = 0, last_frame = -1;
    Screen screen(size);
    // What the drawing said since last asked: every frame's buffer checked.
    auto hear = [&] {
        for (;;) {
            holder::Received r = holder::receive(holder.get());
            if (r.status == holder::Received::Status::None) return;
            ASSERT_EQ(r.status, holder::Received::Status::Message);
            const Message& m = r.message;
            ASSERT_TRUE(m.value == 0 || m.value == 1) << m.value;
            Shared& b = buffers[m.value];
            if (m.kind == Kind::Buffer) {
                ASSERT_EQ(m.surface.pixels, size);
                int seals = ::fcntl(r.passed.get(), F_GET_SEALS);
                EXPECT_TRUE(seals >= 0 && (seals & F_SEAL_SHRINK)) << "a buffer's memory that may shrink";
                b.bytes = static_cast<std::size_t>(size.cx) * size.cy * 4;
                void* p = ::mmap(nullptr, b.bytes, PROT_READ, MAP_SHARED, r.passed.get(), 0);
                ASSERT_NE(p, MAP_FAILED);
                b.pixels = static_cast<const std::uint32_t*>(p);
            } else if (m.kind == Kind::Frame) {
                ASSERT_TRUE(b.pixels);
                ASSERT_FALSE(b.held) << "a frame in buffer " << m.value << ", which is held";
                const Surface& s = screen.pixels();
                for (int y = 0; y < size.cy; ++y)
                    ASSERT_EQ(std::memcmp(b.pixels + y * size.cx, s.row(y), size.cx * 4), 0)
                        << "buffer " << m.value << " shown without all of the screen, row " << y;
                b.held = true;
                b.shown.assign(b.pixels, b.pixels + b.bytes / 4);
                last_frame = m.value;
                ++frames;
            }
        }
    };
    auto release = [&](int i) {
        Shared& b = buffers[i];
        ASSERT_TRUE(b.held);
        ASSERT_TRUE(std::equal(b.shown.begin(), b.shown.end(), b.pixels)) << "buffer " << i << " drawn in while held";
        b.held = false;
        Message m;
        m.kind = Kind::Released;
        m.value = i;
        ASSERT_TRUE(holder::send(holder.get(), m));
    };
    // Steps of the screen, a different rectangle each; the compositor lets
    // a buffer go only every third step, the older one first.
    std::vector<int> order;
    for (int step = 0; step < 24; ++step) {
        Rect r = Rect::from_size((step * 7) % (size.cx - 8), (step * 5) % (size.cy - 8), 8, 8);
        screen.pixels().fill(r, 0x010101u * static_cast<std::uint32_t>(step + 1));
        Region dirty;
        dirty.add(step == 0 ? Rect{0, 0, size.cx, size.cy} : r);
        int before = frames;
        backend->present(screen, dirty);
        ASSERT_NO_FATAL_FAILURE(hear());
        for (int i = 0; i < 2; ++i)
            if (frames > before && buffers[i].held && std::find(order.begin(), order.end(), i) == order.end())
                order.push_back(i);
        held_back += frames == before;
        if (step % 3 == 2 && !order.empty()) {
            ASSERT_NO_FATAL_FAILURE(release(order.front()));
            order.erase(order.begin());
            // The picture held back goes into the buffer let go.
            int waiting = frames;
            backend->poll();
            ASSERT_NO_FATAL_FAILURE(hear());
            for (int i = 0; i < 2; ++i)
                if (frames > waiting && buffers[i].held && std::find(order.begin(), order.end(), i) == order.end())
                    order.push_back(i);
        }
    }
    // Lent for the platform to draw in, a buffer let go holds the picture
    // as presented (what changed since it was shown copied in).
    int lent = 0;
    for (int step = 0; step < 12; ++step) {
        Rect r = Rect::from_size((step * 11) % (size.cx - 8), (step * 3) % (size.cy - 8), 8, 8);
        screen.pixels().fill(r, 0x020202u * static_cast<std::uint32_t>(step + 1));
        Region dirty;
        dirty.add(r);
        backend->present(screen, dirty);
        ASSERT_NO_FATAL_FAILURE(hear());
        // Every other step the one shown last is kept: the other is lent.
        for (int i = 0; i < 2; ++i)
            if (buffers[i].held && (step % 2 == 0 || i != last_frame)) {
                ASSERT_NO_FATAL_FAILURE(release(i));
            }
        backend->poll();
        ASSERT_NO_FATAL_FAILURE(hear());
        if (std::optional<ScreenMemory> m = backend->lend_picture(screen)) {
            ++lent;
            const Surface& s = screen.pixels();
            for (int y = 0; y < size.cy; ++y)
                ASSERT_EQ(std::memcmp(m->pixels + y * m->stride, s.row(y), size.cx * 4), 0)
                    << "a picture lent without all of the screen, row " << y << ", step " << step;
        }
    }
    EXPECT_GE(lent, 6) << "too few pictures lent to tell";
    EXPECT_GE(frames, 10) << "too few pictures to tell";
    EXPECT_GE(held_back, 5) << "too few presents while both buffers were held";
}

}  // namespace
