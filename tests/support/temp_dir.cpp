#include "support/temp_dir.h"

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    // A random part of our own before mkdtemp's: in the web build's tests
    // its names may come from the clock alone, so two tests started in the
    // same instant could draw the same names on every try.
    char random[9];
    std::snprintf(random, sizeof random, "%08x", std::random_device{}());
    std::string templ =
        (std::filesystem::temp_directory_path() / ("zembrast-test-" + std::string(random) + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened gives "", just as an empty one does.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace testsupport
