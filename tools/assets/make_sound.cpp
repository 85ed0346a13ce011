// make_sound FILE.wav: the bounce sound "SOUND", a RIFF WAVE file of 20146
// bytes: PCM, one channel, 22050 samples a second, 8 bits a sample, 18866
// samples (about 0.86 s), then a LIST chunk naming it and a JUNK chunk,
// which carry no sound.  A rubber ball: a thud with a twang, and smaller,
// quicker rebounds.
#include "../common/bytes.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kRate = 22050;
constexpr int kSamples = 18866;
constexpr std::uint32_t kRiffSize = 20138;
constexpr double kPi = 3.14159265358979323846;

// A noise of our own, the same on every machine.
double noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 23) - 1.0;
}

double impact(double t, std::uint32_t& state) {
    if (t < 0) return 0;
    // A thud whose pitch falls from 190 Hz to 80 Hz ...
    double f0 = 190.0, f1 = 80.0, fall = 0.05;
    double phase = 2 * kPi * (f1 * t + (f0 - f1) * fall * (1 - std::exp(-t / fall)));
    double thud = std::sin(phase) * std::exp(-t / 0.045);
    // ... the ball's twang, a little out of tune with itself ...
    double twang = 0.35 * std::sin(2 * kPi * 330.0 * t + 0.8 * std::sin(2 * kPi * 7.0 * t)) * std::exp(-t / 0.09);
    // ... and the click of the contact.
    double click = t < 0.004 ? 0.5 * noise(state) * (1 - t / 0.004) : 0.0;
    return thud + twang + click;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound FILE.wav\n");
        return 2;
    }
    const double kTimes[] = {0.0, 0.30, 0.50, 0.63, 0.71, 0.76};
    const double kLoudness[] = {1.0, 0.55, 0.32, 0.20, 0.12, 0.07};
    std::uint32_t state = 0x5A5A5A5Au;

    tools::Bytes data;
    for (int i = 0; i < kSamples; ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int k = 0; k < 6; ++k) v += kLoudness[k] * impact(t - kTimes[k], state);
        v = std::tanh(1.2 * v);
        double fade = std::min(1.0, (kSamples - i) / (0.02 * kRate));  // silent at the end
        data.u8(static_cast<unsigned>(std::lround(128 + 110 * v * fade)));
    }

    tools::Bytes info;
    info.tag("INFO");
    for (auto [id, text] : {std::pair{"INAM", "Bounce"}, std::pair{"ISFT", "Zembrast make_sound"},
                            std::pair{"ICMT", "A rubber ball bouncing, synthesised."}}) {
        std::string s = std::string(text) + '\0';
        if (s.size() % 2) s += '\0';
        info.tag(id);
        info.u32(static_cast<std::uint32_t>(s.size()));
        info.text(s);
    }

    tools::Bytes file;
    file.tag("RIFF");
    file.u32(kRiffSize);
    file.tag("WAVE");
    file.tag("fmt ");
    file.u32(16);
    file.u16(1);      // PCM
    file.u16(1);      // one channel
    file.u32(kRate);  // samples a second
    file.u32(kRate);  // bytes a second
    file.u16(1);      // block alignment
    file.u16(8);      // bits a sample
    file.tag("data");
    file.u32(kSamples);
    file.append(data);
    file.tag("LIST");
    file.u32(static_cast<std::uint32_t>(info.size()));
    file.append(info);
    // The rest, up to the stated size, in a chunk that carries nothing.
    std::size_t junk = kRiffSize + 8 - file.size() - 8;
    file.tag("JUNK");
    file.u32(static_cast<std::uint32_t>(junk));
    for (std::size_t i = 0; i < junk; ++i) file.u8(0);
    return tools::write(file, argv[1]);
}
