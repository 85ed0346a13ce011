// Little-endian bytes for the build-time tools: the asset generators'
// files and the resource compiler's dialog templates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

// A buffer that only grows at its end. The numbers are built from single bytes, so the order does
// not depend on the machine.
class Bytes {
public:
    // Keeps the low 8 bits only.
    void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    // The low half goes first: 0x12345678 becomes 78 56 34 12.
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Reads exactly four characters, so the argument must have at least that many.
    void tag(const char* four) {
        for (int i = 0; i < 4; ++i) u8(static_cast<unsigned char>(four[i]));
    }
    void text(const std::string& s) {
        for (char c : s) u8(static_cast<unsigned char>(c));
    }
    // A text and its terminating zero.
    void zstring(const std::string& s) {
        text(s);
        u8(0);
    }
    void append(const Bytes& other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }
    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// The result serves as the exit status of main. Closing is checked too, since buffered bytes may
// fail only then.
inline int write(const Bytes& bytes, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(bytes.data().data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace tools
