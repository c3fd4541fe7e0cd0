// The quoting tokenizer at the UI's capacities: token splits, quotes, the
// token and window limits, and where scanning stops.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/tokenizer.h"

namespace vk2 {
namespace {

using UiSizedTokenizer = Tokenizer<2048, 128>;

std::vector<std::string> Split(UiSizedTokenizer& t, const char* text) {
    t.Tokenize(text);
    std::vector<std::string> out;
    for (int i = 0; i < t.Count(); ++i) out.push_back(t.Token(i));
    return out;
}

TEST(TokenizerTest, SplitsAtDelimitersAndQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\n\r  ", {}},
        {"1.5 \t\n-2", {"1.5", "-2"}},
        {"ab\"c d\"e", {"ab", "c d", "e"}},
        {"'say \"hi\"' \"it's\"", {"say \"hi\"", "it's"}},
        {"'' x", {"", "x"}},
        {"a 'open rest", {"a", "open rest"}},
        {"'1' \"2\" 3", {"1", "2", "3"}},
    };
    UiSizedTokenizer t(" \t\n\r");
    for (const Case& c : cases) EXPECT_EQ(Split(t, c.text), c.tokens) << c.text;
}

TEST(TokenizerTest, ReturnsWhereScanningStopped) {
    UiSizedTokenizer t(" \t\n\r");
    const char* text = "a 'unterminated";
    EXPECT_EQ(t.Tokenize(text), text + 15);
    EXPECT_EQ(t.Count(), 2);

    // 200 one-character tokens: 128 recorded, scanning stops after the 128th.
    std::string many;
    for (int i = 0; i < 200; ++i) many += i ? " x" : "x";
    EXPECT_EQ(t.Tokenize(many.c_str()), many.c_str() + 255);
    EXPECT_EQ(t.Count(), 128);

    // A null text changes nothing.
    EXPECT_EQ(t.Tokenize(nullptr), nullptr);
    EXPECT_EQ(t.Count(), 128);
}

TEST(TokenizerTest, ReadsAtMostTheWindow) {
    UiSizedTokenizer t(" ");
    const std::string longText(3000, 'y');
    EXPECT_EQ(t.Tokenize(longText.c_str()), longText.c_str() + 2047);
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(std::string(t.Token(0)).size(), 2047u);
}

}  // namespace
}  // namespace vk2
