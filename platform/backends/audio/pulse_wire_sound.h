// Sound on the session's sound server (PulseAudio, or PipeWire's pulse
// server) spoken to in its own protocol over its unix socket, with no
// library of its: the WAVE image is uploaded once into the server's cache
// of samples, and each play asks the server to play it; the server plays it
// out by itself.  No thread of ours exists for it, and the socket is read
// only while a reply is awaited (every wait bounded): at rest nothing wakes.
//
// The server is the one PULSE_SERVER names when it names a unix socket
// ("unix:/path" or "/path"), else $PULSE_RUNTIME_PATH/native, else
// $XDG_RUNTIME_DIR/pulse/native.  The cookie is $PULSE_COOKIE's, else
// $XDG_CONFIG_HOME/pulse/cookie (~/.config), else ~/.pulse-cookie; with
// none it is zeros, which a server that lets its own user in by the
// socket's credentials (PulseAudio's) or takes anyone (PipeWire's) accepts.
// A sound is cut off by the index of its stream on the sink, which the
// server's reply to the play brings.
#pragma once

#include "backends/audio/pulse_connection.h"
#include "mmsystem/wave.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

class PulseWireSound {
public:
    // Starts the sound, cutting off the one this started before; false when
    // there is no server to play it (see available()) or it refused the
    // sound.
    bool play(const mmsystem::Wave& wave);
    // Cuts off the sound that plays.
    void stop();
    // Reads the server's replies while some are awaited, without waiting;
    // nothing at all once every reply has come.  Whether it rests: no reply
    // is awaited.
    bool rest_when_done();
    // False once the server could not be reached, refused us or went away
    // for good: it is not asked again.
    bool available() const { return !unavailable_; }
    // What the server is, and why it is not used (once it is not).
    const std::string& server() const { return server_; }
    const std::string& why_not() const { return why_not_; }

private:
    bool connected();
    bool connect();
    bool upload(const mmsystem::Wave& wave, const std::string& name);
    void played(const pulse::Reply& reply);
    bool give_up(std::string why);

    pulse::PulseConnection connection_;
    std::string server_;
    std::string why_not_;
    bool unavailable_ = false;
    std::string uploaded_;  // the name of the sample in the server's cache
    std::optional<std::uint32_t> starting_;  // the play, until the server says its stream
    std::uint32_t playing_ = pulse::kNoIndex;  // the server's stream of the sound
    std::vector<std::uint32_t> awaited_;  // the replies to cutting off, let go
};

// The name of a sound in a server's cache comes from what it is: the same
// sound of another run (or the same run connected again) is the same sample,
// and the cache holds it once.
std::string sample_name(const mmsystem::Wave& wave);

// The server's socket, as above; nothing (with the reason) when the
// environment names none of this kind.
std::optional<std::string> pulse_server_socket(std::string& why_not);

}  // namespace platform::audio
