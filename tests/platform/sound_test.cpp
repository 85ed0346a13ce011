// sndPlaySound: WAVE images from memory; what is no playable WAVE gives
// FALSE; a null sound stops the one that plays.
#include "backends/audio/audio.h"
#include "backends/headless/headless.h"
#include "mmsystem/wave.h"
#include "support/platform_test.h"

#include <mmsystem.h>

#include <cstdlib>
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

// The settings of one test, put back as they were when it ends.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
    Environment env;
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
