// The resource compiler's readers: the input is a .rc file (and, after a
// '\x1f', a .def file).  Malformed input is an error with its place, never
// a crash, a hang or another exception.
#include "fuzz_input.h"
#include "model.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path dir() {
    static const std::filesystem::path d = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "zembrast-fuzz-rc-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        // Files the script may name: a bitmap, an icon, a directory.
        std::filesystem::path p(templ);
        std::filesystem::copy_file(ZEMBRAST_SOURCE_DIR "/saver/resources/krelvanor.bmp", p / "a.bmp");
        std::filesystem::copy_file(ZEMBRAST_SOURCE_DIR "/saver/resources/zembrast.ico", p / "a.ico");
        std::filesystem::create_directory(p / "sub");
        return p;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string rc = parts.next();
    std::string def = parts.rest();
    fuzz::write_file(dir() / "m.rc", rc);
    fuzz::write_file(dir() / "m.def", def);
    for (int which = 0; which < 2; ++which) {
        zrc::Module module;
        try {
            if (which == 0) {
                zrc::read_rc((dir() / "m.rc").string(), module);
                (void)zrc::emit(module, {});
            } else {
                zrc::read_def((dir() / "m.def").string(), module);
                (void)zrc::xscreensaver_config(module);
            }
        } catch (const zrc::Error&) {
        }
    }
    return 0;
}
