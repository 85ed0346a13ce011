// sndPlaySound: WAVE images from memory; what is no playable WAVE gives
// FALSE; a null sound stops the one that plays.
#include "backends/sdl/sdl.h"
#include "mmsystem/wave.h"
#include "support/platform_test.h"

#include <mmsystem.h>

#include <cstdlib>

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
        {wave(1, 1, 8, 22050, 100).substr(0, 40), false},  // cut short
        {std::string("RIFF\x04\x00\x00\x00WAVE", 12), false},  // no chunks
        {"not a wave at all", false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::span<const BYTE> image = platform::mmsystem::riff_image(rows[i].image.data());
        if (image.size() > rows[i].image.size()) image = {};  // the header claims more than there is
        EXPECT_EQ(platform::mmsystem::parse_wave(image).has_value(), rows[i].plays) << "row " << i;
    }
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

TEST_F(Sound, TheSdlBackendPlaysFromTheCallersMemoryUntilStopped) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DISPLAY", "dummy", 1);
    std::string error;
    auto backend = platform::sdl::make_backend({platform::DisplayMode::Windowed, {64, 64}}, error);
    ASSERT_TRUE(backend) << error;
    StartWith(std::move(backend));
    std::string good = wave(1, 1, 8, 22050, 20000);
    EXPECT_TRUE(sndPlaySound(good.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_TRUE(sndPlaySound(good.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));  // cuts the first off
    EXPECT_TRUE(sndPlaySound(NULL, 0));
    good.assign(good.size(), '\0');  // the memory may change once stopped
    std::string bad = wave(1, 1, 12, 22050, 100);
    EXPECT_FALSE(sndPlaySound(bad.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
}

}  // namespace
