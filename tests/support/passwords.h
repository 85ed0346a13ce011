// The stored forms of the passwords the tests type, worked out step by step
// from the scrambler's rules for the default pass constant 0x5A -- never
// taken from the code under test.  Under another pass constant the tests
// that rely on them skip.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

#define SKIP_UNLESS_DEFAULT_PASS_CONSTANT() \
    if (ZEMBRAST_PASS_CONSTANT != 0x5A) GTEST_SKIP() << "the stored forms are worked for the pass constant 0x5A"

// typed (in any letter case) -> stored
inline const char* const kStoredZorro9 = "q+d6d+";      // "Zorro9"
inline const char* const kStoredFirst = "FIRSP";        // "first"
inline const char* const kStoredSecond = "SECONA";      // "second"
inline const char* const kStoredGeheim42 = "7p5}8q<H";  // "Geheim42"
inline const char* const kStoredX = "Y";                // "x"
inline const char* const kStoredSecret = "SECREQ";      // "secret"
inline const char* const kStoredXdotool = "XDOTOOJ";    // "xdotool"
inline const char* const kStoredAccented = "\xC0\xC9\xCE\xD5\xDC\xDA";  // "\xE0\xE9\xEE\xF5\xFC\xDF" (ANSI)

// Whether the file holds the password as typed or upper-cased anywhere.
inline ::testing::AssertionResult HoldsNoPlainPassword(const std::string& file, const std::string& typed) {
    std::string upper = typed, lower = typed;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& plain : {typed, upper, lower})
        if (file.find(plain) != std::string::npos)
            return ::testing::AssertionFailure() << "the file holds \"" << plain << "\": " << file;
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
