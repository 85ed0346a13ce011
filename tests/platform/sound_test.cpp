// sndPlaySound: WAVE images from memory; what is no playable WAVE gives
// FALSE; a null sound stops the one that plays.
#include "backends/audio/audio.h"
#include "backends/headless/headless.h"
#include "mmsystem/wave.h"
#include "support/platform_test.h"
#include "support/scoped_env.h"
#include "support/sound_server.h"

#include <mmsystem.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <optional>
#include <thread>

using namespace testsupport;

namespace {

std::string wave(unsigned format, unsigned channels, unsigned bits, unsigned rate, std::size_t samples) {
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string body = "WAVEfmt " + le(16, 4) + le(format, 2) + le(channels, 2) + le(rate, 4) +
                       le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) + le(bits, 2) + "data" +
                       le(static_cast<std::uint32_t>(samples), 4) + std::string(samples, '\x80');
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(Wave, OnlyPcmWavesOfOneOrTwoChannelsAndEightOrSixteenBitsPlay) {
    struct Row {
        std::string image;
        bool plays;
    } rows[] = {
        {wave(1, 1, 8, 22050, 100), true},
        {wave(1, 2, 16, 44100, 100), true},
        {wave(2, 1, 8, 22050, 100), false},  // ADPCM
        {wave(1, 3, 8, 22050, 100), false},
        {wave(1, 1, 12, 22050, 100), false},
        {wave(1, 1, 8, 22050, 100).substr(0, 40), false},  // cut short: the header claims more than there is
        {std::string("RIFF\x04\x00\x00\x00WAVE", 12), false},  // no chunks
        {"not a wave at all", false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // What the header claims, but no more than there is.
        std::span<const BYTE> image = platform::mmsystem::riff_image(rows[i].image.data());
        image = image.first(std::min(image.size(), rows[i].image.size()));
        EXPECT_EQ(platform::mmsystem::parse_wave(image).has_value(), rows[i].plays) << "row " << i;
    }
    // A data chunk that claims more samples than the image holds.
    std::string cut = wave(1, 1, 8, 22050, 100).substr(0, 60);
    EXPECT_FALSE(platform::mmsystem::parse_wave({reinterpret_cast<const BYTE*>(cut.data()), cut.size()}));
}

class Sound : public PlatformTest {};

TEST_F(Sound, HeadlessSoundsAreTracedAndWhatIsNoWaveFails) {
    Start();
    std::string good = wave(1, 1, 8, 22050, 1000);
    std::string bad = wave(2, 1, 8, 22050, 1000);
    EXPECT_TRUE(sndPlaySound(good.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_FALSE(sndPlaySound(bad.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_FALSE(sndPlaySound("SystemAsterisk", SND_ASYNC));  // names of sounds are not supported
    EXPECT_TRUE(sndPlaySound(NULL, 0));
    EXPECT_TRUE(SameLines({"sndPlaySound \"<memory>\" 7 -> 1", "sndPlaySound \"<memory>\" 7 -> 0",
                           "sndPlaySound \"SystemAsterisk\" 1 -> 0", "sndPlaySound 0 0 -> 1"},
                          Calls("sndPlaySound")));
}

// A headless screen with the display backends' sound: SDL's audio.
class HeadlessWithSound : public platform::headless::HeadlessBackend {
public:
    HeadlessWithSound() : HeadlessBackend({64, 64}, {}) {}
    bool play_sound(std::span<const BYTE> wave) override { return sound_.play(wave); }
    void stop_sound() override { sound_.stop(); }

private:
    platform::audio::SoundOutput sound_;
};

TEST_F(Sound, TheDisplaysSoundPlaysFromTheCallersMemoryUntilStopped) {
    // SDL's disk driver writes what it plays to a file: the samples heard.
    TempDir dir;
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", (dir / "played.raw").string());
    env.set("SDL_DISKAUDIODELAY", "0");
    StartWith(std::make_unique<HeadlessWithSound>());
    std::string good = wave(1, 1, 8, 22050, 20000);
    std::string pattern;
    for (int i = 0; i < 20000; ++i) pattern += static_cast<char>(0x20 + (i * 7) % 0xC0);
    good.replace(good.size() - 20000, 20000, pattern);
    EXPECT_TRUE(sndPlaySound(good.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    std::string played;
    for (int i = 0; i < 300 && played.find(pattern.substr(0, 4000)) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played = read_file(dir / "played.raw");
    }
    EXPECT_NE(played.find(pattern.substr(0, 4000)), std::string::npos) << "the samples were not played";
    EXPECT_TRUE(sndPlaySound(NULL, 0));
    good.assign(good.size(), '\0');  // the memory may change once stopped
    std::string bad = wave(1, 1, 12, 22050, 100);
    EXPECT_FALSE(sndPlaySound(bad.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
}

}  // namespace

// The bounce through a sound server of the test's own: the server plays it
// from its cache, so once it has played out the process is as it was before
// the first sound -- no thread of the sound's, none woken.
class SoundOnAServer : public ::testing::Test {
protected:
    virtual SoundServer::Kind kind() const { return SoundServer::Kind::pulseaudio; }
    void bounce_is_heard_plays_out_and_leaves_nothing_running();
    void a_bounce_cuts_off_the_one_that_plays_and_stop_ends_it();
    void a_server_started_again_plays_the_next_bounce();

    void SetUp() override {
        std::string why_not;
        libraries_before_ = client_libraries();
        server_ = SoundServer::start(why_not, kind());
        if (!server_) GTEST_SKIP() << why_not;
        for (const auto& [name, value] : server_->env()) env_.set(name.c_str(), value);
        env_.set("SDL_AUDIODRIVER", "");
        unsetenv("SDL_AUDIODRIVER");  // the server, not SDL's named driver
    }

    // The process's threads, each with the times it has been switched out.
    static std::map<std::string, long> threads() {
        std::map<std::string, long> switches;
        for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
            std::istringstream in(read_file(t.path() / "status"));
            long n = 0;
            for (std::string line; std::getline(in, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    n += std::stol(line.substr(line.find(':') + 1));
            switches[t.path().filename().string()] = n;
        }
        return switches;
    }

    // Whether the server comes to play n sounds within five seconds (each
    // line of them kept), the output asked meanwhile to rest when done, as
    // the platform asks it every turn of its loop.
    bool eventually_playing(std::size_t n, std::vector<std::string>& lines, const std::string& not_this = "") {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            lines = server_->playing();
            if (lines.size() == n && (n == 0 || index(lines[0]) != not_this)) return true;
            if (sound_) sound_->rest_when_done();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::string index(const std::string& line) { return line.substr(0, line.find('\t')); }

    // The libraries of the server's client this process has mapped: none
    // more than before the first sound while the sound goes on the
    // server's own protocol (a build that links SDL into the tests has them
    // from the start).
    static std::string client_libraries() {
        std::istringstream in(read_file("/proc/self/maps"));
        std::string found;
        for (std::string line; std::getline(in, line);)
            if (line.find("libpulse") != std::string::npos && found.find(line.substr(line.rfind('/') + 1)) == std::string::npos)
                found += line.substr(line.rfind('/') + 1) + " ";
        return found;
    }

    std::unique_ptr<SoundServer> server_;
    std::string libraries_before_;
    ScopedEnv env_;
    platform::audio::SoundOutput* sound_ = nullptr;
};

void SoundOnAServer::bounce_is_heard_plays_out_and_leaves_nothing_running() {
    std::string bounce = read_file(std::filesystem::path(SOURCE_DIR) / "saver/resources/bounce.wav");
    std::span<const BYTE> image(reinterpret_cast<const BYTE*>(bounce.data()), bounce.size());
    platform::audio::SoundOutput sound;
    sound_ = &sound;
    std::map<std::string, long> before = threads();
    std::vector<std::string> lines;
    for (int bounce_no = 1; bounce_no <= 2; ++bounce_no) {
        auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(sound.play(image)) << "bounce " << bounce_no << ": no sound played";
        ASSERT_TRUE(eventually_playing(1, lines)) << "bounce " << bounce_no << ": the server plays no sound";
        auto heard = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        // Within a second, however loaded the machine: how soon it starts
        // is the benchmark's to say.
        EXPECT_LT(heard.count(), 1000) << "bounce " << bounce_no << " started late";
        EXPECT_NE(server_->playing_in_full().find("application.name = \"Zembrast\""), std::string::npos);
        EXPECT_EQ(client_libraries(), libraries_before_) << "bounce " << bounce_no << ": the sound took the server's client library";
        sound.rest_when_done();
        ASSERT_TRUE(eventually_playing(0, lines)) << "bounce " << bounce_no << ": still plays: " << lines[0];
        sound.rest_when_done();
        // At rest: the threads of before, and none but this one switched in.
        std::map<std::string, long> rest = threads();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::map<std::string, long> later = threads();
        std::string self = std::to_string(gettid());
        EXPECT_EQ(rest.size(), before.size()) << "bounce " << bounce_no << ": a thread stays";
        for (const auto& [tid, n] : later)
            if (tid != self) {
                EXPECT_EQ(n, rest[tid]) << "bounce " << bounce_no << ": thread " << tid << " woke at rest";
            }
    }
}

void SoundOnAServer::a_bounce_cuts_off_the_one_that_plays_and_stop_ends_it() {
    // Ten seconds of sound: only cutting it off ends it within the wait.
    std::string bounce = wave(1, 1, 8, 22050, 220500);
    std::span<const BYTE> image(reinterpret_cast<const BYTE*>(bounce.data()), bounce.size());
    platform::audio::SoundOutput sound;
    sound_ = &sound;
    std::vector<std::string> lines;
    ASSERT_TRUE(sound.play(image));
    ASSERT_TRUE(eventually_playing(1, lines)) << "the server plays no sound";
    std::string first = index(lines[0]);
    ASSERT_TRUE(sound.play(image));
    // The second alone, the first cut off.
    EXPECT_TRUE(eventually_playing(1, lines, first)) << lines.size() << " sounds play, " << (lines.empty() ? "" : lines[0]);
    sound.stop();
    EXPECT_TRUE(eventually_playing(0, lines)) << "still plays after the stop: " << lines[0];
}

void SoundOnAServer::a_server_started_again_plays_the_next_bounce() {
    std::string bounce = read_file(std::filesystem::path(SOURCE_DIR) / "saver/resources/bounce.wav");
    std::span<const BYTE> image(reinterpret_cast<const BYTE*>(bounce.data()), bounce.size());
    platform::audio::SoundOutput sound;
    sound_ = &sound;
    std::vector<std::string> lines;
    ASSERT_TRUE(sound.play(image));
    ASSERT_TRUE(eventually_playing(1, lines)) << "the server plays no sound";
    std::string why_not;
    ASSERT_TRUE(server_->restart(why_not)) << why_not;
    // The bounce finds the connection lost, connects again and is heard,
    // its sample uploaded again.
    EXPECT_TRUE(sound.play(image)) << "no bounce heard after the server came back";
    EXPECT_TRUE(eventually_playing(1, lines)) << "the server came back, but plays no bounce";
    EXPECT_NE(server_->playing_in_full().find("application.name = \"Zembrast\""), std::string::npos);
    EXPECT_EQ(client_libraries(), libraries_before_) << "the sound went to the server's client library";
}

// The same on PipeWire's pulse server.
class SoundOnPipeWire : public SoundOnAServer {
protected:
    SoundServer::Kind kind() const override { return SoundServer::Kind::pipewire; }
};

TEST_F(SoundOnAServer, TheBounceIsHeardPlaysOutAndLeavesNothingRunning) {
    bounce_is_heard_plays_out_and_leaves_nothing_running();
}
TEST_F(SoundOnAServer, ABounceCutsOffTheOneThatPlaysAndStopEndsIt) { a_bounce_cuts_off_the_one_that_plays_and_stop_ends_it(); }
TEST_F(SoundOnAServer, AServerStartedAgainPlaysTheNextBounce) { a_server_started_again_plays_the_next_bounce(); }
TEST_F(SoundOnPipeWire, TheBounceIsHeardPlaysOutAndLeavesNothingRunning) {
    bounce_is_heard_plays_out_and_leaves_nothing_running();
}
TEST_F(SoundOnPipeWire, ABounceCutsOffTheOneThatPlaysAndStopEndsIt) { a_bounce_cuts_off_the_one_that_plays_and_stop_ends_it(); }
TEST_F(SoundOnPipeWire, AServerStartedAgainPlaysTheNextBounce) { a_server_started_again_plays_the_next_bounce(); }
