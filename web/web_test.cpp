// What differs for the platform on WebAssembly: pointers of 32 bits, data
// that could start anywhere, a long of 32 bits.
#include "model.h"
#include "support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// A name is a pointer and a resource number is below 64 KiB: no name the
// program holds may lie there, in its static data, on its stack or heap.
TEST(Web, NoNameIsTakenForAResourceNumber) {
    static const char kStatic[] = "#32769";
    char on_stack[] = "ZEMBRAST";
    auto on_heap = std::make_unique<char[]>(8);
    EXPECT_FALSE(IS_INTRESOURCE("DIALOG_1"));
    EXPECT_FALSE(IS_INTRESOURCE(kStatic));
    EXPECT_FALSE(IS_INTRESOURCE(on_stack));
    EXPECT_FALSE(IS_INTRESOURCE(on_heap.get()));
    EXPECT_TRUE(IS_INTRESOURCE(MAKEINTRESOURCE(32769)));
}

// The resource compiler's numbers are 64 bits wide wherever it runs, so that
// one past 32 bits is refused, not cut short.
TEST(Web, TheResourceCompilerRefusesNumbersPast32Bits) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 DIALOG 0, 0, 0x1FFFFFFFF, 10\nBEGIN\nEND\n", "number too large"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE 0xFFFFFFFF + 0xFFFFFFFF\nBEGIN\nEND\n", "past 32 bits"},
    };
    for (const auto& [text, error] : cases) {
        testsupport::TempDir dir;
        std::ofstream(dir / "a.rc") << text;
        zrc::Module module;
        try {
            zrc::read_rc((dir / "a.rc").string(), module);
            ADD_FAILURE() << text << " was taken";
        } catch (const zrc::Error& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
