#include "holder/holder.h"

#include "base/say.h"
#include "base/wiping.h"
#include "startup/detach.h"
#include "user/guess_delay.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace platform::holder {

namespace {

constexpr int kEndPatience = 2000;     // ms the drawing has to end when told to, before it is killed
constexpr Millis kLayoutRetry = 10;     // ms before a layout the socket had no room for is told again
constexpr Millis kReadPatience = 5000;  // ms it may leave what it was sent unread, before it is taken for hung
// ms the first drawing has to ask for the lock before the holder takes it
// alone: one stopped or hung before it asks would leave the screen unlocked
// for as long as the run lasts -- a locker that waits for the run, or its
// sleep, none the wiser.
constexpr Millis kFirstAskPatience = 10000;

// For a line: "by SIGSEGV", "with status 1".
std::string how_it_ended(const Drawer::End& end) {
    if (end.exited) return "with status " + std::to_string(end.status);
    return end.status ? "by " + signal_name(end.status) : "in a way that could not be learnt";
}

}  // namespace

Holder::Holder(std::unique_ptr<HeldLock> lock, Drawer drawer, HolderOptions options)
    : lock_(std::move(lock)),
      drawer_(std::move(drawer)),
      options_(std::move(options)),
      signals_(false),
      start_(monotonic_ms()) {
    sleep_ = Fd(::epoll_create1(EPOLL_CLOEXEC));
    if (!sleep_.valid() || !wake_on(lock_->fd(), kServer) ||
        !wake_on(signals_.fd(), kSignals) || !watch_drawer() || !wake_on(drawer_.zygote_socket(), kZygote) ||
        (drawer_.children_fd() >= 0 && !wake_on(drawer_.children_fd(), kChildren)))
        throw RunStopped{2, "zembrast: the lock's holder cannot wait on its descriptors: " + in_words(errno)};
}

// The holder sleeps on an epoll set, not on poll(): poll() refuses more
// descriptors than the descriptor limit, which another program may lower
// below the four it sleeps on, and the holder would hear nothing again.
bool Holder::wake_on(int fd, std::uint32_t which) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u32 = which;
    return ::epoll_ctl(sleep_.get(), EPOLL_CTL_ADD, fd, &e) == 0;
}

// A drawing's descriptors leave the set as they are closed (at its reap).
bool Holder::watch_drawer() {
    return wake_on(drawer_.socket(), kDrawerSocket) && wake_on(drawer_.ended_fd(), kDrawerEnded);
}

Holder::~Holder() {
    drawer_.kill();
    blind_.reset();
    lock_.reset();
}

void Holder::draw_prompt() {
    if (blind_) lock_->draw(*blind_, now());
}

int Holder::run() {
    for (;;) {
        if (next_check_ && now() >= *next_check_) {
            lock_->check();
            schedule_check();
        }
        take_events();
        if (opened_) {
            Message place;
            lock_->describe(place);
            if (!same_place(place, told_place_)) tell_layout(Kind::Layout);
        }
        tell_news();
        if (shown_asked_ && opened_ && lock_->shown()) {
            shown_asked_ = false;
            startup::tell_shown(options_.told);
        }
        lock_->flush();
        take_events();

        if (!opened_ && !asked_ && now() >= kFirstAskPatience) {
            if (auto status = lock_without_drawing()) return *status;
            continue;
        }
        std::optional<Millis> due = earliest(next_check_, earliest(hung_at(), layout_retry_));
        if (!opened_ && !asked_) due = earliest(due, kFirstAskPatience);
        if (auto in = lock_->wakes_in()) due = earliest(due, now() + *in);
        if (blind_) due = earliest(due, blind_->wakes_at());
        if (auto answer = drawer_.answer_due()) due = earliest(due, *answer - start_);
        int timeout = -1;
        if (due) timeout = *due > now() ? static_cast<int>(std::min<Millis>(*due - now(), INT_MAX)) : 0;
        epoll_event woken[kWakers];
        int n = ::epoll_wait(sleep_.get(), woken, kWakers, timeout);
        if (auto answer = drawer_.answer_due(); answer && monotonic_ms() >= *answer) {
            drawer_.forget_zygote();
            drawer_not_started("the process that starts its drawings does not answer");
        }
        if (n <= 0) {
            // The wait after a wrong guess over: the field bright again (and
            // drawn only then, not at every look at the lock).
            if (blind_ && opened_)
                if (auto wake = blind_->wakes_at(); wake && now() >= *wake) draw_prompt();
            continue;
        }
        bool ready[kWakers] = {};
        for (int i = 0; i < n; ++i) ready[woken[i].data.u32] = true;
        if (ready[kSignals] && signals_.caught()) return end_by_signal();
        if (right_) break;
        if (ready[kDrawerSocket]) hear_drawer();
        if (ready[kDrawerEnded])
            if (auto status = drawer_ended()) return *status;
        if (ready[kZygote]) drawer_started();
        if (ready[kChildren]) drawer_.reap_strays();
        if (ready[kServer]) take_events(true);
        if (right_) break;
    }
    // The password typed at the holder's own prompt is right: the lock
    // goes, as the saver's would.
    blind_.reset();
    lock_.reset();
    return 0;
}

// A drawing that leaves the input it was sent unread for seconds is hung
// (or stopped): it is ended, and started again as after a crash, so that
// no fault of the drawing locks the user out.  So is one started again
// that has not asked for the lock seconds after a key was typed (stopped
// or hung as it starts: the keys it would be sent are dropped).  When that
// is, while it keeps something waiting.
std::optional<Millis> Holder::hung_at() {
    bool waiting = false;
    if (drawer_.running() && asked_) {
        int unread = 0;
        waiting = ::ioctl(drawer_.socket(), SIOCOUTQ, &unread) == 0 && unread > 0;
        // A drawing that has read some since is working through a flood of
        // keys, not hung: its patience starts again.
        std::uint64_t read = waiting ? told_bytes_ - static_cast<std::uint64_t>(unread) : told_bytes_;
        if (read != read_bytes_) unread_since_.reset();
        read_bytes_ = read;
    } else if (drawer_.running()) {
        waiting = typed_before_asked_;
    }
    if (!waiting) {
        unread_since_.reset();
        return std::nullopt;
    }
    if (!unread_since_) unread_since_ = now();
    Millis at = *unread_since_ + kReadPatience;
    if (now() >= at) {
        say("the saver's drawing has not read what was typed for " + std::to_string(kReadPatience / 1000) +
            " seconds; it is ended");
        unread_since_.reset();
        drawer_.stop();
        return std::nullopt;
    }
    return at;
}

// A message to the drawing, counted: what it has read of them is what
// was told less what waits in the socket.
bool Holder::tell(const Message& m) {
    if (!send(drawer_.socket(), m)) return false;
    told_bytes_ += sizeof m;
    return true;
}

void Holder::take_events(bool read) {
    lock_->take_events(read, now(), [this](const InputEvent& e) {
        if (opened_) pass_on(e);
    });
}

// What the lock has to tell the drawing (a buffer the compositor let go).
void Holder::tell_news() {
    for (Message& m : lock_->news())
        if (drawer_.running() && asked_) tell(m);
}

// A key, a button or a move goes to the drawing that has the lock, or to
// the holder's own prompt; with neither (the drawing started again, not
// yet up) it is dropped: nothing typed blind waits for the next one.
void Holder::pass_on(const InputEvent& e) {
    if (blind_) {
        right_ = blind_->key(e, now()) || right_;
        if (!right_ && e.type == InputEvent::Type::KeyDown) draw_prompt();
        return;
    }
    if (!drawer_.running() || !asked_) {
        typed_before_asked_ = opened_ && drawer_.running();
        return;
    }
    Message m;
    m.kind = Kind::Input;
    m.input = e;
    tell(m);
    wipe(m);
}

void Holder::hear_drawer() {
    for (;;) {
        Received r = receive(drawer_.socket());
        if (r.status == Received::Status::None) return;
        if (r.status == Received::Status::Gone) return;  // its end is told by ended_fd()
        if (r.status == Received::Status::Fault) {
            say("the saver's drawing said what it cannot say; it is ended");
            drawer_.stop();
            return;
        }
        bool taken = take(r.message, std::move(r.passed));
        wipe(r.message);
        if (!taken) return;  // ended: nothing more of it is heard
    }
}

bool Holder::take(Message& m, Fd passed) {
    switch (m.kind) {
        case Kind::Open: open_lock(); break;
        case Kind::Shown: tell_shown(); break;
        case Kind::Cursor:
            if (!blind_) lock_->show_cursor(m.value != 0);
            break;
        case Kind::Warp:
            if (opened_ && !blind_) lock_->warp_cursor(m.input.pos);
            break;
        case Kind::Place: {
            // The size to draw at, before the lock is asked for.
            Message place;
            place.kind = Kind::Layout;
            lock_->describe(place);
            tell(place);
            break;
        }
        case Kind::Buffer:
        case Kind::Frame:
            // The lock's own, and only the current drawing's while it has the lock.
            if (!asked_ || !opened_ || !lock_->take(m, std::move(passed))) {
                say("the saver's drawing said what it cannot say; it is ended");
                drawer_.stop();
                return false;
            }
            break;
        case Kind::Guessed:
            ++guesses_;
            if (Millis wait = user::GuessDelay::wait_after(guesses_)) held_until_ = now() + wait;
            break;
        case Kind::Ending: ending_ = true; break;
        default: break;  // the holder's own words, said back: nothing
    }
    return true;
}

// The lock is taken when the saver first shows, as a saver alone takes it;
// a drawing started again finds it held.
void Holder::open_lock() {
    if (asked_) return;
    asked_ = true;
    typed_before_asked_ = false;
    if (!opened_) {
        std::string why;
        if (lock_->open(why)) {
            opened_ = true;
            schedule_check();
        } else {
            Message m;
            m.kind = Kind::Refused;
            why.copy(m.why, sizeof m.why - 1);
            lock_->flush();
            tell(m);
            return;
        }
    }
    tell_layout(Kind::Held);
    lock_->flush();
}

// The window and layout the drawing draws in are told until it has them: a
// message the socket had no room for (a drawing behind a storm of windows
// made again) is told again shortly, the latest, not dropped.
void Holder::tell_layout(Kind kind) {
    Message m;
    m.kind = kind;
    lock_->describe(m);
    if (kind == Kind::Layout) draw_prompt();
    if (drawer_.running() && asked_ && !tell(m)) {
        layout_retry_ = now() + kLayoutRetry;
        return;
    }
    layout_retry_.reset();
    told_place_ = m;
}

// Told a caller waiting for the lock once what the lock shows is up too.
void Holder::tell_shown() {
    if (opened_) shown_asked_ = true;
}

std::optional<int> Holder::drawer_ended() {
    Drawer::End end = drawer_.reap();
    bool announced = std::exchange(ending_, false);
    bool had_lock = std::exchange(asked_, false);
    typed_before_asked_ = false;
    lock_->forget_drawing();
    if (!opened_) {
        // Nothing held yet: the run ends as the saver ended it (a refusal,
        // a fault at its start: its line is said).
        if (end.exited) return end.status;
        say("the saver ended " + how_it_ended(end) + " before it locked the screen");
        return 2;
    }
    // Only a drawing that had the lock can have been typed the password: one
    // that ends through the module's door before it asked for it (a module
    // that found it cannot run) has ended nothing of the lock's.
    if (announced && end.exited && had_lock) {
        lock_.reset();
        return end.status;
    }
    // A crash: the screen stays covered, black again.
    lock_->clear();
    lock_->flush();
    std::string how = how_it_ended(end);
    Millis t = now();
    failures_.push_back(t);
    while (!failures_.empty() && t - failures_.front() > kFailureWindow) failures_.pop_front();
    if (static_cast<int>(failures_.size()) >= kFailuresBeforeOwnPrompt) {
        take_password_itself("the saver's drawing ended " + how + ", " + std::to_string(failures_.size()) +
                             " times in a minute");
        return std::nullopt;
    }
    std::string error;
    told_bytes_ = read_bytes_ = 0;  // a socket of its own
    ended_how_ = how;
    if (!drawer_.start(guesses_, held_until_ > t ? held_until_ - t : 0, error)) drawer_not_started(error);
    return std::nullopt;
}

void Holder::drawer_started() {
    // Unasked, the zygote speaks only by going: it is forgotten, its
    // socket out of the set.
    if (!drawer_.starting()) {
        drawer_.forget_zygote();
        return;
    }
    std::string error;
    bool started = drawer_.take_answer(error);
    if (started && !watch_drawer()) {
        error = "cannot watch the saver's drawing: " + in_words(errno);
        drawer_.kill();
        started = false;
    }
    if (started)
        say("the saver's drawing ended " + ended_how_ + "; the screen stays locked, and the saver starts again");
    else drawer_not_started(error);
}

// The first drawing has not asked for the lock in time (stopped or hung as
// it starts, by a fault or by another program): the screen is locked all
// the same, by the holder alone, and the password is its own to take.
// Only where the lock cannot be had does the run end, saying so.
std::optional<int> Holder::lock_without_drawing() {
    drawer_.kill();
    std::string why = "the saver's drawing has not asked for the lock in " +
                      std::to_string(kFirstAskPatience / 1000) + " seconds (stopped or hung); it is ended";
    std::string error;
    if (!lock_->open(error)) {
        say(why + ", and the screen is not locked: " + error);
        return 2;
    }
    opened_ = true;
    schedule_check();
    take_password_itself(why);
    return std::nullopt;
}

void Holder::drawer_not_started(const std::string& why) {
    take_password_itself("the saver's drawing ended " + ended_how_ + "; " + why);
}

// The drawing is not started again: the holder's own prompt, on the black
// screen, the pointer hidden.  The screen is locked until the password
// comes, which a caller waiting for the lock (ZEMBRAST_DETACH) is told once
// the lock is up (a lock taken alone just now, too: drawn, the keyboard its
// own).
void Holder::take_password_itself(const std::string& why) {
    say(why + "; the screen stays locked: type the password on the black screen and press Enter");
    lock_->show_cursor(false);
    blind_.emplace(options_.stored_password, guesses_, held_until_);
    draw_prompt();
    lock_->flush();
    tell_shown();
}

// SIGTERM, SIGINT, SIGQUIT: the run ends as the saver's prompt would end
// it, and the lock goes with it.
int Holder::end_by_signal() {
    if (drawer_.running()) {
        Message m = {};
        m.kind = Kind::Input;
        m.input = event_of(InputEvent::Type::Terminate);
        if (tell(m)) {
            pollfd p{drawer_.ended_fd(), POLLIN, 0};
            ::poll(&p, 1, kEndPatience);
        }
        drawer_.kill();
    }
    blind_.reset();
    lock_.reset();
    say("ended by a signal; the screen is no longer locked");
    return 0;
}

void Holder::schedule_check() {
    if (auto interval = opened_ ? lock_->check_interval() : std::nullopt) next_check_ = now() + *interval;
    else next_check_.reset();
}

}  // namespace platform::holder
