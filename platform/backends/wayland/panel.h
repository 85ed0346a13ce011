// How the Wayland backend covers the compositor's outputs: one Cover a
// display mode, chosen once, made of Panels, one surface each.
//
//   mode           its surfaces                                       its lock
//   window         one xdg-toplevel: the desktop of /c, or the saver  none
//                  in full screen where nothing better is offered
//   overlay        a layer-shell overlay on every output, the         with the input inhibitor: the
//                  keyboard its own                                   keyboard and pointer this client's
//   session_lock   a lock surface on every output                     ext-session-lock: the compositor's
//
// One panel shows the platform's screen (the window, or the first output's
// surface); the others are black.  At a scale above 1 each platform pixel
// is a square of the panel's pixels.
#pragma once

#include "backends/backend.h"
#include "backends/wayland/buffer.h"
#include "backends/wayland/connection.h"
#include "backends/wayland/sparse_screen.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wp_viewport;

namespace platform::wayland {

// Pixels to show, 0x00RRGGBB, rows `stride` apart: GDI's screen, or the
// lock holder's own prompt (which links no GDI).
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    const std::uint32_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
    Rect bounds() const { return {0, 0, width, height}; }
};

class Panel {
public:
    // On the output, or on none (a window, which the compositor places).
    Panel(Connection& connection, const Output* output);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    wl_surface* surface() const { return surface_; }
    const Output* output() const { return output_; }
    // Whether the compositor has told it its size; the size in logical
    // pixels, and in the buffer's.
    bool configured() const { return configured_; }
    Size size() const { return size_; }
    int buffer_scale() const { return buffer_scale_; }
    Size pixels() const { return {size_.cx * buffer_scale_, size_.cy * buffer_scale_}; }
    // The compositor has taken it away (its output gone, the window closed).
    bool closed() const { return closed_; }

    // Shows the parts of the platform's screen that changed, each of its
    // pixels a square of `scale`; whole: all of it, the rest black.  What a
    // busy compositor keeps from being shown now goes with the next call.
    void present(const PixelView& screen, const Region& dirty, int scale, bool whole);
    // Shows a buffer of another's (the lock's drawing's, made by its
    // holder from the drawing's memory): `damage` of it changed since the
    // last one shown, in buffer pixels.  The compositor holds it until it
    // says it has let it go.
    void show(wl_buffer* buffer, const Region& damage);
    // Shows black: a few pixels stretched over it where the compositor
    // scales buffers (wp_viewporter), a buffer of its size where it does not.
    void present_black();
    // At a scale of 1, where the buffer's pixels are the platform's: the
    // buffer the platform draws its next picture in, no screen of its own
    // beside it.  One the compositor has let go (waited for a moment
    // where both are held), holding the picture shown: what changed since
    // it was shown last is copied in from the one shown, a small area a
    // frame.  Null where there is none to lend: both held still, nothing
    // whole shown yet, or a picture held back.  `black`: the platform's
    // screen is black all over; set where the buffer is too, untouched.
    std::shared_ptr<Buffer> lend(bool screen_black, bool& black);
    // Shows the buffer lent, `dirty` what the platform drew in it (whole:
    // all of it); false where it is none of this panel's.
    bool present_lent(const Buffer& lent, const Region& dirty, bool whole);
    // Shows the platform's screen kept as pieces, each of its pixels a
    // square of `scale`: the black pixel stretched over the panel, and over
    // it a subsurface of the box around what is not black (moved and sized
    // with the panel's commit: set_position, and a viewport that shows the
    // part of its buffer the box takes), drawn whole in one of two buffers
    // of about that size, made anew only when the box outgrows them.  Only
    // where the compositor offers subsurfaces and wp_viewporter
    // (kept_screen_offered).  whole: all of it is new.
    void present_kept(const SparseScreen& screen, int scale, bool whole);
    static bool kept_screen_offered(const Connection& c) { return c.subcompositor && c.viewporter; }
    // Whether it has shown anything yet.
    bool shown() const { return shown_; }
    // Whether the compositor has drawn the first of it on the output.
    bool presented() const { return presented_; }
    // Whether a present is held back until the compositor lets a buffer go.
    bool held_back() const { return !damage_.empty() || whole_pending_ || kept_pending_; }

protected:
    // The role's configure: the size the compositor gives (0 for the
    // panel's choice, `wanted`).
    void configure(Size given, Size wanted, int buffer_scale);
    void close() { closed_ = true; }

    Connection& connection_;
    const Output* output_;
    wl_surface* surface_ = nullptr;

private:
    struct Slot {
        std::shared_ptr<Buffer> buffer;  // shared while lent: the platform may draw in it after the panel has gone
        Region stale;  // what it lacks of the picture shown last, in its pixels
        bool whole = true;  // it lacks all of it
        bool fresh = true;  // black, never written: its pages are no one's yet
    };
    bool commit(const PixelView* screen, int scale);
    // Hands the slot's buffer to the compositor, `damage_` of it changed.
    void attach(Slot& slot, bool whole);
    void finish_commit();
    // What changed is stale in every other slot, and may not be black.
    void changed(const Rect& r, const Slot* in);
    // A buffer of the panel's size in the slot.
    void make_buffer(Slot& slot);
    // The black square stretched over the panel, for its next commit;
    // false where the panel cannot show it yet.
    bool stretch_black();
    // The subsurface of a kept screen goes with the panel's next commit.
    void leave_kept();

    bool configured_ = false;
    bool closed_ = false;
    Size size_;
    int buffer_scale_ = 1;
    std::array<Slot, 2> slots_;
    Region damage_;  // since the last commit, in buffer pixels
    // Where the picture shown may not be black (in buffer pixels): all a
    // new buffer lacks of it.
    Region painted_;
    bool whole_pending_ = false;
    bool black_ = false;
    bool shown_ = false;
    bool presented_ = false;
    wl_callback* first_frame_ = nullptr;  // until the first buffer is drawn
    static void on_first_frame(void* self, wl_callback* callback, std::uint32_t);
    int last_ = -1;  // the slot committed last
    int lent_ = -1;  // the slot the platform draws in
    bool showing_other_ = false;  // the last commit showed another's buffer
    std::unique_ptr<Buffer> pixel_;   // black, for the viewport to stretch (its middle)
    wp_viewport* viewport_ = nullptr;  // while it stretches that pixel
    // A kept screen's picture: the subsurface, and its two buffers, each
    // with where its top-left corner was on the panel when last drawn (in
    // the panel's buffer pixels) and the box in it that may not be black
    // (in its own).
    struct Piece {
        std::unique_ptr<Buffer> buffer;
        Point at;
        Rect inked;
    };
    std::array<Piece, 2> pieces_;
    wl_surface* sub_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    wp_viewport* sub_viewport_ = nullptr;  // shows the part of its buffer that holds the box
    bool sub_mapped_ = false;  // shows a buffer (with the panel's last commit)
    Rect sub_shown_;           // where, in the panel's buffer pixels
    int sub_scale_ = 1;        // its buffer scale
    int piece_shown_ = -1;
    bool kept_pending_ = false;  // a picture held back until the compositor lets a buffer go
};

// The platform's screen over the panel that shows it.
struct Layout {
    Size screen;
    int scale = 1;  // panel pixels a platform pixel
};

class Cover {
public:
    Cover(Connection& connection, int scale) : connection_(connection), scale_(scale) {}
    virtual ~Cover() = default;
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

    // Makes the surfaces and waits until the compositor has configured them
    // (and, for a lock, answered it); false with the reason.
    virtual bool open(std::string& error) = 0;
    // Follows the outputs as they come and go, and the compositor's word on
    // the surfaces; an event for the platform when the screen changed size
    // or the run is to end.
    virtual std::optional<InputEvent> update() = 0;

    // The panel that shows the platform's screen (the first); null while
    // there is none.
    Panel* primary() const { return panels_.empty() ? nullptr : panels_.front(); }
    const std::vector<Panel*>& panels() const { return panels_; }
    // Whether there are panels and every one is configured; shown.
    bool all_configured() const;
    bool all_shown() const;
    virtual Layout layout() const;

    // Whether the keyboard and the pointer are kept from every other client.
    virtual bool lock_held() const { return false; }
    virtual std::string why_unlocked() const { return "this display mode does not lock the screen"; }
    // Whether the lock stays should this client end without giving it back
    // (the compositor's own does; an input inhibitor goes with its client).
    virtual bool lock_outlives_run() const { return false; }
    // A seat came after the surfaces were made, or a keyboard went
    // elsewhere: the surfaces ask for the keyboard again (a compositor gives
    // a seat's focus to the surface that asks for it last).
    virtual void seats_changed() {}
    // Whether the compositor may give the keyboard to another program's
    // surface over this lock (a layer-shell overlay made before it, which
    // stacks above it): the backend watches where the keyboard is.
    virtual bool may_lose_keyboard() const { return false; }
    // A lock does not let the keyboard's focus leave it: no focus events.
    virtual bool tells_focus() const { return true; }
    // The run ended through its own door (the right password): a lock the
    // compositor holds for it may be given back.
    virtual void end_run() {}

    // Where a place on a panel is on the platform's screen.
    Point to_screen(const Panel& panel, double x, double y) const;

protected:
    Connection& connection_;
    int scale_;  // asked for; 0: the primary output's
    std::vector<Panel*> panels_;  // the mode's own, the first the primary
};

// A cover of a panel on every output, in the outputs' order, following them:
// one made for each output that has none, those whose output has gone or
// that the compositor closed let go.
class CoverOfOutputs : public Cover {
public:
    using Cover::Cover;
    std::optional<InputEvent> update() override;

protected:
    virtual std::unique_ptr<Panel> make_panel(const Output* output) = 0;
    void follow();
    // Lets every panel go (before what they were made of).
    void let_go();

private:
    std::vector<std::unique_ptr<Panel>> owned_;
    unsigned followed_ = 0;
};

// The modes.  screen: the desktop's size, for the window of /c.
std::unique_ptr<Cover> window(Connection& connection, int scale, std::optional<Size> screen);
std::unique_ptr<Cover> overlay(Connection& connection, int scale, bool inhibit_input);
std::unique_ptr<Cover> session_lock(Connection& connection, int scale);

}  // namespace platform::wayland
