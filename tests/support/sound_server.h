// A PulseAudio server of the test's own: one null sink (the sound goes
// nowhere, but the server plays it in real time), reached through a socket
// in the test's folder, never the desktop's server.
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
    // None, with the reason, when pulseaudio or pactl is not installed or
    // the server does not come up.
    static std::unique_ptr<SoundServer> start(std::string& why_not);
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
    void stop();
    ProcessResult pactl(const std::vector<std::string>& args);

    TempDir dir_;
    std::string pulseaudio_;
    std::string pactl_;
    std::unique_ptr<Child> server_;
};

}  // namespace testsupport
