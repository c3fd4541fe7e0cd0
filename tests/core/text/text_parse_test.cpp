/*
 * Checks the parsers that turn text into floats, colors, booleans and integers. The number parsers
 * keep what they have read when a character does not fit, and give 0 for null. ParseFloats returns
 * how many values it stored, while ParseColor returns false on failure and leaves its output
 * untouched.
 */
#include "core/text/text_parse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vk2 {
namespace {

TEST(StrToFloat, StateMachine) {
    // "1.5.5" ends at the second point, and "4e" has no exponent digits and stays 4. Leading
    // spaces are not skipped, so " 1" gives 0.
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"12.5e2", 1250.0f}, {"-.5", -0.5f},   {"3x", 3.0f},      {"x3", 0.0f},
        {"+7", 7.0f},        {"1e-2", 0.01f},  {"2E+3", 2000.0f}, {"4e", 4.0f},
        {"5ex", 5.0f},       {".", 0.0f},      {" 1", 0.0f},      {"", 0.0f},
        {"1.5.5", 1.5f},     {"-2.25", -2.25f}, {"1e3x", 1000.0f}, {"6e-x", 6.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(StrToFloat(c.text), c.expected) << c.text;
    EXPECT_EQ(StrToFloat(nullptr), 0.0f);
    // An exponent with more digits than an integer can hold must not wrap: its sign decides
    // between infinity and 0.
    EXPECT_TRUE(std::isinf(StrToFloat("1e99999999999999999999")));
    EXPECT_EQ(StrToFloat("1e-99999999999999999999"), 0.0f);
}

TEST(ParseFloats, WordsAndLimits) {
    // The -1 shows which slots were not written, such as out[2] after two words.
    float out[4] = {-1, -1, -1, -1};
    // The byte after the terminator must not be read as a third number.
    const char text[] = {'1', ' ', '2', '\0', '9', '\0'};
    EXPECT_EQ(ParseFloats(text, out, 3), 2);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -1.0f);

    EXPECT_EQ(ParseFloats("  7,5 3", out, 3), 2);  // ",5" belongs to the first word
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 3.0f);

    EXPECT_EQ(ParseFloats("1 a 3 4 5", out, 4), 4);  // a non-number stores 0 and counts
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_EQ(ParseFloats("\t\r\n ", out, 4), 0);
    EXPECT_EQ(ParseFloats(nullptr, out, 4), 0);
    EXPECT_EQ(ParseFloats("1 2", out, 0), 0);
}

TEST(ParseColor, Forms) {
    // Three words are red, green and blue with alpha 255, and a fourth sets alpha: "10 20 30 40"
    // packs as 28 0A 14 1E. A single word is the whole color, in hex after 0x, octal after a
    // leading 0, otherwise decimal. Two words fail.
    const struct {
        const char* text;
        bool ok;
        uint32_t expected;
    } cases[] = {
        {"255 0 0", true, 0xFFFF0000u},
        {"10 20 30 40", true, 0x280A141Eu},
        {"0x80FF00FF", true, 0x80FF00FFu},
        {"4278190335", true, 0xFF0000FFu},
        {"017", true, 15u},
        {"\"1 2 3\"", true, 1u},          // a quoted token is one token
        {"256 -1 2", true, 0xFF00FF02u},  // channels keep their low byte
        {"1 2", false, 0},
        {"", false, 0},
        {"1 2 3 4 5", true, 0x04010203u},  // words after the fourth are ignored
        {"1 2 3              4", true, 0xFF010203u},  // only 19 characters are read
    };
    for (const auto& c : cases) {
        // Preset so that a failed parse can be seen to leave it alone.
        uint32_t out = 0xDEADBEEFu;
        EXPECT_EQ(ParseColor(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.expected : 0xDEADBEEFu) << c.text;
    }
    uint32_t out = 7;
    EXPECT_FALSE(ParseColor(nullptr, out));
    EXPECT_EQ(out, 7u);
}

TEST(TextToValue, BoolIntUInt) {
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"1", true},  {"true", true}, {"TRUE", true}, {"YES", true}, {"yEs", true},
                 {"on", false}, {"0", false},  {"2", false},   {"", false},   {nullptr, false}};
    for (const auto& c : bools) EXPECT_EQ(StrToBool(c.text), c.value) << (c.text ? c.text : "(null)");

    EXPECT_EQ(StrToInt(nullptr), 0);
    EXPECT_EQ(StrToInt(" -42abc"), -42);
    EXPECT_EQ(StrToInt("99999999999"), 2147483647);
    EXPECT_EQ(StrToUInt(nullptr), 0u);
    EXPECT_EQ(StrToUInt("0x1F"), 31u);
    EXPECT_EQ(StrToUInt("010"), 8u);
    // The minus wraps in unsigned arithmetic and gives all bits set; a value above 32 bits stops
    // at that same maximum.
    EXPECT_EQ(StrToUInt("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(StrToUInt("0x1FFFFFFFF"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vk2
