// A connection to a PulseAudio server's unix socket (or PipeWire's pulse
// server's), run on the caller's thread: commands are queued and sent
// together, and the server's replies are read only when asked for -- waited
// for up to a given time, or taken as they have come, without waiting.
// Nothing else reads the socket, so at rest nothing wakes.  Whatever fails
// (a write the server does not take in time, a reply that does not come, a
// server gone, bytes that are no frames) closes the connection, with the
// reason in words.
#pragma once

#include "backends/audio/pulse_packet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::audio::pulse {

class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection() { close(); }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the socket at path; false with the reason.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // Why the connection closed (or did not open).
    const std::string& why() const { return why_; }

    // Queues a command; its tag, whose reply is then awaited.
    std::uint32_t queue(const Message& m);
    // Queues samples for a stream's channel.
    void queue_samples(std::uint32_t channel, std::span<const std::uint8_t> samples);
    // Sends what is queued, waiting at most ms for the server to take it;
    // the first send carries the process's credentials, which a server may
    // take in place of its cookie.
    bool send(int ms);
    // Reads what has come (up to 64 KiB), without waiting; false once closed.
    bool take();
    // The reply to tag, waited for at most ms; nothing once closed (a reply
    // that does not come in time closes the connection).
    std::optional<Reply> await(std::uint32_t tag, int ms);
    // The reply to tag if it has come (then it is no longer awaited).
    std::optional<Reply> claim(std::uint32_t tag);

private:
    bool fail(std::string why);
    bool read_some(bool& more);
    int fd_ = -1;
    bool credentials_sent_ = false;
    std::string why_;
    std::uint32_t next_tag_ = 0;
    std::vector<std::uint8_t> out_;
    FrameReader in_;
    std::vector<std::uint32_t> awaited_;
    std::vector<Reply> replies_;
};

}  // namespace platform::audio::pulse
