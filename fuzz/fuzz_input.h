// What every harness does with its input: cut into the parts it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// Takes the input apart at its first few '\x1f' bytes: the parts before
// them, then the rest whole.  A part that is not there is empty.
class Parts {
public:
    Parts(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    std::string next() {
        std::size_t cut = rest_.find('\x1f');
        std::string part(rest_.substr(0, cut));
        rest_ = cut == std::string_view::npos ? std::string_view() : rest_.substr(cut + 1);
        return part;
    }
    std::string rest() const { return std::string(rest_); }

private:
    std::string_view rest_;
};

// A C string of the part: it ends at its first zero byte, as the
// platform's callers' texts do.
inline std::string c_text(const std::string& s) { return s.substr(0, s.find('\0')); }

// A part as the whole of a file, for the code under test to read.
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace fuzz
