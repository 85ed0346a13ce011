// PulseAudio's native protocol on the wire, as much of it as the sound
// output speaks (PipeWire's pulse server speaks it too).
//
// The socket carries frames: a descriptor of five big-endian 32-bit words
// (the length of the bytes after it, the channel -- all ones for a command,
// a stream's number for its samples --, a 64-bit offset in two words, and
// flags), then that many bytes.  A command's bytes are values one after
// another, each led by a byte that says what it is:
//
//     'L' u32   'B' u8   'R' u64   'r' s64   'U' usec (u64)   'V' volume (u32)
//     't' text, ending in NUL            'N' no text
//     'x' u32 length, then that many bytes
//     '1' true   '0' false   'T' time (two u32)
//     'a' sample format: format u8, channels u8, rate u32
//     'm' channel map: count u8, one position u8 each
//     'v' volumes: count u8, one u32 each
//     'P' properties: key 't', length 'L', value 'x', ...; 'N' ends them
//     'f' format: encoding 'B', then its properties 'P'
//
// (all numbers big-endian).  Every command starts with its number and a tag
// ('L' both); the server's reply (or error, with its code) carries the tag
// of the command it answers.  What comes from the server is outside input:
// every length and every type is checked before it is believed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::audio::pulse {

enum class Command : std::uint32_t {
    error = 0,
    reply = 2,
    auth = 8,
    set_client_name = 9,
    create_upload_stream = 15,
    finish_upload_stream = 17,
    play_sample = 18,
    kill_sink_input = 49,
};

constexpr std::uint32_t kCommandChannel = 0xFFFFFFFF;
constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;  // no sink, no stream
constexpr std::size_t kDescriptorSize = 20;
// The most the output takes in one frame from the server: its replies are a
// few words; anything longer is no server of ours.
constexpr std::size_t kMaxIncomingFrame = 64 * 1024;

// The samples' formats and the channels' positions the output sends.
constexpr std::uint8_t kFormatU8 = 0;
constexpr std::uint8_t kFormatS16LE = 3;
constexpr std::uint8_t kPositionMono = 0;
constexpr std::uint8_t kPositionLeft = 1;
constexpr std::uint8_t kPositionRight = 2;

std::array<std::uint8_t, kDescriptorSize> descriptor(std::uint32_t length, std::uint32_t channel);

// A command as it is written: its values after the number and the tag.
class Message {
public:
    explicit Message(Command command) : command_(command) {}

    Message& u32(std::uint32_t v);
    Message& text(std::string_view s);  // has no NUL of its own
    Message& no_text();
    Message& bytes(std::span<const std::uint8_t> b);
    Message& sample_spec(std::uint8_t format, std::uint8_t channels, std::uint32_t rate);
    Message& channel_map(std::span<const std::uint8_t> positions);
    Message& properties(std::initializer_list<std::pair<std::string_view, std::string_view>> texts);

    // The whole frame, the descriptor first.
    std::vector<std::uint8_t> frame(std::uint32_t tag) const;

private:
    void put_u32(std::uint32_t v);
    Command command_;
    std::vector<std::uint8_t> values_;
};

// A command's values as they are read: each call reads the next one when it
// is of that type and lies whole within the bytes, else false (and what is
// read stays where it was).
class Values {
public:
    explicit Values(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u32(std::uint32_t& v);
    bool text(std::optional<std::string>& v);  // a text, or no text
    // Steps over one value of any type; false for a type the protocol has
    // not, or one cut short.
    bool skip();
    bool at_end() const { return at_ == bytes_.size(); }

private:
    bool take(std::size_t n, std::span<const std::uint8_t>& out);
    bool raw_u32(std::uint32_t& v);
    bool raw_u8(std::uint8_t& v);
    bool skip_text();
    bool skip_properties();
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct Frame {
    std::uint32_t channel = 0;
    std::vector<std::uint8_t> body;
};

// The frames of the server's bytes as they come, in pieces of any size.
class FrameReader {
public:
    void feed(std::span<const std::uint8_t> bytes);
    // The next whole frame; nothing while it has not all come, and nothing
    // from then on once the bytes are no frames (broken() says so).
    std::optional<Frame> next();
    bool broken() const { return broken_; }

private:
    std::vector<std::uint8_t> in_;
    bool broken_ = false;
};

// The server's answer to a command: its tag, and the values of the reply or
// the error's code.
struct Reply {
    std::uint32_t tag = 0;
    bool error = false;
    std::uint32_t error_code = 0;
    std::vector<std::uint8_t> values;
};

enum class Parsed { reply, other, malformed };
// A command frame from the server as a reply: "other" for a command that is
// none (the server's own news, which the output does not ask for).
Parsed parse_reply(const Frame& frame, Reply& out);

// The error's code in words.
std::string error_text(std::uint32_t code);

}  // namespace platform::audio::pulse
