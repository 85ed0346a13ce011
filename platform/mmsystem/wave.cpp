/*
 * Finds the sound data in a RIFF WAVE image held in memory. One function turns a bare pointer into
 * a span sized by the image's own header; the other walks the chunks in that span and returns the
 * format with a view of the samples. Nothing is copied, so the image must outlive the result.
 */
#include "mmsystem/wave.h"

#include <cstring>

namespace platform::mmsystem {

namespace {

// The top byte is widened before its shift, as a byte of 0x80 or more would reach the sign bit of
// an int.
DWORD le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// An image larger than this is no sound a saver carries.
constexpr DWORD kMaxImage = 64u << 20;

}  // namespace

std::span<const BYTE> riff_image(const void* data) {
    const BYTE* p = static_cast<const BYTE*>(data);
    if (!p || std::memcmp(p, "RIFF", 4) != 0) return {};
    DWORD size = le32(p + 4);
    if (size < 4 || size > kMaxImage) return {};
    // The stored size leaves out the 8 bytes of tag and size: 36 means an image of 44 bytes.
    return {p, size + 8};
}

std::optional<Wave> parse_wave(std::span<const BYTE> image) {
    if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 || std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Wave w;
    bool have_format = false;
    std::size_t pos = 12;
    while (pos + 8 <= image.size()) {
        const BYTE* chunk = image.data() + pos;
        DWORD size = le32(chunk + 4);
        // The loop condition keeps this subtraction from wrapping.
        if (size > image.size() - pos - 8) return std::nullopt;
        const BYTE* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || le16(body) != 1) return std::nullopt;  // PCM only
            w.channels = le16(body + 2);
            w.samples_per_second = le32(body + 4);
            w.bits_per_sample = le16(body + 14);
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return std::nullopt;
            w.samples = {body, size};
            if ((w.channels != 1 && w.channels != 2) || (w.bits_per_sample != 8 && w.bits_per_sample != 16) ||
                w.samples_per_second < 1000 || w.samples_per_second > 192000)
                return std::nullopt;
            return w;
        }
        // A 5-byte body moves on by 14: header, body and pad.
        pos += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace platform::mmsystem
