#include "backends/audio/pulse_connection.h"

#include "base/say.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::audio::pulse {

namespace {

long long monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the socket to be ready for events until the deadline; false
// when the time is up.
bool wait_for(int fd, short events, long long deadline) {
    for (;;) {
        long long left = deadline - monotonic_ms();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

}  // namespace

bool PulseConnection::fail(std::string why) {
    why_ = std::move(why);
    close();
    return false;
}

bool PulseConnection::open(const std::string& path) {
    close();
    why_.clear();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return fail("no socket's path fits");
    std::memcpy(addr.sun_path, path.data(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return fail("no socket: " + in_words(errno));
    // A local socket connects at once or not at all (a listener whose queue
    // is full says EAGAIN: that server is no server now).
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        if (e == ENOENT) return fail("no socket there");
        if (e == ECONNREFUSED) return fail("no server listens on its socket");
        return fail("cannot connect: " + in_words(e));
    }
    credentials_sent_ = false;
    return true;
}

void PulseConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    in_ = FrameReader{};
    awaited_.clear();
    replies_.clear();
}

std::uint32_t PulseConnection::queue(const Message& m) {
    std::uint32_t tag = next_tag_++;
    std::vector<std::uint8_t> frame = m.frame(tag);
    out_.insert(out_.end(), frame.begin(), frame.end());
    awaited_.push_back(tag);
    return tag;
}

void PulseConnection::queue_samples(std::uint32_t channel, std::span<const std::uint8_t> samples) {
    // In pieces a server takes whole as one block of its memory.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < samples.size(); at += kPiece) {
        std::span<const std::uint8_t> piece = samples.subspan(at, std::min(kPiece, samples.size() - at));
        auto d = descriptor(static_cast<std::uint32_t>(piece.size()), channel);
        out_.insert(out_.end(), d.begin(), d.end());
        out_.insert(out_.end(), piece.begin(), piece.end());
    }
}

bool PulseConnection::send(int ms) {
    if (fd_ < 0) return false;
    long long deadline = monotonic_ms() + ms;
    std::size_t sent = 0;
    while (sent < out_.size()) {
        iovec iov{out_.data() + sent, out_.size() - sent};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
        if (!credentials_sent_) {
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_CREDENTIALS;
            c->cmsg_len = CMSG_LEN(sizeof(ucred));
            ucred who{::getpid(), ::getuid(), ::getgid()};
            std::memcpy(CMSG_DATA(c), &who, sizeof who);
        }
        ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            credentials_sent_ = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(fd_, POLLOUT, deadline)) return fail("the server took no more in " + std::to_string(ms) + " ms");
        } else {
            return fail("the server is gone: " + in_words(n < 0 ? errno : EPIPE));
        }
    }
    // What was sent (a cookie among it) is not kept.
    std::fill(out_.begin(), out_.end(), std::uint8_t{0});
    out_.clear();
    return true;
}

bool PulseConnection::read_some(bool& more) {
    more = false;
    std::uint8_t buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return fail("the server closed the connection");
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        return fail("the server is gone: " + in_words(errno));
    }
    more = static_cast<std::size_t>(n) == sizeof buffer;
    in_.feed({buffer, static_cast<std::size_t>(n)});
    while (std::optional<Frame> f = in_.next()) {
        Reply r;
        Parsed p = parse_reply(*f, r);
        if (p == Parsed::malformed) return fail("the server sent a command that is no command");
        // Only a reply that is awaited, and once: no server fills our memory.
        if (p == Parsed::reply && std::find(awaited_.begin(), awaited_.end(), r.tag) != awaited_.end() &&
            std::none_of(replies_.begin(), replies_.end(), [&](const Reply& k) { return k.tag == r.tag; }))
            replies_.push_back(std::move(r));
    }
    if (in_.broken()) return fail("the server sent a frame longer than any reply");
    return true;
}

bool PulseConnection::take() {
    if (fd_ < 0) return false;
    // A bounded take: a server that keeps the socket full holds the
    // platform's thread no longer than this; what is left waits for the next.
    constexpr int kMostReads = 16;
    bool more = true;
    for (int reads = 0; more && reads < kMostReads; ++reads)
        if (!read_some(more)) return false;
    return true;
}

std::optional<Reply> PulseConnection::claim(std::uint32_t tag) {
    auto it = std::find_if(replies_.begin(), replies_.end(), [&](const Reply& r) { return r.tag == tag; });
    if (it == replies_.end()) return std::nullopt;
    Reply r = std::move(*it);
    replies_.erase(it);
    std::erase(awaited_, tag);
    return r;
}

std::optional<Reply> PulseConnection::await(std::uint32_t tag, int ms) {
    long long deadline = monotonic_ms() + ms;
    for (;;) {
        if (!take()) return std::nullopt;
        if (std::optional<Reply> r = claim(tag)) return r;
        if (!wait_for(fd_, POLLIN, deadline)) {
            fail("no reply in " + std::to_string(ms) + " ms");
            return std::nullopt;
        }
    }
}

}  // namespace platform::audio::pulse
