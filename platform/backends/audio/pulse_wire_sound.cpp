#include "backends/audio/pulse_wire_sound.h"

#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::audio {

namespace {

using pulse::Command;
using pulse::Message;

// The protocol's version this speaks: the first whose play of a sample
// answers with the sound's stream, and whose commands carry properties.
constexpr std::uint32_t kVersion = 13;
// How long a reply of a local server may take before it is taken to have
// none: bounds the platform's thread's wait on a server that hangs.
constexpr int kReplyMs = 1000;
constexpr std::uint32_t kVolumeNormal = 0x10000;
constexpr std::size_t kCookieSize = 256;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The cookie's bytes, or zeros where there is none to read whole.
std::array<std::uint8_t, kCookieSize> cookie() {
    std::array<std::uint8_t, kCookieSize> bytes{};
    std::vector<std::string> places;
    if (const char* c = env("PULSE_COOKIE")) places.emplace_back(c);
    if (const char* c = env("XDG_CONFIG_HOME"); c && *c == '/') places.push_back(std::string(c) + "/pulse/cookie");
    if (const char* h = env("HOME")) {
        places.push_back(std::string(h) + "/.config/pulse/cookie");
        places.push_back(std::string(h) + "/.pulse-cookie");
    }
    for (const std::string& place : places) {
        int fd = ::open(place.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (got == bytes.size()) return bytes;
        bytes.fill(0);
    }
    return bytes;
}

}  // namespace

std::string sample_name(const mmsystem::Wave& wave) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(wave.channels);
    mix(wave.samples_per_second);
    mix(wave.bits_per_sample);
    // Eight bytes a step (the name is asked at every sound, the samples are
    // tens of kilobytes), the bits of each product's top folded down so that
    // every byte moves the whole name.
    std::span<const BYTE> s = wave.samples;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        mix(v);
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i) mix(s[i]);
    mix(s.size());
    char name[40];
    std::snprintf(name, sizeof name, "zembrast-%016llx", static_cast<unsigned long long>(h));
    return name;
}

std::optional<std::string> pulse_server_socket(std::string& why_not) {
    if (const char* server = env("PULSE_SERVER")) {
        std::string s = server;
        // One server, on a unix socket; a list, or one over the network, is
        // libpulse's to find.
        if (s.find_first_of(" \t") == std::string::npos) {
            if (s.rfind("unix:", 0) == 0 && s.size() > 6 && s[5] == '/') return s.substr(5);
            if (s[0] == '/') return s;
        }
        why_not = "PULSE_SERVER names no unix socket (" + trace::quote(server) + ")";
        return std::nullopt;
    }
    if (const char* runtime = env("PULSE_RUNTIME_PATH")) return std::string(runtime) + "/native";
    if (const char* runtime = env("XDG_RUNTIME_DIR")) return std::string(runtime) + "/pulse/native";
    why_not = "no XDG_RUNTIME_DIR to find the server's socket in";
    return std::nullopt;
}

bool PulseWireSound::give_up(std::string why) {
    connection_.close();
    unavailable_ = true;
    why_not_ = std::move(why);
    uploaded_.clear();
    starting_.reset();
    playing_ = pulse::kNoIndex;
    awaited_.clear();
    return false;
}

bool PulseWireSound::connect() {
    std::string why;
    std::optional<std::string> path = pulse_server_socket(why);
    if (!path) return give_up(why);
    server_ = "unix:" + *path;
    if (!connection_.open(*path)) return give_up(connection_.why());
    // The version, the cookie and the name go together: the server answers
    // each in turn.
    std::array<std::uint8_t, kCookieSize> key = cookie();
    std::uint32_t auth = connection_.queue(Message(Command::auth).u32(kVersion).bytes(key));
    key.fill(0);
    std::uint32_t name = connection_.queue(
        Message(Command::set_client_name).properties({{"application.name", "Zembrast"}, {"media.role", "event"}}));
    if (!connection_.send(kReplyMs)) return give_up(connection_.why());
    std::optional<pulse::Reply> r = connection_.await(auth, kReplyMs);
    if (!r) return give_up(connection_.why());
    if (r->error) return give_up("refused us: " + pulse::error_text(r->error_code));
    std::uint32_t version = 0;
    if (!pulse::Values(r->values).u32(version)) return give_up("answered the version with no version");
    // The high bits are the server's offers (shared memory), which this
    // does not take.
    version &= 0xFFFF;
    if (version < kVersion) return give_up("speaks the protocol's version " + std::to_string(version) + ", older than 13");
    r = connection_.await(name, kReplyMs);
    if (!r) return give_up(connection_.why());
    if (r->error) return give_up("refused our name: " + pulse::error_text(r->error_code));
    return true;
}

bool PulseWireSound::connected() {
    if (connection_.is_open()) {
        // A server gone is seen here, once a bounce; its replies to what
        // was asked before are read on the way.
        rest_when_done();
        if (connection_.take()) return true;
        // Gone: the sample went with its cache.  Once connected again, on.
        trace::write_line("> sound server " + server_ + ": " + connection_.why() + "; connecting again");
        give_up(connection_.why());
        unavailable_ = false;
    }
    if (unavailable_) return false;
    return connect();
}

bool PulseWireSound::upload(const mmsystem::Wave& wave, const std::string& name) {
    std::size_t frame = static_cast<std::size_t>(wave.channels) * wave.bits_per_sample / 8;
    std::size_t bytes = frame ? wave.samples.size() / frame * frame : 0;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return false;
    static constexpr std::uint8_t mono[] = {pulse::kPositionMono};
    static constexpr std::uint8_t stereo[] = {pulse::kPositionLeft, pulse::kPositionRight};
    Message create(Command::create_upload_stream);
    create.text(name)
        .sample_spec(wave.bits_per_sample == 8 ? pulse::kFormatU8 : pulse::kFormatS16LE,
                     static_cast<std::uint8_t>(wave.channels), wave.samples_per_second)
        .channel_map(wave.channels == 1 ? std::span<const std::uint8_t>(mono) : std::span<const std::uint8_t>(stereo))
        .u32(static_cast<std::uint32_t>(bytes))
        .properties({{"media.name", name}});
    std::uint32_t tag = connection_.queue(create);
    if (!connection_.send(kReplyMs)) return false;
    std::optional<pulse::Reply> r = connection_.await(tag, kReplyMs);
    if (!r) return false;
    if (r->error) {
        trace::write_line("> sound server " + server_ + " refused the sample: " + pulse::error_text(r->error_code));
        return false;
    }
    std::uint32_t channel = 0, wanted = 0;
    pulse::Values v(r->values);
    if (!v.u32(channel) || !v.u32(wanted) || wanted != bytes) {
        give_up("answered the upload with " + std::to_string(wanted) + " bytes wanted of " + std::to_string(bytes));
        return false;
    }
    // The server takes the samples whole, copied out of the caller's memory
    // here: after it nothing reads them.
    connection_.queue_samples(channel, std::span<const std::uint8_t>(wave.samples.data(), bytes));
    tag = connection_.queue(Message(Command::finish_upload_stream).u32(channel));
    if (!connection_.send(kReplyMs)) return false;
    r = connection_.await(tag, kReplyMs);
    if (!r) return false;
    if (r->error) {
        trace::write_line("> sound server " + server_ + " did not keep the sample: " + pulse::error_text(r->error_code));
        return false;
    }
    return true;
}

bool PulseWireSound::play(const mmsystem::Wave& wave) {
    if (!connected()) return false;
    std::string name = sample_name(wave);
    if (uploaded_ != name) {
        if (!upload(wave, name)) {
            // A sample refused is no reason to give the server up; a
            // connection that failed on the way is.
            if (!connection_.is_open() && !unavailable_) give_up(connection_.why());
            return false;
        }
        uploaded_ = name;
    }
    stop();
    std::uint32_t tag = connection_.queue(Message(Command::play_sample)
                                              .u32(pulse::kNoIndex)  // the default sink
                                              .no_text()
                                              .u32(kVolumeNormal)
                                              .text(name)
                                              .properties({{"media.role", "event"}}));
    if (!connection_.send(kReplyMs)) return false;
    starting_ = tag;
    return true;
}

void PulseWireSound::played(const pulse::Reply& reply) {
    if (reply.error) {
        // The sample is gone from the cache (removed by hand, say): it is
        // uploaded again for the next sound.
        trace::write_line("> sound server " + server_ + " did not play the sample: " + pulse::error_text(reply.error_code));
        uploaded_.clear();
        return;
    }
    std::uint32_t index = pulse::kNoIndex;
    if (pulse::Values(reply.values).u32(index)) playing_ = index;
}

void PulseWireSound::stop() {
    if (!connection_.is_open()) return;
    if (starting_) {
        std::optional<pulse::Reply> r = connection_.await(*starting_, kReplyMs);
        starting_.reset();
        if (r) played(*r);
    }
    if (playing_ == pulse::kNoIndex || !connection_.is_open()) return;
    // A sound played out already is no error worth a word: the reply is
    // read only to be let go.
    awaited_.push_back(connection_.queue(Message(Command::kill_sink_input).u32(playing_)));
    playing_ = pulse::kNoIndex;
    connection_.send(kReplyMs);
}

bool PulseWireSound::rest_when_done() {
    if (!starting_ && awaited_.empty()) return true;
    if (!connection_.take()) {
        // Gone meanwhile: the next sound connects again.
        starting_.reset();
        awaited_.clear();
        return true;
    }
    if (starting_) {
        if (std::optional<pulse::Reply> r = connection_.claim(*starting_)) {
            starting_.reset();
            played(*r);
        }
    }
    std::erase_if(awaited_, [&](std::uint32_t tag) { return connection_.claim(tag).has_value(); });
    return !starting_ && awaited_.empty();
}

}  // namespace platform::audio
