/*
 * Returns a fixed font folder after checking for the regular and bold files; a missing one fails
 * the test through EXPECT, so the path is still returned.
 */
#include "support/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace testsupport {

std::string pinned_font_dir() {
    const std::string dir = "/usr/share/fonts/truetype/liberation2";
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/LiberationSans-Regular.ttf", ec) &&
                std::filesystem::is_regular_file(dir + "/LiberationSans-Bold.ttf", ec))
        << "Liberation Sans is not in " << dir << " (fonts-liberation2): the tests rely on its widths";
    return dir;
}

}  // namespace testsupport
