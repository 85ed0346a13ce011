// The snapshot's PNG written without libpng, for the web build: the pixels
// in stored (uncompressed) deflate blocks, which every PNG reader takes.
#include "backends/headless/png.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

namespace platform::headless {

namespace {

// The CRC that PNG puts after each chunk. The table, built on the first call, holds the effect of
// each byte value, so the loop takes a byte at a time instead of a bit.
std::uint32_t crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG and zlib want it: 258 becomes 00 00 01 02.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// The length counts the data alone, but the CRC covers the type as well, hence the joined string.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = type + data;
    out += typed;
    put32(out, crc32(typed));
}

}  // namespace

// Everything is built in memory, rows first, then the zlib stream, then the chunks; the file is
// opened only at the end.
bool write_png(const Surface& screen, const std::string& path, std::string& error) {
    std::string raw;  // each row: filter 0, then RGB
    raw.reserve(static_cast<std::size_t>(screen.height()) * (1 + screen.width() * 3));
    for (int y = 0; y < screen.height(); ++y) {
        raw.push_back(0);
        const Pixel* src = screen.row(y);
        for (int x = 0; x < screen.width(); ++x) {
            raw.push_back(static_cast<char>(src[x] >> 16));
            raw.push_back(static_cast<char>(src[x] >> 8));
            raw.push_back(static_cast<char>(src[x]));
        }
    }
    std::string z = "\x78\x01";  // deflate, no compression
    // Adler-32 of the uncompressed bytes, which closes the zlib stream. Both sums stay below
    // 65521, so they fit in 16 bits each.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A screen has a pixel at least, so one block at least.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, and
        // only the second is marked as last.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        // The length again with its bits inverted, which the format requires after it.
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
    }
    put32(z, (b << 16) | a);
    std::string header;
    put32(header, static_cast<std::uint32_t>(screen.width()));
    put32(header, static_cast<std::uint32_t>(screen.height()));
    // The explicit length is needed because the literal holds zero bytes, where a plain C string
    // would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    // Closing flushes the stream, so a late write error shows in the test below.
    out.close();
    if (!out) {
        error = "cannot write the snapshot " + path;
        return false;
    }
    return true;
}

}  // namespace platform::headless
