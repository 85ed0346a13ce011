// The profile functions on a real file: the input is the file, then the
// write to make.  A write that succeeds reads back; a refused one changes
// no byte of the file.
#include "backends/headless/headless.h"
#include "fuzz_input.h"
#include "harness.h"
#include "session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

platform::Session& session() {
    static platform::Session s(std::make_unique<platform::headless::HeadlessBackend>(
                                   platform::Size{64, 64}, std::deque<platform::headless::ScriptEvent>{}),
                               platform::application_image(), {fuzz::windows_dir(), fuzz::windows_dir() / "locks", {}, {}});
    return s;
}

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    session();
    fuzz::Parts parts(data, size);
    std::string how = parts.next();
    std::string section = fuzz::c_text(parts.next()), key = fuzz::c_text(parts.next());
    std::string value = fuzz::c_text(parts.next());
    std::string file = parts.rest();
    std::filesystem::path ini = fuzz::windows_dir() / "control.ini";
    fuzz::write_file(ini, file);
    // The first byte says which of the arguments are null.
    unsigned flags = how.empty() ? 0 : static_cast<unsigned char>(how[0]);
    const char* k = (flags & 1) ? nullptr : key.c_str();
    const char* v = (flags & 2) ? nullptr : value.c_str();

    char buf[512];
    GetPrivateProfileString(section.c_str(), k, "", buf, sizeof buf, "control.ini");
    GetPrivateProfileString(section.c_str(), k, "", buf, 2, "control.ini");
    (void)GetPrivateProfileInt(section.c_str(), key.c_str(), 7, "control.ini");

    BOOL ok = WritePrivateProfileString(section.c_str(), k, v, "control.ini");
    std::string after = contents(ini);
    if (!ok) {
        check(after == file);
        return 0;
    }
    if (k && v && value.size() < sizeof buf) {
        GetPrivateProfileString(section.c_str(), k, "<none>", buf, sizeof buf, "control.ini");
        check(value == buf);
    }
    // The same value written again changes nothing.  (A removal made again
    // may take a second key or section of the same name.)
    if (k && v) {
        check(WritePrivateProfileString(section.c_str(), k, v, "control.ini"));
        check(contents(ini) == after);
    }
    return 0;
}
