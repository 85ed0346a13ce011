// The stored form of the password.
#include "saver/password/password.h"
#include "support/platform_test.h"

#include <cstring>
#include <string>

namespace {

bool valid(unsigned char c) {
    if (c >= 0x21 && c <= 0x7E) return c != '=' && c != '[' && c != ']';
    return c == 0x91 || c == 0x92 || c >= 0xA0;
}

std::string encrypt(std::string s) {
    Encrypt(s.data());
    return s;
}

std::string convert(std::string s) {
    ConvertString(s.data());
    return s;
}

TEST(TwiddleBits, AStepTakesEffectOnlyWhenItsResultIsValid) {
    char c = 'A';
    EXPECT_TRUE(TwiddleBits(&c, 0x01));
    EXPECT_EQ(c, '@');
    EXPECT_FALSE(TwiddleBits(&c, 0x40));  // would make 0x00
    EXPECT_EQ(c, '@');
    c = 0x05;  // an invalid character can become valid
    EXPECT_TRUE(TwiddleBits(&c, 0x05 ^ 0x41));
    EXPECT_EQ(c, 'A');
    // Only the low 8 bits of the value count.
    EXPECT_FALSE(TwiddleBits(&c, 0x141));
    EXPECT_EQ(c, 'A');
    EXPECT_TRUE(TwiddleBits(&c, 0x101));
    EXPECT_EQ(c, '@');
}

// Worked by hand for the default pass constant 0x5A.
TEST(Encrypt, ShortTextsWorkedByHand) {
    if (ZEMBRAST_PASS_CONSTANT != 0x5A) GTEST_SKIP() << "worked for the pass constant 0x5A";
    EXPECT_EQ(encrypt(""), "");
    // One character, one forward pass: with the length 1 ('A' ^ 1 = '@'),
    // then with the pass constant ('@' ^ 0x5A = 0x1A, invalid: no change).
    EXPECT_EQ(encrypt("A"), "@");
    // Two characters, both passes; position 0 of the backward pass takes
    // the index 0, a step that changes nothing.
    EXPECT_EQ(encrypt("AB"), "AC");
    // Characters for which every step is invalid keep their values.
    EXPECT_EQ(encrypt("\\"), "\\");
    EXPECT_EQ(encrypt("\x07"), "\x07");
}

TEST(Encrypt, EveryLengthKeepsItsLengthAndGivesOnlyValidOrUntouchedCharacters) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xC9\xD6";
    for (std::size_t n = 1; n <= 20; ++n) {
        std::string text = alphabet.substr(n % 7, n);
        std::string out = encrypt(text);
        ASSERT_EQ(out.size(), n);
        EXPECT_EQ(std::strlen(out.c_str()), n) << "a zero byte in the stored form";
        EXPECT_EQ(encrypt(text), out) << "the same text, another stored form";
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_TRUE(valid(static_cast<unsigned char>(out[i])) || out[i] == text[i]) << "length " << n << " at " << i;
    }
}

TEST(Encrypt, OneCharacterPasswordsThatDifferInTheLowestBitCanShareAStoredForm) {
    // ' ' is invalid and '!' valid: the first step (XOR with the length 1)
    // turns ' ' into '!' and leaves '!' alone.
    EXPECT_EQ(encrypt(" "), encrypt("!"));
}

TEST(ConvertString, LetterCaseDoesNotMatter) {
    EXPECT_EQ(convert("secret \xE9t\xE9"), convert("SECRET \xC9T\xC9"));
    EXPECT_EQ(convert("Quorvane"), encrypt("QUORVANE"));
}

}  // namespace
