// What a sound server sends, fuzzed: the frames read in pieces of any size,
// each reply's values stepped over one by one, and the same bytes as the
// server's answer on a real connection, read to its end.  Any bytes are
// taken or refused without a fault, and never read past.
#include "backends/audio/pulse_connection.h"
#include "backends/audio/pulse_packet.h"
#include "harness.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pulse = platform::audio::pulse;

namespace {

void walk(std::span<const std::uint8_t> values) {
    pulse::Values v(values);
    std::uint32_t n = 0;
    std::optional<std::string> text;
    v.u32(n);
    v.text(text);
    while (!v.at_end() && v.skip()) {
    }
}

// A socket to listen on, made once a process.
int listener(std::string& path) {
    static std::string where = (fuzz::windows_dir() / "native").string();
    static int fd = [] {
        int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, where.c_str(), where.size());
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) std::abort();
        return s;
    }();
    path = where;
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = data[0] % 64 + 1;
    std::span<const std::uint8_t> bytes(data + 1, size - 1);

    pulse::FrameReader reader;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
        while (std::optional<pulse::Frame> f = reader.next()) {
            pulse::Reply r;
            if (pulse::parse_reply(*f, r) == pulse::Parsed::reply) walk(r.values);
            walk(f->body);
        }
    }

    // The bytes as a server's answer to the first commands a client sends.
    std::string path;
    int server = listener(path);
    pulse::PulseConnection connection;
    if (!connection.open(path)) std::abort();
    int peer = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) std::abort();
    std::uint32_t first = connection.queue(pulse::Message(pulse::Command::auth).u32(13));
    std::uint32_t second = connection.queue(pulse::Message(pulse::Command::play_sample).u32(0));
    connection.send(100);
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(peer);  // then the connection reads to the end
    if (std::optional<pulse::Reply> r = connection.await(second, 1000)) walk(r->values);
    if (std::optional<pulse::Reply> r = connection.claim(first)) walk(r->values);
    connection.take();
    return 0;
}
