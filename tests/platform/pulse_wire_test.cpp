// The sound server's protocol as the sound output speaks it: what comes
// from the server is believed only whole and of the type it says, and a
// server that refuses, hangs up, says nothing or sends what is no reply is
// given up within the bound, said once in the trace, the way down taken.
#include "backends/audio/audio.h"
#include "backends/audio/pulse_packet.h"
#include "backends/audio/pulse_wire_sound.h"
#include "mmsystem/wave.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

using namespace testsupport;
namespace pulse = platform::audio::pulse;

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> be32(std::uint32_t v) { return bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }

std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& body, std::uint32_t channel = pulse::kCommandChannel) {
    return be32(static_cast<std::uint32_t>(body.size())) + be32(channel) + be32(0) + be32(0) + be32(0) + body;
}

std::vector<std::uint8_t> u32(std::uint32_t v) { return bytes({'L'}) + be32(v); }

const std::uint32_t kReply = 2, kError = 0;

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> v, std::size_t n) {
    v.resize(v.size() - n);
    return v;
}

TEST(PulseWire, WhatTheServerSendsIsBelievedOnlyWholeAndOfItsType) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> in;
        std::optional<pulse::Parsed> parsed;  // nothing: no frame comes of it
        bool broken = false;                  // the bytes are no frames from here on
    } rows[] = {
        {"a reply", frame(u32(kReply) + u32(7) + u32(35)), pulse::Parsed::reply},
        {"an error with its code", frame(u32(kError) + u32(7) + u32(1)), pulse::Parsed::reply},
        {"an error without its code", frame(u32(kError) + u32(7)), pulse::Parsed::malformed},
        {"no tag", frame(u32(kReply)), pulse::Parsed::malformed},
        {"a tag of another type", frame(u32(kReply) + bytes({'B', 7})), pulse::Parsed::malformed},
        {"a number cut short", frame(u32(kReply) + bytes({'L', 0, 0})), pulse::Parsed::malformed},
        {"the server's own news", frame(u32(61) + u32(0xFFFFFFFF)), pulse::Parsed::other},
        {"samples, on a stream's channel", frame(bytes({1, 2, 3}), 5), pulse::Parsed::other},
        {"a frame not all come", cut(frame(u32(kReply) + u32(7)), 3), std::nullopt},
        {"a descriptor not all come", bytes({0, 0, 0, 10, 0xFF}), std::nullopt},
        {"a frame longer than any reply", be32(pulse::kMaxIncomingFrame + 1) + be32(0xFFFFFFFF) + be32(0) + be32(0) +
                                              be32(0),
         std::nullopt, true},
        {"a length of nearly 4 GB", be32(0xFFFFFFF0) + be32(0xFFFFFFFF) + be32(0) + be32(0) + be32(0) + u32(2),
         std::nullopt, true},
    };
    for (const Row& row : rows) {
        // Whole, and a byte at a time: the same.
        for (bool piecemeal : {false, true}) {
            pulse::FrameReader reader;
            std::optional<pulse::Frame> f;
            if (piecemeal) {
                for (std::uint8_t b : row.in) {
                    reader.feed({&b, 1});
                    if (!f) f = reader.next();
                }
            } else {
                reader.feed(row.in);
                f = reader.next();
            }
            SCOPED_TRACE(std::string(row.what) + (piecemeal ? ", a byte at a time" : ""));
            EXPECT_EQ(reader.broken(), row.broken);
            ASSERT_EQ(f.has_value(), row.parsed.has_value());
            if (!f) continue;
            pulse::Reply r;
            EXPECT_EQ(pulse::parse_reply(*f, r), *row.parsed);
        }
    }
}

TEST(PulseWire, EachValueIsSkippedOnlyWhenItLiesWhole) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> in;
        bool whole;
    } rows[] = {
        {"a text", bytes({'t', 'a', 'b', 0}), true},
        {"a text without its end", bytes({'t', 'a', 'b'}), false},
        {"no text", bytes({'N'}), true},
        {"bytes", bytes({'x'}) + be32(2) + bytes({1, 2}), true},
        {"bytes fewer than said", bytes({'x'}) + be32(3) + bytes({1, 2}), false},
        {"bytes of nearly 4 GB said", bytes({'x'}) + be32(0xFFFFFFFF) + bytes({1}), false},
        {"a sample format", bytes({'a', 3, 2}) + be32(44100), true},
        {"a channel map", bytes({'m', 2, 1, 2}), true},
        {"a channel map cut short", bytes({'m', 3, 1, 2}), false},
        {"volumes", bytes({'v', 1}) + be32(0x10000), true},
        {"volumes cut short", bytes({'v', 2}) + be32(0x10000), false},
        {"properties", bytes({'P', 't', 'k', 0}) + u32(2) + bytes({'x'}) + be32(2) + bytes({'v', 0, 'N'}), true},
        {"properties whose lengths disagree", bytes({'P', 't', 'k', 0}) + u32(3) + bytes({'x'}) + be32(2) +
                                                  bytes({'v', 0, 'N'}),
         false},
        {"properties without their end", bytes({'P', 't', 'k', 0}) + u32(2) + bytes({'x'}) + be32(2) + bytes({'v', 0}),
         false},
        {"a format", bytes({'f', 'B', 1, 'P', 'N'}), true},
        {"a 64-bit number", bytes({'R', 0, 0, 0, 0, 0, 0, 0, 1}), true},
        {"a 64-bit number cut short", bytes({'U', 0, 0, 0}), false},
        {"true", bytes({'1'}), true},
        {"a type the protocol has not", bytes({'?'}), false},
        {"nothing", bytes({}), false},
    };
    for (const Row& row : rows) {
        pulse::Values v(row.in);
        EXPECT_EQ(v.skip(), row.whole) << row.what;
        EXPECT_EQ(v.at_end(), row.whole || row.in.empty()) << row.what << ": what was read stays where it was";
    }
}

// A server of the test's own on a unix socket, that answers the way it is
// told: refuses the first command, hangs up on it, never answers, or
// answers with bytes that are no reply.
class FakeServer {
public:
    enum class Manner { refuses, hangs_up, says_nothing, sends_no_reply, floods };

    explicit FakeServer(Manner manner) : manner_(manner), path_((dir_ / "native").string()) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path_.c_str(), path_.size());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0)
            ADD_FAILURE() << "no socket to listen on: " << std::strerror(errno);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        done_ = true;
        thread_.join();
        for (int fd : clients_) ::close(fd);
        ::close(listener_);
    }
    const std::string& path() const { return path_; }

private:
    void serve() {
        while (!done_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            clients_.push_back(fd);
            answer(fd);
        }
    }
    void answer(int fd) {
        // The first command's descriptor and its number and tag.
        std::uint8_t head[pulse::kDescriptorSize + 10];
        std::size_t got = 0;
        while (got < sizeof head) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(fd, head + got, sizeof head - got, 0);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
        std::uint32_t tag = static_cast<std::uint32_t>(head[26]) << 24 | head[27] << 16 | head[28] << 8 | head[29];
        std::vector<std::uint8_t> out;
        switch (manner_) {
            case Manner::refuses: out = pulse::Message(pulse::Command::error).u32(1).frame(tag); break;
            case Manner::hangs_up: ::shutdown(fd, SHUT_RDWR); return;
            case Manner::says_nothing: return;
            case Manner::sends_no_reply:
                out = frame(u32(kReply) + bytes({'t', 'n', 'o'}));  // a tag that is a text cut short
                break;
            case Manner::floods: flood(fd, tag + 1); return;
        }
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }

    // Replies to a question never asked, as fast as the socket takes them,
    // until the test is over.
    void flood(int fd, std::uint32_t unasked) {
        std::vector<std::uint8_t> out;
        while (out.size() < 256 * 1024) {
            std::vector<std::uint8_t> f = frame(u32(kReply) + u32(unasked));
            out.insert(out.end(), f.begin(), f.end());
        }
        for (std::size_t at = 0; !done_;) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) return;
            if (n > 0) at = (at + static_cast<std::size_t>(n)) % out.size();
        }
    }

    Manner manner_;
    TempDir dir_;
    std::string path_;
    int listener_ = -1;
    std::vector<int> clients_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::string bounce_image() { return read_file(std::filesystem::path(SOURCE_DIR) / "saver/resources/bounce.wav"); }

TEST(PulseWire, AServerThatDoesNotServeIsGivenUpWithinTheBoundAndSaysWhy) {
    std::string image = bounce_image();
    std::optional<platform::mmsystem::Wave> wave =
        platform::mmsystem::parse_wave({reinterpret_cast<const BYTE*>(image.data()), image.size()});
    ASSERT_TRUE(wave);
    struct Row {
        FakeServer::Manner manner;
        const char* why;
    } rows[] = {
        {FakeServer::Manner::refuses, "refused us: error 1 (access denied)"},
        {FakeServer::Manner::hangs_up, "the server closed the connection"},
        {FakeServer::Manner::says_nothing, "no reply in 1000 ms"},
        {FakeServer::Manner::sends_no_reply, "the server sent a command that is no command"},
        {FakeServer::Manner::floods, "no reply in 1000 ms"},
    };
    for (const Row& row : rows) {
        FakeServer server(row.manner);
        ScopedEnv env;
        env.set("PULSE_SERVER", "unix:" + server.path());
        platform::audio::PulseWireSound sound;
        auto asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(sound.play(*wave)) << row.why;
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_LT(took.count(), 3000) << row.why << ": the platform's thread waited on";
        EXPECT_FALSE(sound.available()) << row.why;
        EXPECT_EQ(sound.why_not(), row.why);
        EXPECT_EQ(sound.server(), "unix:" + server.path());
        // Not asked again.
        EXPECT_FALSE(sound.play(*wave));
        EXPECT_TRUE(sound.rest_when_done());
    }
}

TEST(PulseWire, TheSocketIsPulseServersWhenItNamesOneElseTheRuntimeDirectorys) {
    struct Row {
        const char* server;
        const char* runtime_path;
        const char* runtime_dir;
        const char* socket;  // or the reason there is none
        bool found;
    } rows[] = {
        {"unix:/run/a/native", nullptr, "/run/user/1", "/run/a/native", true},
        {"/run/b/native", nullptr, nullptr, "/run/b/native", true},
        {"tcp:host:4713", nullptr, "/run/user/1", "PULSE_SERVER names no unix socket (\"tcp:host:4713\")", false},
        {"unix:/a unix:/b", nullptr, nullptr, "PULSE_SERVER names no unix socket (\"unix:/a unix:/b\")", false},
        {"unix:", nullptr, nullptr, "PULSE_SERVER names no unix socket (\"unix:\")", false},
        {nullptr, "/tmp/p", "/run/user/1", "/tmp/p/native", true},
        {nullptr, nullptr, "/run/user/1", "/run/user/1/pulse/native", true},
        {nullptr, nullptr, nullptr, "no XDG_RUNTIME_DIR to find the server's socket in", false},
    };
    for (const Row& row : rows) {
        ScopedEnv env;
        auto put = [&](const char* name, const char* value) { value ? env.set(name, value) : env.unset(name); };
        put("PULSE_SERVER", row.server);
        put("PULSE_RUNTIME_PATH", row.runtime_path);
        put("XDG_RUNTIME_DIR", row.runtime_dir);
        std::string why;
        std::optional<std::string> socket = platform::audio::pulse_server_socket(why);
        EXPECT_EQ(socket.has_value(), row.found) << row.socket;
        EXPECT_EQ(socket ? *socket : why, row.socket);
    }
}

// Where no server is reached, each way down is said once in the trace,
// however many sounds are asked for.
TEST(PulseWire, EachWayDownIsSaidOnceInTheTrace) {
    TempDir dir;
    ScopedEnv env;
    env.set("PULSE_SERVER", "unix:" + (dir / "nothing-listens-here").string());
    env.unset("SDL_AUDIODRIVER");
    std::string error;
    ASSERT_TRUE(platform::trace::open((dir / "trace.txt").string(), error)) << error;
    std::string image = bounce_image();
    {
        platform::audio::SoundOutput sound;
        std::span<const BYTE> bounce(reinterpret_cast<const BYTE*>(image.data()), image.size());
        for (int i = 0; i < 3; ++i) {
            sound.play(bounce);
            sound.stop();
        }
    }
    platform::trace::close();
    std::istringstream in(read_file(dir / "trace.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    std::string server = "unix:" + (dir / "nothing-listens-here").string();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "> sound server " + server + ": no socket there; libpulse looks for one",
                         "> sound libpulse found no server; SDL's audio plays"}));
}

}  // namespace
