/*
 * Checks the string helpers for comparing, copying, appending, searching, formatting, number text,
 * wide text and wildcard matching. Comparisons treat null as an empty string, while copies return
 * null for a null argument or a zero size. Writes into a sized buffer cut the text and keep room
 * for the terminator.
 */
#include "core/text/string_util.h"

#include <string>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/text/wildcard.h"

namespace vk2 {
namespace {

TEST(StrCompare, NullRules) {
    const char* n = nullptr;
    // The compare results are exactly -1, 0 or 1. The N2 columns look at two characters only, so
    // "abc" equals "abd" there. With case, "ABC" sorts before "abc" because 'A' is 65 and 'a' is
    // 97.
    const struct {
        const char* a;
        const char* b;
        int cmp, cmpNoCase, cmpN2;
        bool eqN2, eqNoCase;
    } cases[] = {
        {n, "", 0, 0, 0, true, true},
        {"", n, 0, 0, 0, true, true},
        {n, n, 0, 0, 0, true, true},
        {"a", n, 1, 1, 1, false, false},
        {n, "a", -1, -1, -1, false, false},
        {"abc", "abd", -1, -1, 0, true, false},
        {"ABC", "abc", -1, 0, -1, false, true},
        {"ab", "abc", -1, -1, 0, true, false},
        {"\xe9", "e", 1, 1, 1, false, false},  // bytes compare unsigned
    };
    for (const auto& c : cases) {
        // Names the row in the output of whichever check below fails.
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)"));
        EXPECT_EQ(StrCompare(c.a, c.b), c.cmp);
        EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.cmpNoCase);
        EXPECT_EQ(StrCompareN(c.a, c.b, 2), c.cmpN2);
        EXPECT_EQ(StrEqualN(c.a, c.b, 2), c.eqN2);
        EXPECT_EQ(StrEqualNoCase(c.a, c.b), c.eqNoCase);
        // Zero characters are equal for any pair of texts, null included.
        EXPECT_EQ(StrEqualNoCaseN(c.a, c.b, 0), true);
        EXPECT_EQ(StrCompareN(c.a, c.b, 0), 0);
    }
    EXPECT_TRUE(StrIsEmpty(nullptr));
    EXPECT_TRUE(StrIsEmpty(""));
    EXPECT_FALSE(StrIsEmpty(" "));
    EXPECT_EQ(StrLength(nullptr), 0u);
    EXPECT_TRUE(StrEqualNoCaseN("HELLO there", "hello world", 5));
}

TEST(StrCopy, BoundedCopiesAlwaysTerminate) {
    char buf[8];
    // The fill makes a write past the given size visible: size 4 takes three characters and the
    // terminator, so buf[4] must still be 'x'.
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(StrCopy(4, "abcdef", buf), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(StrCopy(0, "a", buf), nullptr);
    EXPECT_EQ(StrCopy(4, nullptr, buf), nullptr);
    EXPECT_EQ(StrCopy(4, "a", nullptr), nullptr);

    // The first argument limits the characters taken, the last is the buffer size, and the smaller
    // limit wins: 20 characters into 8 bytes gives 7.
    EXPECT_EQ(StrCopyN(2, "abcdef", buf, sizeof(buf)), buf);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(StrCopyN(20, "abcdefghijk", buf, sizeof(buf)), buf);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(StrCopyN(0, "a", buf, 8), nullptr);
    EXPECT_EQ(StrCopyN(1, "a", buf, 0), nullptr);
}

TEST(StrFormat, TakesWhateverLengthTheTextNeeds) {
    EXPECT_EQ(StrFormat("%s %d", "move", 12), "move 12");
    EXPECT_EQ(StrFormat("%s", ""), "");
    const std::string long_text(3000, 'x');
    EXPECT_EQ(StrFormat("<%s>", long_text.c_str()), "<" + long_text + ">");
}

TEST(StrAppend, StaysInsideTheBuffer) {
    char buf[8] = "abc";
    // Three characters are already there, so four more fit before the terminator in the eighth
    // byte.
    EXPECT_EQ(StrAppend(sizeof(buf), "defghij", buf), buf);
    EXPECT_STREQ(buf, "abcdefg");
    // No terminator within the given size: nothing changes.
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(StrAppend(sizeof(full), "q", full), nullptr);
    EXPECT_EQ(std::memcmp(full, "wxyz", 4), 0);
    // A full buffer that is terminated is no failure: nothing fits, the text stays and the buffer
    // is returned.
    char exact[4] = "abc";
    EXPECT_EQ(StrAppend(sizeof(exact), "q", exact), exact);
    EXPECT_STREQ(exact, "abc");
}

TEST(StrFind, AndPrintf) {
    const char* text = "find the needle";
    EXPECT_EQ(StrFind(text, "the"), text + 5);
    EXPECT_EQ(StrFind(text, "hay"), nullptr);
    // Kept in a variable because the check compares addresses, and two "" literals need not share
    // one.
    const char* empty = "";
    EXPECT_EQ(StrFind(text, empty), empty);
    EXPECT_EQ(StrFind(static_cast<const char*>(nullptr), "x"), nullptr);

    char buf[6];
    EXPECT_EQ(StrPrintf(buf, sizeof(buf), "%d", 1234), 4);
    EXPECT_STREQ(buf, "1234");
    // A cut text returns -1 although the buffer was filled, so a caller can tell it from a text
    // that fits, which returns its length.
    EXPECT_EQ(StrPrintf(buf, sizeof(buf), "%s", "too long text"), -1);
    EXPECT_STREQ(buf, "too l");  // cut, still terminated
    const char* noFormat = nullptr;
    EXPECT_EQ(StrPrintf(buf, sizeof(buf), noFormat), -1);
    EXPECT_EQ(StrPrintf(nullptr, 4, "x"), -1);
}

TEST(TextHelpers, LowerBackslashNumbersAndIntText) {
    char path[] = "Data/TEX/a.DDS";
    // Only the first 8 characters, "Data/TEX", are changed; the slash at index 8 and the capitals
    // after it stay.
    StrLowerBackslash(path, 8);
    EXPECT_STREQ(path, "data\\tex/a.DDS");

    // One leading minus and one point are allowed and no digit is required, so "" and "-" pass
    // while null does not.
    const struct {
        const char* s;
        bool number;
    } numbers[] = {{"", true}, {"-", true}, {"12", true}, {"-1.5", true}, {".5", true},
                   {"1.2.3", false}, {"1e3", false}, {"+1", false}, {"--1", false}, {nullptr, false}};
    for (const auto& c : numbers) EXPECT_EQ(IsNumberText(c.s), c.number) << (c.s ? c.s : "(null)");

    // The longest int text, "-2147483648", has 11 characters and needs the twelfth byte for its
    // terminator.
    char buf[12];
    EXPECT_STREQ(IntToText(0, buf), "0");
    EXPECT_STREQ(IntToText(-305, buf), "-305");
    // INT_MIN has no positive counterpart in an int, so plain negation would overflow.
    EXPECT_STREQ(IntToText(INT_MIN, buf), "-2147483648");
    EXPECT_STREQ(IntToText(INT_MAX, buf), "2147483647");
}

TEST(WideText, CopyAndZeroCompare) {
    char16_t dst[1024];
    std::u16string big(2000, u'w');
    EXPECT_EQ(WStrCopy1024(big.c_str(), dst), dst);
    EXPECT_EQ(std::u16string(dst), std::u16string(1023, u'w'));
    EXPECT_EQ(WStrCopy1024(nullptr, dst), nullptr);

    // The text is compared with "0": an empty or null text sorts before it, and "00" after it
    // because it is longer.
    EXPECT_EQ(WStrCompareZeroText(u"0"), 0);
    EXPECT_EQ(WStrCompareZeroText(u""), -1);
    EXPECT_EQ(WStrCompareZeroText(u"00"), 1);
    EXPECT_EQ(WStrCompareZeroText(u"1"), 1);
    EXPECT_EQ(WStrCompareZeroText(nullptr), -1);
}

TEST(WildcardMatch, Patterns) {
    // A star matches any run of characters, even none, and a question mark exactly one. In the
    // last row the missing 'y' would make a matcher that tries every split for each star take a
    // huge number of steps before failing.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.cam", "a.cam", true},    {"*.cam", "a.cam.bak", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},        {"a*", "", false},             {"*", "", true},
        {"a**", "a", true},          {"*a*b", "xaxxb", true},       {"*a*b", "xaxxbc", false},
        {"A*", "abc", false},        {"?", "", false},              {"", "", true},
        {"levels\\*\\*.map", "levels\\one\\x.map", true},
        {"*x*x*x*x*x*y", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    EXPECT_TRUE(WildcardMatch(nullptr, nullptr));
    EXPECT_TRUE(WildcardMatch("*", nullptr));
}

}  // namespace
}  // namespace vk2
