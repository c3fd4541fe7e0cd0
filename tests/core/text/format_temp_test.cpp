/*
 * Checks narrow formatting into a ring of sixteen temporary buffers, and the conversions of the
 * wide variant. A narrow result lasts through fifteen further calls, and the sixteenth overwrites
 * it.
 */
#include "core/text/format_temp.h"

#include <gtest/gtest.h>

#include <string>

namespace vk2 {
namespace {

TEST(FormatTemp, SixteenBuffersRotate) {
    char* first = FormatTemp("%d", 1);
    char* results[16];
    for (int i = 0; i < 15; ++i) results[i] = FormatTemp("%d", i + 2);
    EXPECT_STREQ(first, "1");  // still valid after 15 further calls
    for (int i = 0; i < 15; ++i) EXPECT_NE(results[i], first);
    char* seventeenth = FormatTemp("x%s", "y");
    EXPECT_EQ(seventeenth, first);
    EXPECT_STREQ(first, "xy");
}

// Where the ring stands depends on earlier calls, so the test counts only the distance from a:
// fifteen calls later the next one gets a's buffer again.
TEST(FormatTemp, NullFormatKeepsOldTextAndLongTextIsCut) {
    char* a = FormatTemp("old %s", "text");
    for (int i = 0; i < 15; ++i) FormatTemp("%d", i);
    const char* noFormat = nullptr;
    // A null format still takes its turn in the ring but writes nothing, so the old text shows.
    char* b = FormatTemp(noFormat);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "old text");

    std::string big(3000, 'z');
    char* c = FormatTemp("%s", big.c_str());
    EXPECT_EQ(std::string(c), std::string(1023, 'z'));
}

TEST(FormatTemp, WideConversions) {
    EXPECT_EQ(std::u16string(FormatTempW(u"%d|%5.2f|%s|%hs|%c|%-3s|%%", -42, 3.14159,
                                         u"w\u00e9", "na", static_cast<int>(u'Q'), u"a")),
              u"-42| 3.14|w\u00e9|na|Q|a  |%");
    // The star takes its width from the arguments: 4, then the value 7.
    EXPECT_EQ(std::u16string(FormatTempW(u"%x %lld %*d", 255u, 123456789012LL, 4, 7)),
              u"ff 123456789012    7");
    std::u16string big(3000, u'k');
    EXPECT_EQ(std::u16string(FormatTempW(u"%s", big.c_str())), std::u16string(1023, u'k'));
}

}  // namespace
}  // namespace vk2
