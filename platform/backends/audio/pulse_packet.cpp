#include "backends/audio/pulse_packet.h"

#include <algorithm>
#include <cstring>

namespace platform::audio::pulse {

namespace {

void put_be32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t be32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

}  // namespace

std::array<std::uint8_t, kDescriptorSize> descriptor(std::uint32_t length, std::uint32_t channel) {
    std::array<std::uint8_t, kDescriptorSize> d{};  // offset and flags 0: the samples follow what came before
    put_be32(d.data(), length);
    put_be32(d.data() + 4, channel);
    return d;
}

// --- Message -----------------------------------------------------------------

void Message::put_u32(std::uint32_t v) {
    std::uint8_t b[4];
    put_be32(b, v);
    values_.insert(values_.end(), b, b + 4);
}

Message& Message::u32(std::uint32_t v) {
    values_.push_back('L');
    put_u32(v);
    return *this;
}

Message& Message::text(std::string_view s) {
    values_.push_back('t');
    values_.insert(values_.end(), s.begin(), s.end());
    values_.push_back(0);
    return *this;
}

Message& Message::no_text() {
    values_.push_back('N');
    return *this;
}

Message& Message::bytes(std::span<const std::uint8_t> b) {
    values_.push_back('x');
    put_u32(static_cast<std::uint32_t>(b.size()));
    values_.insert(values_.end(), b.begin(), b.end());
    return *this;
}

Message& Message::sample_spec(std::uint8_t format, std::uint8_t channels, std::uint32_t rate) {
    values_.push_back('a');
    values_.push_back(format);
    values_.push_back(channels);
    put_u32(rate);
    return *this;
}

Message& Message::channel_map(std::span<const std::uint8_t> positions) {
    values_.push_back('m');
    values_.push_back(static_cast<std::uint8_t>(positions.size()));
    values_.insert(values_.end(), positions.begin(), positions.end());
    return *this;
}

Message& Message::properties(std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
    values_.push_back('P');
    for (const auto& [key, value] : texts) {
        text(key);
        // A text property's value is its bytes with the NUL.
        std::vector<std::uint8_t> v(value.begin(), value.end());
        v.push_back(0);
        u32(static_cast<std::uint32_t>(v.size()));
        bytes(v);
    }
    return no_text();
}

std::vector<std::uint8_t> Message::frame(std::uint32_t tag) const {
    std::vector<std::uint8_t> out;
    out.reserve(kDescriptorSize + 10 + values_.size());
    auto d = descriptor(static_cast<std::uint32_t>(10 + values_.size()), kCommandChannel);
    out.insert(out.end(), d.begin(), d.end());
    std::uint8_t head[10] = {'L', 0, 0, 0, 0, 'L', 0, 0, 0, 0};
    put_be32(head + 1, static_cast<std::uint32_t>(command_));
    put_be32(head + 6, tag);
    out.insert(out.end(), head, head + 10);
    out.insert(out.end(), values_.begin(), values_.end());
    return out;
}

// --- Values ------------------------------------------------------------------

bool Values::take(std::size_t n, std::span<const std::uint8_t>& out) {
    if (n > bytes_.size() - at_) return false;
    out = bytes_.subspan(at_, n);
    at_ += n;
    return true;
}

bool Values::raw_u32(std::uint32_t& v) {
    std::span<const std::uint8_t> b;
    if (!take(4, b)) return false;
    v = be32(b.data());
    return true;
}

bool Values::raw_u8(std::uint8_t& v) {
    std::span<const std::uint8_t> b;
    if (!take(1, b)) return false;
    v = b[0];
    return true;
}

bool Values::u32(std::uint32_t& v) {
    std::size_t start = at_;
    std::uint8_t type = 0;
    if (raw_u8(type) && type == 'L' && raw_u32(v)) return true;
    at_ = start;
    return false;
}

bool Values::text(std::optional<std::string>& v) {
    std::size_t start = at_;
    std::uint8_t type = 0;
    if (!raw_u8(type)) return false;
    if (type == 'N') {
        v.reset();
        return true;
    }
    if (type == 't') {
        auto rest = bytes_.subspan(at_);
        auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (nul != rest.end()) {
            v.emplace(rest.begin(), nul);
            at_ += static_cast<std::size_t>(nul - rest.begin()) + 1;
            return true;
        }
    }
    at_ = start;
    return false;
}

bool Values::skip_text() {
    std::optional<std::string> ignored;
    return text(ignored);
}

bool Values::skip_properties() {
    // Keys until no text; each with its length and its bytes, which must
    // agree.
    for (;;) {
        std::optional<std::string> key;
        if (!text(key)) return false;
        if (!key) return true;
        std::uint32_t length = 0, stated = 0;
        std::uint8_t type = 0;
        std::span<const std::uint8_t> value;
        if (!u32(length) || !raw_u8(type) || type != 'x' || !raw_u32(stated) || stated != length ||
            !take(stated, value))
            return false;
    }
}

bool Values::skip() {
    std::size_t start = at_;
    std::uint8_t type = 0;
    if (!raw_u8(type)) return false;
    std::span<const std::uint8_t> b;
    std::uint8_t n = 0;
    std::uint32_t length = 0;
    bool ok = false;
    switch (type) {
        case 'L': case 'V': ok = take(4, b); break;
        case 'B': ok = take(1, b); break;
        case 'R': case 'r': case 'U': case 'T': ok = take(8, b); break;
        case '1': case '0': case 'N': ok = true; break;
        case 't': at_ = start; ok = skip_text(); break;
        case 'x': ok = raw_u32(length) && take(length, b); break;
        case 'a': ok = take(6, b); break;
        case 'm': ok = raw_u8(n) && take(n, b); break;
        case 'v': ok = raw_u8(n) && take(std::size_t{n} * 4, b); break;
        case 'P': ok = skip_properties(); break;
        case 'f': ok = raw_u8(n) && n == 'B' && take(1, b) && raw_u8(n) && n == 'P' && skip_properties(); break;
        default: break;
    }
    if (!ok) at_ = start;
    return ok;
}

// --- Frames ------------------------------------------------------------------

void FrameReader::feed(std::span<const std::uint8_t> bytes) {
    if (!broken_) in_.insert(in_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> FrameReader::next() {
    if (broken_ || in_.size() < kDescriptorSize) return std::nullopt;
    std::uint32_t length = be32(in_.data());
    if (length > kMaxIncomingFrame) {
        broken_ = true;
        in_.clear();
        return std::nullopt;
    }
    if (in_.size() - kDescriptorSize < length) return std::nullopt;
    Frame f;
    f.channel = be32(in_.data() + 4);
    f.body.assign(in_.begin() + kDescriptorSize, in_.begin() + static_cast<std::ptrdiff_t>(kDescriptorSize + length));
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(kDescriptorSize + length));
    return f;
}

Parsed parse_reply(const Frame& frame, Reply& out) {
    if (frame.channel != kCommandChannel) return Parsed::other;  // samples: the output records none
    Values v(frame.body);
    std::uint32_t command = 0, tag = 0;
    if (!v.u32(command) || !v.u32(tag)) return Parsed::malformed;
    if (command != static_cast<std::uint32_t>(Command::reply) && command != static_cast<std::uint32_t>(Command::error))
        return Parsed::other;
    out = Reply{};
    out.tag = tag;
    out.error = command == static_cast<std::uint32_t>(Command::error);
    if (out.error && !v.u32(out.error_code)) return Parsed::malformed;
    out.values.assign(frame.body.begin() + (out.error ? 15 : 10), frame.body.end());
    return Parsed::reply;
}

std::string error_text(std::uint32_t code) {
    static const char* const names[] = {
        "no error",         "access denied",         "unknown command",          "invalid argument",
        "entity exists",    "no such entity",        "connection refused",       "protocol error",
        "timeout",          "no authentication key", "internal error",           "connection terminated",
        "entity killed",    "invalid server",        "module initialisation failed", "bad state",
        "no data",          "incompatible protocol version", "too large",        "not supported",
    };
    std::string text = "error " + std::to_string(code);
    if (code < std::size(names)) text += std::string(" (") + names[code] + ")";
    return text;
}

}  // namespace platform::audio::pulse
