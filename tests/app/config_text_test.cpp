#include "app/config/config_text.h"

#include <gtest/gtest.h>

using namespace vk2;

TEST(ConfigText, QuotesWhatTheCommandLanguageCanReadBack)
{
    struct Case {
        const char* text;
        const char* written;  // null: refused
    };
    const Case cases[] = {
        {"", "\"\""},
        {"1024", "\"1024\""},
        {"a;b c", "\"a;b c\""},            // double quotes protect ";"
        {"$(r_width)", "\"$(r_width)\""},  // and references
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},     // a double quote: single quotes
        {"a\"b'c", nullptr},                // both kinds of quote
        {"a#b", nullptr},                   // a comment even inside quotes
        {"http://x", nullptr},
        {"a/b", "\"a/b\""},
        {"x\"y;z", nullptr},     // ";" after a double quote would end the line
        {"x\"$(y)", nullptr},    // and "$(" would be expanded
        {"line\nbreak", nullptr},
        {"cr\r", nullptr},
    };
    for (const Case& c : cases) {
        std::string out = "seta v ";
        const bool ok = AppendConfigQuoted(c.text, out);
        if (c.written) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(out, std::string("seta v ") + c.written) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(out, "seta v ") << c.text;
        }
    }
}
