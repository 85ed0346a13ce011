// A sound server of the test's own: one null sink (the sound goes nowhere,
// but the server plays it in real time), reached through a socket in the
// test's folder, never the desktop's server.  PulseAudio, or PipeWire with
// its pulse server (pipewire-pulse; its session manager, WirePlumber, on a
// session bus of its own, links the sounds to the sink).
#pragma once

#include "support/process.h"
#include "support/temp_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class SoundServer {
public:
    enum class Kind { pulseaudio, pipewire };
    // None, with the reason, when the server or pactl is not installed or
    // the server does not come up.
    static std::unique_ptr<SoundServer> start(std::string& why_not, Kind kind = Kind::pulseaudio);
    ~SoundServer();
    // Ends the server and starts it again, as a desktop's may be: its
    // clients' connections are lost, its cache of samples with them.
    bool restart(std::string& why_not);

    // The variables that make a client use this server.
    std::map<std::string, std::string> env() const;
    // The sounds the server plays now: one line each ("pactl list short
    // sink-inputs"), with the client's name where it gave one.
    std::vector<std::string> playing();
    // The properties of every sound the server plays ("pactl list
    // sink-inputs").
    std::string playing_in_full();

private:
    SoundServer() = default;
    bool run(std::string& why_not);
    bool run_pipewire(std::string& why_not);
    bool answers(std::string& why_not);
    void stop();
    ProcessResult pactl(const std::vector<std::string>& args);

    TempDir dir_;
    Kind kind_ = Kind::pulseaudio;
    std::string pulseaudio_;
    std::string pactl_;
    std::unique_ptr<Child> server_;  // the pulse server
    // PipeWire's own, which a restart of the pulse server leaves running.
    std::vector<std::unique_ptr<Child>> beneath_;
};

}  // namespace testsupport
