// The overlay mode: a layer-shell surface over everything on every output,
// the keyboard its own while it is there; with the input inhibitor, the
// compositor sends every key and the pointer to this client alone, which
// makes it a lock.
#include "backends/wayland/panel.h"

#include "wlr-input-inhibitor-unstable-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"

#include <cerrno>

namespace platform::wayland {

namespace {

class OverlayPanel : public Panel {
public:
    OverlayPanel(Connection& connection, const Output* output) : Panel(connection, output) {
        // Static because the proxy keeps the pointer to this table for as long as it lives.
        static const zwlr_layer_surface_v1_listener kEvents = {on_configure, on_closed};
        layer_ = zwlr_layer_shell_v1_get_layer_surface(connection.layer_shell, surface_, output->output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "zembrast");
        zwlr_layer_surface_v1_add_listener(layer_, &kEvents, this);
        // No size is requested; being tied to all four edges lets the compositor stretch the
        // surface over the output and report the result.
        zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Over the panels and bars too, whatever room they keep for themselves.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        // A commit without a buffer: layer-shell answers it with the first configure, and a buffer
        // attached before that would be a protocol error.
        wl_surface_commit(surface_);
    }
    // Runs before ~Panel, so the role object goes before the wl_surface it was made from.
    ~OverlayPanel() override { zwlr_layer_surface_v1_destroy(layer_); }

    // The keyboard asked for again -- for a seat that came after it was
    // first asked, or from a surface of another program's that took it: the
    // compositor gives a seat's focus to a surface that asks.  Asking means
    // letting go first: the same request twice is no change to act on.
    void ask_for_keyboard() {
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        wl_surface_commit(surface_);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        wl_surface_commit(surface_);
    }

private:
    static void on_configure(void* self, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w,
                           std::uint32_t h) {
        OverlayPanel& p = *static_cast<OverlayPanel*>(self);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        // A width or height of 0 leaves the choice to the client; the output's logical size then
        // stands in.
        p.configure({static_cast<int>(w), static_cast<int>(h)}, p.output_->logical(), p.output_->scale);
    }
    // Only marks the panel. CoverOfOutputs::update drops it later, outside the callback of the
    // object being destroyed.
    static void on_closed(void* self, zwlr_layer_surface_v1*) { static_cast<OverlayPanel*>(self)->close(); }

    zwlr_layer_surface_v1* layer_ = nullptr;
};

class Overlay : public CoverOfOutputs {
public:
    Overlay(Connection& connection, int scale, bool inhibit) : CoverOfOutputs(connection, scale), inhibit_(inhibit) {}
    ~Overlay() override {
        // The panels belong to the base class and would otherwise outlive the inhibitor; here the
        // surfaces go first, the hold on the input last.
        let_go();
        if (inhibitor_) zwlr_input_inhibitor_v1_destroy(inhibitor_);
    }

    bool open(std::string& error) override {
        if (inhibit_) {
            // Asked first: a compositor that refuses it ends the connection,
            // which nothing has been shown on yet.
            inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(connection_.input_inhibit);
            // The inhibitor has no event that confirms it, so a round trip that succeeds is the
            // grant and a negative result the refusal.
            if (wl_display_roundtrip(connection_.display()) < 0) {
                const wl_interface* refused = nullptr;
                // Only a protocol error raised on the inhibit manager counts as a refusal. The
                // comma expression fills in `refused` before comparing it; any other failure goes
                // to lost().
                if (wl_display_get_error(connection_.display()) != EPROTO ||
                    (wl_display_get_protocol_error(connection_.display(), &refused, nullptr),
                     refused != &zwlr_input_inhibit_manager_v1_interface))
                    connection_.lost();
                inhibitor_ = nullptr;
                why_ = "another program holds the compositor's input inhibitor (another screen locker runs)";
                error = why_;
                return false;
            }
        }
        follow();
        // Bounded, so a compositor that never configures a panel cannot hang the start. With no
        // panels all_configured() is false, and the rounds run out before the error below.
        for (int tries = 0; tries < 100 && !all_configured(); ++tries) connection_.wait(100, -1);
        if (panels_.empty()) {
            error = "the Wayland compositor has no output to show the saver on";
            return false;
        }
        return true;
    }

    bool lock_held() const override { return inhibitor_ != nullptr; }
    std::string why_unlocked() const override {
        return why_.empty() ? "the Wayland compositor offers no way to lock the screen (neither ext-session-lock-v1 "
                              "nor the layer shell with the input inhibitor)"
                            : why_;
    }
    bool tells_focus() const override { return !inhibit_; }
    bool may_lose_keyboard() const override { return inhibitor_ != nullptr; }
    void seats_changed() override {
        for (Panel* p : panels_) static_cast<OverlayPanel*>(p)->ask_for_keyboard();
    }

private:
    std::unique_ptr<Panel> make_panel(const Output* output) override {
        return std::make_unique<OverlayPanel>(connection_, output);
    }

    bool inhibit_;
    zwlr_input_inhibitor_v1* inhibitor_ = nullptr;
    std::string why_;
};

}  // namespace

// Needs connection.layer_shell, and connection.input_inhibit as well when inhibit_input is set:
// both are used without a test.
std::unique_ptr<Cover> overlay(Connection& connection, int scale, bool inhibit_input) {
    return std::make_unique<Overlay>(connection, scale, inhibit_input);
}

}  // namespace platform::wayland
