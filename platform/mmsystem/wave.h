// RIFF WAVE images: what the sound output can play, found without reading
// past the image's own stated size.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

namespace platform::mmsystem {

struct Wave {
    WORD channels = 0;
    DWORD samples_per_second = 0;
    WORD bits_per_sample = 0;  // 8 (unsigned) or 16 (signed)
    std::span<const BYTE> samples;
};

// The whole image as the RIFF header sizes it.
std::span<const BYTE> riff_image(const void* data);
// None when the image is no PCM WAVE of 1 or 2 channels and 8 or 16 bits.
std::optional<Wave> parse_wave(std::span<const BYTE> image);

}  // namespace platform::mmsystem
