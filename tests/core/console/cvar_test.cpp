/*
 * Tests a single variable without any registry: how text is parsed for each type, how values are
 * printed, and how a change is accepted or undone. A text set on a variable is parsed, clamped to
 * the range and then offered to the change callback or the veto hook; a refusal at any step brings
 * back the old value. Parsing and printing are also checked against each other, since a saved text
 * must load to the same value again. The callbacks count their calls in globals that the
 * CVarChange fixture resets before each test.
 */
#include "core/console/cvar.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace vk2 {
namespace {

struct ParseCase {
    const char* text;
    bool accepted;
    int32_t expected;  // the value afterwards (the old value 0 when refused)
};

TEST(CVarParse, IntTextIsReadClampedOrRefused)
{
    // Range [0, 1]: clamping shows on every accepted text.
    const ParseCase ranged[] = {
        {"5", true, 1},  {"-3", true, 0},   {"010", true, 1}, {"0x", false, 0},
        {"abc", false, 0}, {"", false, 0},  {"  ", false, 0}, {"+", false, 0},
        {"0", true, 0},  {"0x1", true, 1},
    };
    // "010" is octal 8 and is clamped to 1, while "0x" is a prefix without digits and is refused.
    // A refusal leaves the 0 set just before.
    for (const ParseCase& c : ranged) {
        CVar v("t", "0", 0, 1);
        ASSERT_TRUE(v.SetString("0"));
        EXPECT_EQ(v.SetString(c.text), c.accepted) << c.text;
        EXPECT_EQ(v.GetInt(), c.expected) << c.text;
    }
    // Full range: the syntax itself.
    const ParseCase full[] = {
        {"12abc", true, 12}, {"  +7", true, 7}, {"-0x1F", true, -31}, {"0X1f", true, 31},
        {"017", true, 15},   {"08", true, 0},   {"\t-42 ", true, -42}, {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
    };
    // A leading 0 means octal: "017" is 8 + 7 = 15, and "08" stops at the 8 and leaves 0. Reading
    // ends at the first character that does not fit, so "12abc" gives 12, and numbers too large
    // for 32 bits stop at the limits.
    for (const ParseCase& c : full) {
        CVar v("t", CVarType::Int, "0");
        ASSERT_TRUE(v.SetString("0"));
        EXPECT_EQ(v.SetString(c.text), c.accepted) << c.text;
        EXPECT_EQ(v.GetInt(), c.expected) << c.text;
    }
}

TEST(CVarParse, RefusedTextKeepsTheValue)
{
    CVar v("t", "0", 0, 1);
    // Starts from 1, so that keeping the value can be told from falling back to 0.
    ASSERT_TRUE(v.SetString("1"));
    EXPECT_FALSE(v.SetString("0x"));
    EXPECT_EQ(v.GetInt(), 1);
    EXPECT_STREQ(v.GetString(), "1");
}

TEST(CVarParse, FloatText)
{
    struct Case {
        const char* text;
        bool accepted;
        float expected;
    } cases[] = {
        {"1e2", true, 100.0f}, {".5", true, 0.5f},  {"-.5", true, -0.5f},  {"2.0f", true, 2.0f},
        {"1E-2", true, 0.01f}, {"+3", true, 3.0f},  {".", true, 0.0f},     {"e5", false, 7.0f},
        {"", false, 7.0f},     {"1e99", true, FLT_MAX}, {"0e999", true, 0.0f}, {"-1e99", true, -FLT_MAX},
        {"1e-99", true, 0.0f}, {"3.4028236e38", true, FLT_MAX}, {".e5", true, 0.0f}, {"1e", true, 1.0f},
        {"5.", true, 5.0f},    {"0x10", true, 0.0f}, {"inf", false, 7.0f}, {"-nan", false, 7.0f},
        {" \t00012.5000x", true, 12.5f},
    };
    // The 7 set first tells a refusal from a text that reads as zero: "." is accepted as 0, "e5"
    // is refused. "0x10" gives 0 because there is no hexadecimal here and reading stops at the x,
    // and "1e" ignores the exponent without digits. Too large a number becomes FLT_MAX.
    for (const Case& c : cases) {
        CVar v("t", CVarType::Float, "7");
        ASSERT_TRUE(v.SetString("7"));
        EXPECT_EQ(v.SetString(c.text), c.accepted) << c.text;
        EXPECT_FLOAT_EQ(v.GetFloat(), c.expected) << c.text;
    }
    CVar ranged("t", "0", -1.0f, 1.0f);
    ASSERT_TRUE(ranged.SetString("5"));
    EXPECT_EQ(ranged.GetFloat(), 1.0f);
    ASSERT_TRUE(ranged.SetString("-5"));
    EXPECT_EQ(ranged.GetFloat(), -1.0f);
}

TEST(CVarParse, ColorTextIsRedGreenBlueAlpha)
{
    CVar v("t", CVarType::Color, "0 0 0 0");
    ASSERT_TRUE(v.SetString("255 128 0"));
    EXPECT_EQ(v.GetUInt(), 0x00FF8000u);  // alpha 0, red 255, green 128, blue 0
    EXPECT_STREQ(v.GetString(), "255 128 0 0");
    ASSERT_TRUE(v.SetString("1 2 3 4"));
    EXPECT_EQ(v.GetUInt(), 0x04010203u);
    // Each part is clamped on its own to 0 to 255: 300 becomes 255, -5 becomes 0, 7 stays and the
    // alpha 999 becomes 255, which packs to 0xFFFF0007.
    ASSERT_TRUE(v.SetString("300 -5 7 999"));
    EXPECT_EQ(v.GetUInt(), 0xFFFF0007u);
    // Red, green and blue are required and only alpha may be left out, so two numbers are refused
    // and the color stays as it was.
    EXPECT_FALSE(v.SetString("10 20"));
    EXPECT_EQ(v.GetUInt(), 0xFFFF0007u);
    EXPECT_FALSE(v.SetString("10 x 20"));
}

TEST(CVarParse, HexFlagPrintsEightDigitsAndDoesNotClamp)
{
    // The range of 0 to 1 would turn either number below into 1. With the hex flag it is ignored,
    // and all 32 bits are kept.
    CVar v("t", "0", 0, 1, CVarFlags::kHex);
    ASSERT_TRUE(v.SetString("0xDEADBEEF"));
    EXPECT_EQ(v.GetUInt(), 0xDEADBEEFu);
    EXPECT_STREQ(v.GetString(), "0xdeadbeef");
    ASSERT_TRUE(v.SetString("16"));
    EXPECT_STREQ(v.GetString(), "0x00000010");
}

TEST(CVarParse, FloatTextReadsToTheNearestFloat)
{
    // Bit for bit: the nearest float, where single-precision accumulation
    // used to land a step or more away.
    struct Case {
        const char* text;
        float expected;
    } cases[] = {
        {"3.3", 3.3f},
        {"1.86", 1.86f},
        {"4.6", 4.6f},
        {".84", 0.84f},
        {"0.1", 0.1f},
        {"9999999", 9999999.0f},
        {"0.0000001", 1e-7f},
        {"123456.7", 123456.7f},
        {"16777217", 16777216.0f},  // halfway: to even
        {"0.100000001490116119384765625", 0.1f},
        {"1.00000005960464477539062501", 1.00000012f},  // just above halfway
        {"-2.5e-3", -0.0025f},
    };
    // The float neighbors of 16777217 are 16777216 and 16777218, so the rounding rule alone
    // decides that row.
    for (const Case& c : cases) {
        float value = 0.0f;
        ASSERT_TRUE(ParseCVarFloat(c.text, value)) << c.text;
        // Compares the bytes, because EXPECT_FLOAT_EQ would let a result pass that is up to four
        // steps off.
        EXPECT_EQ(std::memcmp(&value, &c.expected, sizeof value), 0) << c.text << " read as " << value;
    }
}

TEST(CVarFormat, FloatValuesSurviveSaveAndLoad)
{
    // A save writes GetString, a load sets the text back.
    auto cycle = [](CVar& v) {
        // Copied first, so that the text does not depend on the variable while that same variable
        // is being set from it.
        std::string text = v.GetString();
        EXPECT_TRUE(v.SetString(text.c_str()));
    };
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    // Typed values keep their bits and their text from the start.
    // More digits than the format holds lose them at the first save.
    struct Typed {
        const char* text;
        const char* saved;
        bool keepsBits;
    } typed[] = {
        {"3.3", "3.3", true},       {"1.86", "1.86", true},         {"4.6", "4.6", true},
        {"0.84", ".84", true},      {"0.0000001", "0.0000001", true}, {"9999999", "9999999", true},
        {"-0.25", "-.25", true},    {"123.4567", "123.4567", true}, {"0.0625", "0.0625", true},
        {"99.99999", "99.99999", true}, {"2.123456789", "2.123457", false},
        {"1234567.5", "1234568", false},
    };
    for (const Typed& t : typed) {
        CVar v("t", CVarType::Float, "0");
        ASSERT_TRUE(v.SetString(t.text));
        // Taken before the first save, so the comparison at the end covers every one of the ten
        // cycles.
        const uint32_t first = bits(v.GetFloat());
        EXPECT_STREQ(v.GetString(), t.saved) << t.text;
        for (int i = 0; i < 10; ++i)
            cycle(v);
        EXPECT_STREQ(v.GetString(), t.saved) << t.text;
        // "2.123456789" is saved as "2.123457", which reads back as another float. The saved text
        // is stable from then on, but the first bits are gone.
        if (t.keepsBits) {
            EXPECT_EQ(bits(v.GetFloat()), first) << t.text;
        }
    }
    // Computed values: fixed from the first save on.
    const float computed[] = {1.0f / 3.0f, 100.0f / 7.0f, std::nextafter(1.0f, 0.0f), -2.0f / 3.0f,
                              1e-9f, 3e7f};
    for (float value : computed) {
        CVar v("t", CVarType::Float, "0");
        ASSERT_TRUE(v.SetFloat(value));
        // The first save may change the value, for example 1e-9 is saved as "0". The reference is
        // therefore taken after it, and the nine cycles that follow must not change anything.
        cycle(v);
        const uint32_t first = bits(v.GetFloat());
        const std::string text = v.GetString();
        for (int i = 0; i < 9; ++i)
            cycle(v);
        EXPECT_EQ(bits(v.GetFloat()), first) << value;
        EXPECT_EQ(v.GetString(), text) << value;
    }
}

TEST(CVarFormat, FloatTextHasSevenRoundedDigits)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},       {0.0625f, "0.0625"},    {0.0f, "0"},       {1234567.0f, "1234567"},
        {0.4f, ".4"},        {-0.25f, "-.25"},       {2.123456789f, "2.123457"},
        {0.84f, ".84"},      {1.0f / 3.0f, ".3333333"}, {std::nextafter(1.0f, 0.0f), ".9999999"},
        {0.09999999f, ".1"}, {1e-9f, "0"},           {1234567.5f, "1234568"}, {100.0f, "100"},        {20000000.0f, "9999999"},
        {-20000000.0f, "-9999999"}, {2.5f, "2.5"},   {0.1f, ".1"},      {-3.0f, "-3"},
        {12.75f, "12.75"},   {10000000.0f, "10000000"},
    };
    // Values from 0.1 up to 1 lose the leading zero (.4), smaller ones keep it (0.0625).
    // 0.09999999 rounds up to .1, and 1e-9 has no digit left and prints as 0. The free function
    // and GetString have to agree on each text.
    for (const Case& c : cases) {
        char out[24];
        EXPECT_STREQ(FormatCVarFloat(c.value, out), c.text) << c.value;
        CVar v("t", CVarType::Float, "0");
        v.SetFloat(c.value);
        EXPECT_STREQ(v.GetString(), c.text);
    }
}

// Change callbacks that count their calls and answer as told.
int g_calls = 0;
// What CountingCallback returns: false refuses the change.
bool g_answer = true;
bool CountingCallback(CVar*, uint32_t)
{
    ++g_calls;
    return g_answer;
}

int g_vetoCalls = 0;
bool g_vetoAnswer = true;
// Same pattern for the veto hook, with its own counter and answer so that the two can be told
// apart.
bool CountingVeto(CVar*, uint32_t)
{
    ++g_vetoCalls;
    return g_vetoAnswer;
}

class CVarChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = 0;
        g_answer = true;
        g_vetoCalls = 0;
        g_vetoAnswer = true;
    }
    // The hook belongs to all variables and not to one object, so it would stay in force for the
    // tests that follow.
    void TearDown() override { SetCVarVetoHook(nullptr); }
};

TEST_F(CVarChange, NumericSettersNotifyOnlyOnChangeTextAlways)
{
    CVar v("t", CVarType::Int, "3", 0, CountingCallback);
    ASSERT_TRUE(v.SetString("3"));
    // Setting the start text has already called the callback, so the count begins anew here.
    g_calls = 0;
    EXPECT_TRUE(v.SetInt(3));
    EXPECT_EQ(g_calls, 0);
    // The same value as text does call the callback, although SetInt with that value did not.
    EXPECT_TRUE(v.SetString("3"));
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(v.SetInt(4));
    EXPECT_EQ(g_calls, 2);
    // A failed parse still asks, and is undone.
    EXPECT_FALSE(v.SetString("abc"));
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(v.GetInt(), 4);
}

TEST_F(CVarChange, RefusedChangesRestoreValueAndText)
{
    CVar f("t", CVarType::Float, "1.5", 0, CountingCallback);
    ASSERT_TRUE(f.SetString("1.5"));
    EXPECT_STREQ(f.GetString(), "1.5");
    g_answer = false;
    EXPECT_FALSE(f.SetFloat(2.0f));
    EXPECT_EQ(f.GetFloat(), 1.5f);
    EXPECT_STREQ(f.GetString(), "1.5");

    CVar s("t", CVarType::String, "old", 0, CountingCallback);
    g_answer = true;
    ASSERT_TRUE(s.SetString("old"));
    g_answer = false;
    // The refused text is longer than the old one, so the undo must work even if the storage of
    // the text had to grow.
    EXPECT_FALSE(s.SetString("a much longer text than before"));
    EXPECT_STREQ(s.GetString(), "old");
    // A number set on a string variable goes through the same question and the same undo.
    EXPECT_FALSE(s.SetInt(12));
    EXPECT_STREQ(s.GetString(), "old");
}

TEST_F(CVarChange, RefusedTextRestoresTheValueEvenWhenTheTextIsStale)
{
    CVar v("t", CVarType::Int, "5", 0, CountingCallback);
    ASSERT_TRUE(v.SetString("5"));
    EXPECT_STREQ(v.GetString(), "5");  // the text buffer now holds "5"
    ASSERT_TRUE(v.SetInt(7));          // the value moves on, the text is not refreshed
    g_answer = false;
    EXPECT_FALSE(v.SetString("9"));
    // An undo that read the old text back would give 5. The result has to be 7, the value itself.
    EXPECT_EQ(v.GetInt(), 7);
}

TEST_F(CVarChange, VetoHookDecidesAndCallbackRunsOnlyWhenAccepted)
{
    CVar vetoed("t", CVarType::Int, "0", CVarFlags::kVeto, CountingCallback);
    CVar plain("p", CVarType::Int, "0", 0, CountingCallback);
    SetCVarVetoHook(CountingVeto);

    // Without this false, the test could not tell whether the hook or the callback had decided.
    g_answer = false;  // the callback's answer is ignored under the hook
    EXPECT_TRUE(vetoed.SetInt(1));
    EXPECT_EQ(vetoed.GetInt(), 1);
    EXPECT_EQ(g_vetoCalls, 1);
    EXPECT_EQ(g_calls, 1);

    g_vetoAnswer = false;
    g_answer = true;
    EXPECT_FALSE(vetoed.SetInt(2));
    EXPECT_EQ(vetoed.GetInt(), 1);
    EXPECT_EQ(g_vetoCalls, 2);
    // Still 1: a change that the hook refuses never reaches the callback.
    EXPECT_EQ(g_calls, 1);

    // Without the flag the hook is not asked.
    EXPECT_TRUE(plain.SetInt(5));
    EXPECT_EQ(g_vetoCalls, 2);

    // Without a hook the callback decides again.
    SetCVarVetoHook(nullptr);
    g_answer = false;
    EXPECT_FALSE(vetoed.SetInt(3));
    EXPECT_EQ(vetoed.GetInt(), 1);
}

TEST(CVarConvert, GettersAndSettersAcrossTypes)
{
    CVar i("i", CVarType::Int, "0");
    EXPECT_TRUE(i.SetFloat(-2.7f));
    EXPECT_EQ(i.GetInt(), -2);
    EXPECT_TRUE(i.SetBool(true));
    EXPECT_EQ(i.GetInt(), 1);
    // The bits are kept as they are, so the largest unsigned number reads as -1 through GetInt.
    EXPECT_TRUE(i.SetUInt(0xFFFFFFFFu));
    EXPECT_EQ(i.GetInt(), -1);
    EXPECT_EQ(i.GetUInt(), 0xFFFFFFFFu);

    CVar f("f", CVarType::Float, "0");
    EXPECT_TRUE(f.SetInt(3));
    EXPECT_EQ(f.GetFloat(), 3.0f);
    EXPECT_TRUE(f.SetString("-7.9"));
    EXPECT_EQ(f.GetInt(), -7);
    EXPECT_TRUE(f.GetBool());

    CVar s("s", CVarType::String, "");
    EXPECT_TRUE(s.SetBool(false));
    EXPECT_STREQ(s.GetString(), "false");
    EXPECT_TRUE(s.SetFloat(0.5f));
    EXPECT_STREQ(s.GetString(), ".5");
    // A string variable stores an unsigned number as a color: 0x80FF0001 has alpha 128, red 255,
    // green 0 and blue 1, and alpha is written last.
    EXPECT_TRUE(s.SetUInt(0x80FF0001u));
    EXPECT_STREQ(s.GetString(), "255 0 1 128");
    // The text starts with 255, yet a string variable gives 0 and false: its text is not parsed by
    // the numeric getters.
    EXPECT_EQ(s.GetInt(), 0);
    EXPECT_FALSE(s.GetBool());

    CVar c("c", CVarType::Color, "0 0 0 0");
    EXPECT_TRUE(c.SetInt(0x01020304));
    EXPECT_STREQ(c.GetString(), "2 3 4 1");
    // As a float, a color is its packed number, not one of its parts.
    EXPECT_EQ(c.GetFloat(), static_cast<float>(0x01020304u));
}

TEST(CVarDefault, IsDefaultByType)
{
    CVar f("f", CVarType::Float, "2.0f");
    ASSERT_TRUE(f.SetString(f.DefaultText()));
    EXPECT_TRUE(f.IsDefault());
    // A float counts as default when it is close enough: off by 0.000001 passes, off by 0.1 does
    // not.
    f.SetFloat(2.000001f);
    EXPECT_TRUE(f.IsDefault());
    f.SetFloat(2.1f);
    EXPECT_FALSE(f.IsDefault());

    CVar i("i", CVarType::Int, "12");
    ASSERT_TRUE(i.SetString(i.DefaultText()));
    EXPECT_TRUE(i.IsDefault());
    i.SetInt(13);
    EXPECT_FALSE(i.IsDefault());

    // This default is larger than INT32_MAX. The hex flag keeps all of its bits, and the
    // comparison has to do the same.
    CVar h("h", CVarType::Int, "0xFFFFFFFF", CVarFlags::kHex);
    ASSERT_TRUE(h.SetString(h.DefaultText()));
    EXPECT_TRUE(h.IsDefault());

    CVar s("s", CVarType::String, "abc");
    ASSERT_TRUE(s.SetString("abc"));
    EXPECT_TRUE(s.IsDefault());
    s.SetString("abd");
    EXPECT_FALSE(s.IsDefault());

    // The default has three parts, but the value prints with four, as "1 2 3 0". The comparison
    // must therefore go by color and not by text.
    CVar c("c", CVarType::Color, "1 2 3");
    ASSERT_TRUE(c.SetString(c.DefaultText()));
    EXPECT_TRUE(c.IsDefault());
    c.SetString("1 2 3 4");
    EXPECT_FALSE(c.IsDefault());
}

TEST(CVarDefault, FloatToIntTruncatesTowardZero)
{
    EXPECT_EQ(FloatToInt(2.9f), 2);
    EXPECT_EQ(FloatToInt(-2.9f), -2);
    // A plain cast of NaN to int is undefined in C++, so this result has to come from FloatToInt
    // itself.
    EXPECT_EQ(FloatToInt(NAN), 0);
}

}  // namespace
}  // namespace vk2
