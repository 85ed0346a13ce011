#include "support/sound_server.h"

#include "support/labels.h"

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

std::unique_ptr<SoundServer> SoundServer::start(std::string& why_not, Kind kind) {
    const char* what = kind == Kind::pulseaudio ? "pulseaudio" : "pipewire";
    starts(what, what);
    std::vector<std::string> programs = kind == Kind::pulseaudio
                                            ? std::vector<std::string>{"pulseaudio", "pactl"}
                                            : std::vector<std::string>{"pipewire", "pipewire-pulse", "wireplumber",
                                                                       "dbus-daemon", "pactl"};
    for (const std::string& program : programs)
        if (!find_program(program)) {
            why_not = program + " is not installed: the tests on a " + what + " server skip";
            return nullptr;
        }
    std::unique_ptr<SoundServer> s(new SoundServer);
    s->kind_ = kind;
    s->pulseaudio_ = *find_program(kind == Kind::pulseaudio ? "pulseaudio" : "pipewire-pulse");
    s->pactl_ = *find_program("pactl");
    std::filesystem::create_directories(s->dir_ / "run");
    std::filesystem::permissions(s->dir_ / "run", std::filesystem::perms::owner_all);
    if (!s->run(why_not)) return nullptr;
    return s;
}

bool SoundServer::answers(std::string& why_not) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pactl({"info"}).status == 0) return true;
        if (!server_->running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_not = "the sound server did not come up: " + read_file(dir_ / "server.log");
    return false;
}

bool SoundServer::run_pipewire(std::string& why_not) {
    // Its daemons on a session bus of the test's own, in the test's folder.
    std::map<std::string, std::string> env = this->env();
    env["HOME"] = dir_.path().string();
    env["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
    env["XDG_CONFIG_HOME"] = (dir_ / "config").string();
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (dir_ / "run" / "bus").string();
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    ProcessOptions o;
    o.env = env;
    o.err_file = (dir_ / "pipewire.log").string();
    if (beneath_.empty()) {
        beneath_.push_back(std::make_unique<Child>(
            std::vector<std::string>{*find_program("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                                     "--address=" + env["DBUS_SESSION_BUS_ADDRESS"]},
            o));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir_ / "run" / "bus") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        beneath_.push_back(std::make_unique<Child>(std::vector<std::string>{*find_program("pipewire")}, o));
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir_ / "run" / "pipewire-0") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        o.err_file = (dir_ / "wireplumber.log").string();
        beneath_.push_back(std::make_unique<Child>(std::vector<std::string>{*find_program("wireplumber")}, o));
    }
    o.err_file = (dir_ / "server.log").string();
    server_ = std::make_unique<Child>(std::vector<std::string>{pulseaudio_}, o);
    if (!answers(why_not)) return false;
    // The null sink, made the default once the session manager has it.
    if (pactl({"load-module", "module-null-sink", "sink_name=null"}).status != 0) {
        why_not = "pipewire-pulse made no null sink: " + read_file(dir_ / "server.log");
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pactl({"set-default-sink", "null"});
        if (pactl({"info"}).out.find("Default Sink: null") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_not = "PipeWire's null sink did not become the default: " + read_file(dir_ / "wireplumber.log");
    return false;
}

bool SoundServer::run(std::string& why_not) {
    if (kind_ == Kind::pipewire) return run_pipewire(why_not);
    ProcessOptions o;
    o.env = env();
    o.env["HOME"] = dir_.path().string();
    o.err_file = (dir_ / "server.log").string();
    // Only the modules asked for: no device of the machine, no session bus.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{pulseaudio_, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n", "-L",
                                 "module-null-sink", "-L", "module-native-protocol-unix", "--log-target=stderr"},
        o);
    return answers(why_not);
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

SoundServer::~SoundServer() {
    stop();
    for (auto it = beneath_.rbegin(); it != beneath_.rend(); ++it) {
        (*it)->kill(SIGTERM);
        if (!(*it)->wait_for(std::chrono::seconds(5))) (*it)->kill(SIGKILL);
    }
}

std::map<std::string, std::string> SoundServer::env() const {
    // PipeWire's pulse server makes its socket in the runtime folder's
    // pulse/, and takes anyone (the cookie is none, all zeros).
    std::filesystem::path runtime = kind_ == Kind::pulseaudio ? dir_ / "run" : dir_ / "run" / "pulse";
    return {{"PULSE_SERVER", "unix:" + (runtime / "native").string()},
            {"PULSE_RUNTIME_PATH", runtime.string()},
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
