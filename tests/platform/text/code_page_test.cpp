// Code-page conversion: 1252 round trips, UTF-8 repair, missing characters,
// whole-character cuts at the buffer's end, and the character-set table.
#include <string>

#include <gtest/gtest.h>

#include "platform/text/code_page.h"

namespace vk2::plat {
namespace {

std::u16string ToWide(int codePage, const std::string& text, size_t capacity = 256) {
    std::u16string out(capacity, u'\xAAAA');
    const size_t n = MultiByteToUtf16(codePage, text.c_str(), out.data(), capacity);
    EXPECT_EQ(out[n], 0);
    return out.substr(0, n);
}

std::string ToBytes(int codePage, const std::u16string& text, size_t capacity = 256) {
    std::string out(capacity, '\xAA');
    const size_t n = Utf16ToMultiByte(codePage, text.c_str(), out.data(), capacity);
    EXPECT_EQ(out[n], 0);
    return out.substr(0, n);
}

TEST(CodePageTest, EveryWesternByteRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string wide = ToWide(kCodePageAnsi, all);
    ASSERT_EQ(wide.size(), 255u);
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide[0x81 - 1], u'\u0081');
    EXPECT_EQ(wide[0x9D - 1], u'\u009D');
    EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
    EXPECT_EQ(ToBytes(kCodePageAnsi, wide), all);
    EXPECT_EQ(ToBytes(1252, wide), all);
}

TEST(CodePageTest, ConvertsBothWays) {
    struct Case {
        int codePage;
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {0, "caf\xE9", u"caf\u00E9"},
        {65001, "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
        {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide) << c.codePage;
        EXPECT_EQ(ToBytes(c.codePage, c.wide), c.bytes) << c.codePage;
    }
}

TEST(CodePageTest, BadInputAndMissingCharacters) {
    // Invalid UTF-8 becomes U+FFFD, the next valid character is kept.
    EXPECT_EQ(ToWide(65001, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToWide(65001, "a\xC3"), u"a\uFFFD");
    EXPECT_EQ(ToWide(65001, "\xE0\x80\x80" "x"), u"\uFFFD\uFFFD\uFFFDx");  // overlong
    EXPECT_EQ(ToWide(65001, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");      // a surrogate
    // A cut double-byte character in 932.
    EXPECT_EQ(ToWide(932, "a\x93"), u"a\uFFFD");
    // Characters the page lacks, and unpaired surrogates.
    EXPECT_EQ(ToBytes(1252, u"\u4E2D!"), "?!");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(ToBytes(1252, lone), "a?b");
    EXPECT_EQ(ToBytes(65001, lone), "a\xEF\xBF\xBD" "b");
    // Unknown pages and null texts give the empty text.
    EXPECT_FALSE(IsCodePageSupported(12345));
    EXPECT_TRUE(IsCodePageSupported(0));
    EXPECT_EQ(ToWide(12345, "abc"), u"");
    EXPECT_EQ(ToBytes(12345, u"abc"), "");
    char16_t w[4] = {u'x', 0, 0, 0};
    EXPECT_EQ(MultiByteToUtf16(0, nullptr, w, 4), 0u);
    EXPECT_EQ(w[0], 0);
}

TEST(CodePageTest, CutsAtWholeCharacters) {
    // Room for three units: a surrogate pair does not fit after "ab".
    EXPECT_EQ(ToWide(65001, "ab\xF0\x9F\x98\x80", 4), u"ab");
    EXPECT_EQ(ToWide(65001, "abc\xF0\x9F\x98\x80", 6), u"abc\U0001F600");
    // Room for three bytes: the euro sign's three do not fit after e-acute.
    EXPECT_EQ(ToBytes(65001, u"\u00E9\u20AC", 4), "\xC3\xA9");
    EXPECT_EQ(ToBytes(932, u"a\u65E5\u672C", 4), "a\x93\xFA");
    EXPECT_EQ(ToBytes(1252, u"abcdef", 4), "abc");
    EXPECT_EQ(ToWide(1252, "abcdef", 1), u"");
}

TEST(CodePageTest, CharacterSets) {
    struct Case {
        int codePage;
        int charset;
    };
    const Case cases[] = {{1252, 0}, {1251, 204}, {932, 128}, {949, 129}, {936, 134},
                          {950, 136}, {1361, 130}, {1250, 238}, {65001, 0}, {4242, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetCharsetForCodePage(c.codePage), c.charset) << c.codePage;
    EXPECT_TRUE(IsMultiByteCodePage(GetCodePageForCharset(128)));
    EXPECT_FALSE(IsMultiByteCodePage(GetCodePageForCharset(204)));
    EXPECT_FALSE(IsMultiByteCodePage(GetCodePageForCharset(99)));
}

}  // namespace
}  // namespace vk2::plat
