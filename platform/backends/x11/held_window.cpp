// The saver's screen drawn in the lock window of its holder (platform/holder),
// the process that started this one and keeps the lock: the grabs, the
// window and its defence are the holder's, which this process never touches
// but to draw in it.  It takes no input of the X server's: the holder passes
// the user's on over the socket, and tells of a new window or layout there
// too.  The lock is asked for when the saver first shows (as the lock of a
// saver alone is taken then), and held for as long as the holder says.
#include "backends/x11/mode.h"
#include "holder/wire.h"

#include <poll.h>

#include <utility>

namespace platform::x11 {

namespace {

constexpr int kAnswerPatience = 10000;  // ms the holder may take to answer (its grabs wait up to 3 s)

class HeldWindow : public Mode {
public:
    HeldWindow(Connection& connection, const Layout& layout, int socket)
        : Mode(connection, layout), socket_(socket) {}

    // The lock asked for; the answer awaited (nothing else comes before it).
    bool open(std::string& error) override {
        holder::Message answer;
        if (!holder::ask_for_lock(socket_, kAnswerPatience, answer, error)) return false;
        if (answer.kind == holder::Kind::Refused) {
            why_ = answer.why;
            return true;
        }
        held_ = true;
        Size before = layout_.screen;
        take_window(answer);
        resized_ = layout_.screen != before;
        return true;
    }

    bool lock_held() const override { return held_; }
    std::string why_unlocked() const override { return why_; }

    void show_cursor(bool visible) override {
        holder::Message m;
        m.kind = holder::Kind::Cursor;
        m.value = visible;
        holder::send(socket_, m);
    }
    void warp_cursor(Point pos) override {
        holder::Message m;
        m.kind = holder::Kind::Warp;
        m.input.pos = pos;
        holder::send(socket_, m);
    }
    std::optional<Point> start_cursor() const override { return pointer_on_screen(); }

    bool takes_input() const override { return false; }
    bool tells_focus() const override { return false; }
    bool believes_sent(std::uint8_t) const override { return false; }
    // The window's size is the holder's to keep: it says the layout.
    bool on_resized(int, int) override { return false; }

    // The holder's layout, when it is not the one this process read of the
    // monitors before it asked.
    std::optional<InputEvent> update() override {
        if (!std::exchange(resized_, false)) return std::nullopt;
        return event_of(InputEvent::Type::ScreenResized);
    }

    int input_fd() const override { return socket_; }
    void read_input(std::vector<InputEvent>& out) override {
        for (;;) {
            holder::Received r = holder::receive(socket_);
            if (r.status == holder::Received::Status::None) return;
            if (r.status != holder::Received::Status::Message) {
                // The holder gone is the lock gone: the run is over (its
                // line is the holder's).
                throw RunStopped{2, ""};
            }
            if (r.message.kind == holder::Kind::Input) out.push_back(r.message.input);
            else if (r.message.kind == holder::Kind::Layout && take_window(r.message))
                out.push_back(event_of(InputEvent::Type::ScreenResized));
            holder::wipe(r.message);
        }
    }

    void guessed() override { tell(holder::Kind::Guessed); }
    void give_back() override { tell(holder::Kind::Ending); }

private:
    // The holder's window and layout: whether either changed.  Its exposures
    // are this process's to draw again.
    bool take_window(const holder::Message& m) {
        if (m.window == window_ && m.layout == layout_) return false;
        if (m.window != window_) {
            window_ = m.window;
            connection_.watch(window_);
            std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
            xcb_change_window_attributes(connection_.c(), window_, XCB_CW_EVENT_MASK, &mask);
        }
        layout_ = m.layout;
        return true;
    }

    void tell(holder::Kind kind) {
        holder::Message m;
        m.kind = kind;
        holder::send(socket_, m);
    }

    int socket_;
    bool held_ = false;
    bool resized_ = false;
    std::string why_ = "the lock's holder did not hold the lock";
};

}  // namespace

std::unique_ptr<Mode> held_window(Connection& connection, int socket, int scale, std::string&) {
    return std::make_unique<HeldWindow>(connection, covering(connection.monitors(), scale), socket);
}

}  // namespace platform::x11
