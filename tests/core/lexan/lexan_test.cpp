/*
 * Feeds short texts from memory to the lexer and compares what comes back. One helper reads a text
 * until the lexer stops and flattens the tokens and the first logged error into strings, so a
 * table row can state a whole run. Another returns just the first token, for the conversion
 * checks. The line counting test drives a lexer directly, because it has to look at positions,
 * push a token back and log messages between reads.
 */
#include "core/lexan/lexan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/files/files_test_support.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

std::string Describe(const LexanToken& t)
{
    // The kind value indexes this table, so its order must follow the token kind constants; a
    // value of 7 or more shows as "?".
    static const char* kinds[] = {"?", "char", "name", "string", "number", "punct", "dotted"};
    std::string s = kinds[t.Kind() < 7 ? t.Kind() : 0];
    if (t.Kind() == kTokenNumber) {
        static const char* numbers[] = {"?", "dec", "hex", "oct", "float"};
        s += std::string("/") + numbers[t.NumberKind() < 5 ? t.NumberKind() : 0];
    }
    // The text between begin and end comes without quotes or number suffix: 10f gives
    // "number/float:10".
    return s + ":" + std::string(t.begin, t.end);
}

// Every raw token of a text, then "ERROR <message>" when the lexer logged one.
std::vector<std::string> RawTokens(const std::string& text, uint32_t flags = 0)
{
    // The capture must exist before the first read, since its messages are fetched only after the
    // loop.
    test::LogCapture log;
    Lexan lexan;
    std::vector<std::string> out;
    if (!lexan.OpenMemory(static_cast<uint32_t>(text.size()), "raw", text.data(), flags))
        return {"<not opened>"};
    LexanToken t;
    while (lexan.ReadRawToken(&t))
        out.push_back(Describe(t));
    std::string all = log.All();
    // Only the first message is kept. The 8 skips "Parser: ", and the copy stops before the
    // newline; with no newline the count is oversized and substr cuts it at the end of the text.
    size_t at = all.find("Parser: ");
    if (at != std::string::npos)
        out.push_back("ERROR " + all.substr(at + 8, all.find('\n', at) - at - 8));
    return out;
}

using Tokens = std::vector<std::string>;

TEST(LexanTokenizer, CutsTextsIntoTokens)
{
    // A row lists its tokens in reading order with the error last, because an error ends the run:
    // 1.2.3 is one dotted token with the flag, but without it no token comes out, only the error.
    struct Case {
        const char* text;
        uint32_t flags;
        Tokens tokens;
    } cases[] = {
        {"a>>=b", 0, {"name:a", "punct:>>=", "name:b"}},
        {"a>>b", 0, {"name:a", "punct:>>", "name:b"}},
        {"x+=1;y!=z", 0, {"name:x", "punct:+=", "number/dec:1", "punct:;", "name:y", "punct:!=", "name:z"}},
        {".5", 0, {"number/float:.5"}},
        {"1.2.3", kLexanDottedIntegers, {"dotted:1.2.3"}},
        {"1.2.3", 0, {"ERROR invalid number"}},
        {".1.2", kLexanDottedIntegers, {"ERROR invalid doted integer token"}},
        {"1e5 2E-3", 0, {"number/float:1e5", "number/float:2E-3"}},
        {"1e", 0, {"ERROR expected exponent value"}},
        {"1e+x", 0, {"ERROR expected exponent value"}},
        {"08", 0, {"ERROR illegal digit for octal"}},
        {"017 0 42", 0, {"number/oct:017", "number/oct:0", "number/dec:42"}},
        {"10f 3L", 0, {"number/float:10", "number/float:3"}},
        {"0x1Fz", 0, {"number/hex:0x1F", "name:z"}},
        {"0xg", 0, {"ERROR incomplete hex number or invalid char"}},
        {"../data/x-1.txt", kLexanPathMode, {"name:../data/x-1.txt"}},
        {"../data/x.txt", 0, {"punct:.", "punct:.", "punct:/", "name:data", "punct:/", "name:x", "punct:.", "name:txt"}},
        {"\"a\\\"b\" 'c' '\\n'", 0, {"string:a\\\"b", "char:c", "char:\\n"}},
        {"\"a\\\" 'c'", kLexanRawStrings, {"string:a\\", "char:c"}},
        {"'xy'", 0, {"ERROR literal is not one character long"}},
        {"\"ab\ncd\"", 0, {"ERROR new line in string"}},
        {"a \"unterminated", 0, {"name:a"}},  // ends silently
        {"a /* open comment", 0, {"name:a"}},
        {"a // line\n/* x\n*/ b", 0, {"name:a", "name:b"}},
        {"a @", 0, {"name:a", "ERROR invalid punctuation '@'"}},
        {"a\x01" "b", 0, {"name:a", "name:b"}},  // control bytes are blanks
    };
    for (const Case& c : cases)
        EXPECT_EQ(RawTokens(c.text, c.flags), c.tokens) << c.text;
}

TEST(LexanTokenizer, CountsLinesAndReportsThem)
{
    const std::string text = "a \\\nb\nc\n\n  d";
    Lexan lexan;
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(text.size()), "lines.txt", text.data(), 0));
    LexanToken a, b, c, d;
    ASSERT_TRUE(lexan.ReadRawToken(&a));
    ASSERT_TRUE(lexan.ReadRawToken(&b));
    ASSERT_TRUE(lexan.ReadRawToken(&c));
    EXPECT_EQ(a.line, 1);
    EXPECT_EQ(b.line, 1);  // joined to the first line
    EXPECT_EQ(b.lineBreaks, 0);
    EXPECT_EQ(c.line, 2);  // one lower than its place in the file
    EXPECT_EQ(c.lineBreaks, 1);
    // Reading an unread token again must not count its line break a second time.
    lexan.UnreadToken(c);
    ASSERT_TRUE(lexan.ReadRawToken(&c));
    EXPECT_EQ(c.line, 2);
    ASSERT_TRUE(lexan.ReadRawToken(&d));
    EXPECT_EQ(d.line, 4);
    EXPECT_EQ(d.lineBreaks, 2);
    EXPECT_FALSE(lexan.ReadRawToken(&d));

    test::LogCapture log;
    EXPECT_FALSE(lexan.Error("bad %s", "thing"));
    // The lexer is at its end here, and the message still carries the line of the last token, 4.
    EXPECT_TRUE(log.Contains("lines.txt(4)Parser: bad thing")) << log.All();
    lexan.Warning("dropped %d", 1);
    EXPECT_FALSE(log.Contains("dropped"));
    Lexan closed;
    EXPECT_FALSE(closed.Error("nobody"));
    EXPECT_FALSE(closed.OpenMemory(0, "x", "", 0));
    EXPECT_FALSE(closed.OpenMemory(1, nullptr, "x", 0));
}

LexanToken Single(const std::string& text, uint32_t flags = 0)
{
    // The token holds pointers and outlives the local lexer, so its text is kept in a static. The
    // next call overwrites it: finish with one token before asking for another.
    static std::string keep;
    keep = text;
    Lexan lexan;
    LexanToken t;
    lexan.OpenMemory(static_cast<uint32_t>(keep.size()), "t", keep.data(), flags);
    lexan.ReadRawToken(&t);
    return t;
}

TEST(LexanToken, ConvertsNumbersStringsAndDottedParts)
{
    int i = 0;
    float f = 0;
    EXPECT_EQ(Single("2.9").ToInt(), 2);
    EXPECT_EQ(Single("0x10").ToFloat(), 16.0f);
    // The hex digits convert as unsigned; a signed 32-bit value would give -1.
    EXPECT_EQ(Single("0xFFFFFFFF").ToFloat(), 4294967295.0f);
    EXPECT_TRUE(Single("017").ParseInt(&i));
    EXPECT_EQ(i, 15);
    // ParseInt refuses a fraction, while ToInt above cuts 2.9 down to 2.
    EXPECT_FALSE(Single("1.5").ParseInt(&i));
    EXPECT_TRUE(Single("1.5").ParseFloat(&f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(Single("25e-1").ParseFloat(&f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(Single("3e10").ParseFloat(&f));
    EXPECT_EQ(f, 3e10f);
    // An exponent past the float range: infinity for a digit, zero for zero,
    // never NaN.
    EXPECT_TRUE(Single("2e999").ParseFloat(&f));
    EXPECT_TRUE(std::isinf(f));
    EXPECT_TRUE(Single("0e999").ParseFloat(&f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(Single("0.0e99").ParseFloat(&f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(Single("abc").ParseFloat(&f));
    EXPECT_EQ(Single("abc").ToInt(), 0);

    LexanToken dotted = Single("1.22.333.4444", kLexanDottedIntegers);
    EXPECT_EQ(dotted.GetDottedCount(), 4);
    // The fifth entry asks for a part past the last one, which gives 0.
    const int parts[] = {1, 22, 333, 4444, 0};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(dotted.GetDottedPart(n), parts[n]) << n;
    EXPECT_EQ(Single("12").GetDottedPart(0), 0);

    char out[32] = {};
    LexanToken s = Single("\"a\\tb\\x41\\101\\\\\\\"\"");
    int n = s.GetString(out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a\tbAA\\\"");
    // The count may equal the capacity, which leaves no room for a terminating zero, so use the
    // count to find the end.
    EXPECT_EQ(s.GetString(out, 2), 2);
    EXPECT_EQ(Single("\"ab\\x4\"").GetString(out, 32), 2);  // an incomplete escape ends the copy
    EXPECT_TRUE(Single("abc").Equals("abc"));
    EXPECT_FALSE(Single("abc").Equals("ab"));
    EXPECT_TRUE(Single(";").IsChar(';'));
    EXPECT_TRUE(Single("ab").IsNotChar('a'));
}

}  // namespace
}  // namespace vk2
