// The stored form of the password.
#include "saver/password/password.h"
#include "support/platform_test.h"

#include <cstring>
#include <string>

namespace {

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

// Worked out step by step from the scrambler's rules, apart from this code,
// for the default pass constant 0x5A: texts of 3 to 20 characters.  Rows
// whose neighbours change the result tell a neighbour taken from the wrong
// side (ZORRO9, HELLO WORLD, [=], A1B2...).
TEST(Encrypt, TextsOfThreeToTwentyCharactersWorkedByHand) {
    if (ZEMBRAST_PASS_CONSTANT != 0x5A) GTEST_SKIP() << "worked for the pass constant 0x5A";
    const std::pair<const char*, const char*> rows[] = {
        {"ABC", "ABA"},
        {"!!!", "\"Y{"},
        {"[=]", "Xeb"},
        {"ZORRO9", "q+d6d+"},
        {"SECRET", "SECREQ"},
        {"XDOTOOL", "XDOTOOJ"},
        {"PASSWORD", "PAYXSORC"},
        {"QUORVANE", "Q\\ORVANB"},
        {"HELLO WORLD", "HELLOY94Oj|"},
        {"CAF\xC9", "CAF\xCA"},
        {"\xC0\xC9\xCE\xD5\xDC\xDF", "\xC0\xC9\xCE\xD5\xDC\xDA"},
        {"A1B2C3D4E5F6G7H8I9", "AQ3#%WDP45.FGW98*T"},
        {"12345678901234567890", "123#567890123-5h^i@y"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGOUJKLMNUPQRSG"},
    };
    for (const auto& [text, stored] : rows) EXPECT_EQ(encrypt(text), stored) << "\"" << text << "\"";
}

TEST(Encrypt, EveryLengthKeepsItsLengthAndHasNoZeroByte) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xC9\xD6";
    for (std::size_t n = 1; n <= 20; ++n) {
        std::string out = encrypt(alphabet.substr(n % 7, n));
        ASSERT_EQ(out.size(), n);
        EXPECT_EQ(std::strlen(out.c_str()), n) << "a zero byte in the stored form";
    }
}

TEST(Encrypt, OneCharacterPasswordsThatDifferInTheLowestBitCanShareAStoredForm) {
    // ' ' is invalid and '!' valid: the first step (XOR with the length 1)
    // turns ' ' into '!' and leaves '!' alone.
    EXPECT_EQ(encrypt(" "), encrypt("!"));
}

TEST(ConvertString, UpperCasesThenScramblesSoLetterCaseDoesNotMatter) {
    if (ZEMBRAST_PASS_CONSTANT != 0x5A) GTEST_SKIP() << "worked for the pass constant 0x5A";
    for (const char* text : {"secret", "SECRET", "sEcReT"}) EXPECT_EQ(convert(text), "SECREQ") << text;
    EXPECT_EQ(convert("caf\xE9"), "CAF\xCA");  // \xE9 upper-cased is \xC9
    EXPECT_EQ(convert("quorvane"), "Q\\ORVANB");
}

}  // namespace
