#include "support/sound_server.h"

#include "support/labels.h"

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

std::unique_ptr<SoundServer> SoundServer::start(std::string& why_not) {
    starts("pulseaudio", "pulseaudio");
    std::optional<std::string> pulseaudio = find_program("pulseaudio");
    std::optional<std::string> pactl = find_program("pactl");
    if (!pulseaudio || !pactl) {
        why_not = "pulseaudio or pactl is not installed: the tests on a sound server skip";
        return nullptr;
    }
    std::unique_ptr<SoundServer> s(new SoundServer);
    s->pulseaudio_ = *pulseaudio;
    s->pactl_ = *pactl;
    std::filesystem::create_directories(s->dir_ / "run");
    if (!s->run(why_not)) return nullptr;
    return s;
}

bool SoundServer::run(std::string& why_not) {
    ProcessOptions o;
    o.env = env();
    o.env["HOME"] = dir_.path().string();
    o.err_file = (dir_ / "server.log").string();
    // Only the modules asked for: no device of the machine, no session bus.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{pulseaudio_, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n", "-L",
                                 "module-null-sink", "-L", "module-native-protocol-unix", "--log-target=stderr"},
        o);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pactl({"info"}).status == 0) return true;
        if (!server_->running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_not = "the sound server did not come up: " + read_file(dir_ / "server.log");
    return false;
}

bool SoundServer::restart(std::string& why_not) {
    stop();
    return run(why_not);
}

void SoundServer::stop() {
    if (server_ && server_->running()) {
        server_->kill(SIGTERM);
        if (!server_->wait_for(std::chrono::seconds(5))) server_->kill(SIGKILL);
    }
    server_.reset();
}

SoundServer::~SoundServer() { stop(); }

std::map<std::string, std::string> SoundServer::env() const {
    return {{"PULSE_SERVER", "unix:" + (dir_ / "run" / "native").string()},
            {"PULSE_RUNTIME_PATH", (dir_ / "run").string()},
            {"PULSE_COOKIE", (dir_ / "cookie").string()}};
}

ProcessResult SoundServer::pactl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{pactl_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions o;
    o.env = env();
    o.timeout = std::chrono::seconds(10);
    return run_process(argv, o);
}

std::vector<std::string> SoundServer::playing() {
    std::vector<std::string> lines;
    std::istringstream in(pactl({"list", "short", "sink-inputs"}).out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string SoundServer::playing_in_full() { return pactl({"list", "sink-inputs"}).out; }

}  // namespace testsupport
