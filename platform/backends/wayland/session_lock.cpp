// The session-lock mode (ext-session-lock-v1): the compositor itself locks
// the session, shows only this client's lock surface on each output (those
// plugged in while locked too) and gives it every key.  It stays locked
// until this client says the right password was typed -- should the client
// die first, the session stays locked.
#include "backends/wayland/panel.h"

#include "ext-session-lock-v1-client.h"

namespace platform::wayland {

namespace {

class LockPanel : public Panel {
public:
    LockPanel(Connection& connection, ext_session_lock_v1* lock, const Output* output) : Panel(connection, output) {
        static const ext_session_lock_surface_v1_listener kEvents = {on_configure};
        role_ = ext_session_lock_v1_get_lock_surface(lock, surface_, output->output);
        ext_session_lock_surface_v1_add_listener(role_, &kEvents, this);
    }
    ~LockPanel() override { ext_session_lock_surface_v1_destroy(role_); }

private:
    static void on_configure(void* self, ext_session_lock_surface_v1* role, std::uint32_t serial, std::uint32_t w,
                           std::uint32_t h) {
        LockPanel& p = *static_cast<LockPanel*>(self);
        ext_session_lock_surface_v1_ack_configure(role, serial);
        p.configure({static_cast<int>(w), static_cast<int>(h)}, p.output_->logical(), p.output_->scale);
    }

    ext_session_lock_surface_v1* role_ = nullptr;
};

class SessionLock : public CoverOfOutputs {
public:
    using CoverOfOutputs::CoverOfOutputs;
    ~SessionLock() override {
        let_go();
        // Not locked (refused), or finished by the compositor: the lock
        // object goes as the protocol says.  Locked: only the right password
        // gives it back (end_run); otherwise it stays, and so does the
        // compositor's lock, when the connection closes.
        if (lock_ && (!locked_ || finished_)) give_up(true);
        // Let go of here alone, asking the compositor nothing.
        else if (lock_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
    }

    bool open(std::string& error) override {
        static const ext_session_lock_v1_listener kEvents = {on_locked, on_finished};
        lock_ = ext_session_lock_manager_v1_lock(connection_.session_lock);
        ext_session_lock_v1_add_listener(lock_, &kEvents, this);
        // A refusal comes at once: then no surface is made for the lock.
        connection_.roundtrip();
        if (!finished_) follow();
        // Each output's surface configured and shown (a compositor may wait
        // for that before it says the session is locked), then its answer.
        for (int tries = 0; tries < 100 && !finished_ && !all_shown(); ++tries) {
            for (Panel* p : panels_)
                if (p->configured() && !p->shown()) p->present_black();
            connection_.wait(100, -1);
        }
        for (int tries = 0; tries < 100 && !locked_ && !finished_; ++tries) connection_.wait(100, -1);
        if (!locked_ || finished_) {
            why_ = locked_     ? "the Wayland compositor ended the session lock as soon as it was locked"
                   : finished_ ? "the Wayland compositor refused to lock the session (another locker may hold it)"
                               : "the Wayland compositor did not answer the request to lock the session";
            if (finished_) give_up();
            error = why_;
            return false;
        }
        return true;
    }

    std::optional<InputEvent> update() override {
        if (finished_ && lock_) {
            give_up();
            throw RunStopped{2, "zembrast: the Wayland compositor ended the session lock"};
        }
        return CoverOfOutputs::update();
    }

    bool lock_held() const override { return locked_ && !finished_; }
    std::string why_unlocked() const override { return why_; }
    bool lock_outlives_run() const override { return true; }
    bool tells_focus() const override { return false; }

    void end_run() override {
        if (!lock_ || !locked_) return;
        ext_session_lock_v1_unlock_and_destroy(lock_);
        lock_ = nullptr;
        locked_ = false;
        connection_.roundtrip();
    }

private:
    // The lock object goes as the protocol asks after `finished` (or a
    // refusal): destroyed where the session was never locked, else unlocked
    // and destroyed -- the compositor has let the lock go already -- and the
    // lock surfaces with it.
    // `quietly`: from the destructor, which throws nothing (a connection
    // already lost has let go of everything).
    void give_up(bool quietly = false) {
        if (locked_) ext_session_lock_v1_unlock_and_destroy(lock_);
        else ext_session_lock_v1_destroy(lock_);
        lock_ = nullptr;
        locked_ = false;
        let_go();
        if (quietly) connection_.roundtrip_quietly();
        else connection_.roundtrip();
    }

    static void on_locked(void* self, ext_session_lock_v1*) { static_cast<SessionLock*>(self)->locked_ = true; }
    static void on_finished(void* self, ext_session_lock_v1*) { static_cast<SessionLock*>(self)->finished_ = true; }

    std::unique_ptr<Panel> make_panel(const Output* output) override {
        return std::make_unique<LockPanel>(connection_, lock_, output);
    }

    ext_session_lock_v1* lock_ = nullptr;
    bool locked_ = false, finished_ = false;
    std::string why_;
};

}  // namespace

std::unique_ptr<Cover> session_lock(Connection& connection, int scale) {
    return std::make_unique<SessionLock>(connection, scale);
}

}  // namespace platform::wayland
