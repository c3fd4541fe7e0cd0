/*
 * Feeds small texts and temporary files to Lexan and compares the tokens, values or logged errors
 * that come out. Most preprocessor cases go through Tokens, which flattens a whole text into
 * strings and appends a logged parser error as the last one, so a table row can state input and
 * result side by side. Further tests walk a Lexan by hand to check file and line in messages,
 * include handling and the typed read calls. The limits are tested from both sides in several
 * places: the largest input that passes and one that goes beyond it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/cvar.h"
#include "core/files/files_test_support.h"
#include "core/lexan/lexan.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// One variable per kind of token: a float, a string and an integer, so that `$name` can be checked
// for the token kind as well as the text.
CVar g_testFloat("lexan_testFloat", CVarType::Float, "2.5");
CVar g_testString("lexan_testString", CVarType::String, "hello world");
// Longer than the 31 characters of the classic define record.
CVar g_testLong("lexan_aVariableWithAVeryLongName_40chars", CVarType::Int, "7");
CVarLink g_link1(g_testFloat), g_link2(g_testString), g_link3(g_testLong);

// Writes a token so that its kind shows in the comparison: strings get their quotes back and
// floats an added f. The variable 2.5 thus reads 2.5f, while the integer 7 stays 7.
std::string Describe(const LexanToken& t)
{
    std::string text(t.begin, t.end);
    switch (t.Kind()) {
    case kTokenString: return "\"" + text + "\"";
    case kTokenNumber: return t.NumberKind() == kNumberFloat ? text + "f" : text;
    default: return text;
    }
}

// The preprocessed tokens of a text; "ERROR <message>" ends the list when one
// was logged.
std::vector<std::string> Tokens(const std::string& text, const char* name = "pp.txt")
{
    RegisterStaticCVars();
    test::LogCapture log;
    Lexan lexan;
    std::vector<std::string> out;
    lexan.OpenMemory(static_cast<uint32_t>(text.size()), name, text.data(), 0);
    LexanToken t;
    while (lexan.ReadToken(&t))
        out.push_back(Describe(t));
    std::string all = log.All();
    // ReadToken returns false at the end of the text and on an error alike, so the log has to tell
    // them apart. The 8 is the length of "Parser: ": from `pp.txt(1)Parser: text` only `text` is
    // kept, without file and line. Only the first error is taken.
    size_t at = all.find("Parser: ");
    if (at != std::string::npos)
        out.push_back("ERROR " + all.substr(at + 8, all.find('\n', at) - at - 8));
    return out;
}

using List = std::vector<std::string>;

// Builds balanced #if blocks around one word. 32 levels are accepted and 33 are refused.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "#if 1\n";
    text += "deep\n";
    for (int i = 0; i < depth; ++i)
        text += "#endif\n";
    return text;
}

TEST(LexanPreprocessor, DirectivesMacrosAndVariables)
{
    // Some rows need a second look. In F((1, 2)) the inner parentheses protect the comma, so the
    // single parameter receives all five tokens. A skipped branch is not evaluated: neither the
    // absent include file nor the unknown variable in it is an error. A macro that names itself is
    // expanded again, unlike in C, so `A A A` runs until the nesting bound of 256 stops it.
    struct Case {
        std::string text;
        List tokens;
    } cases[] = {
        {"#define SIZE 4\nSIZE", {"4"}},
        {"#define ADD(a, b) a + b\nADD(1, 2)", {"1", "+", "2"}},
        {"#define ADD(a, b) a + b\nADD(1)", {"ERROR Number of arguments not equal macro definition, expected 2, but has 1"}},
        {"#define F(a) [a]\nF((1, 2))", {"[", "(", "1", ",", "2", ")", "]"}},
        {"#define Q(s) s\nQ(\"quoted\")", {"\"quoted\""}},
        {"#define F(a) a\nF x", {"ERROR Expected '(' while macro expansion"}},
        {"#define CAT(a, b) a ## b\nCAT(x, y)", {"xy"}},
        {"#define AB a ## b\nAB", {"ab"}},
        {"#define X 1\n#define X 2\nX", {"2"}},  // the newest define is found first
        {"$lexan_testFloat", {"2.5f"}},
        {"$lexan_testString x", {"\"hello world\"", "x"}},
        {"$lexan_aVariableWithAVeryLongName_40chars", {"7"}},
        {"$lexan_testFloat lexan_testFloat", {"2.5f", "2.5f"}},  // the captured define stays
        {"$nope", {"ERROR Cant find CVar 'nope' in $..."}},
        {"#if 0\n#include \"missing.txt\"\nskipped $nope\n#else\ntaken\n#endif\nafter", {"taken", "after"}},
        {"#if 1\none\n#elif 1\ntwo\n#else\nthree\n#endif", {"one"}},
        {"#if 0\none\n#elif 1\ntwo\n#else\nthree\n#endif", {"two"}},
        {"#define D\n#ifdef D\nyes\n#endif\n#ifndef D\nno\n#endif", {"yes"}},
        {"#if 0\n#if 1\ninner\n#endif\nouter\n#endif\nend", {"end"}},
        {"#if 0 && 0 || 1\nyes\n#endif\nafter", {"after"}},  // no precedence: 0 && (0 || 1)
        {"#if 1 || 0 && 0\nyes\n#endif", {"yes"}},
        {"#if (1)\nyes\n#endif", {"yes"}},
        {"#if 2 > 1\nyes\n#endif", {"yes"}},
        {"#define N 3\n#if N >= 3\nyes\n#endif", {"yes"}},
        {"#if abc == abc\nyes\n#endif", {"yes"}},
        {"#if 1 )\nyes\n#endif", {"ERROR Redundant ')' in #if directive"}},
        {"#if name > 1\n#endif", {"ERROR Expect numeral operands in #if directive"}},
        {"#if\n1\n#endif", {"ERROR expected value in #if directive"}},
        {"#if 0\nnever", {"ERROR unexpected end of file while #ifdef-#endif expansion"}},
        {Nested(32), {"deep"}},
        {Nested(33), {"ERROR Achieve maximum depth of #if-endif directives(32)"}},
        {"#endif", {"ERROR invalid directive #endif"}},
        {"#pragma once\nkept", {"once", "kept"}},  // unsupported: a dropped warning, read on
        {"# # x", {"x"}},
        {"#\nx", {"ERROR found '#' without name"}},
        {"#5", {"ERROR invalid token '5'"}},
        {"#include\n", {"ERROR #include - expected a filename, found 'newline'"}},
        {"#include <>", {"ERROR '#include' - no name between '<>'"}},
        {"#include <a\n", {"ERROR '#include' - missing '>'"}},
        {"#include 5", {"ERROR '#include' - invalid token "}},
        {"#include \"f.txt\" x", {"ERROR #include - unexpected token - expect new line"}},
        {"#define\nx", {"ERROR #define - expected a define name, found 'newline'"}},
        {"#define F(a\n", {"ERROR #define - expected ',' or ')' while arguments enumerating, found 'newline'"}},
        {"#define F(\n", {"ERROR #define - expected argument name, found 'newline'"}},
        {"#define A A A\nA", {"ERROR macro expansion nested deeper than 256"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;

    // Limits of the define records: refused with an error, never written past.
    std::string params = "#define F(";
    // p0 to p16 make 17 parameters, one more than a define can hold; the last one closes the list
    // instead of adding a comma.
    for (int i = 0; i < 17; ++i)
        params += "p" + std::to_string(i) + (i < 16 ? ", " : ")\n");
    EXPECT_EQ(Tokens(params).back(), "ERROR #define - more than 16 parameters");
    std::string body = "#define LONG";
    // 3000 times 4 characters is 12000, well past the 8187 allowed.
    for (int i = 0; i < 3000; ++i)
        body += " xyz";
    EXPECT_EQ(Tokens(body + "\nLONG").back(), "ERROR #define - macro text longer than 8187 characters");
    std::string args = "#define G(a) a\nG(";
    // Twenty times "1," and the closing "1" make 21 arguments.
    for (int i = 0; i < 20; ++i)
        args += "1,";
    EXPECT_EQ(Tokens(args + "1)").back(), "ERROR more than 16 arguments in macro expansion");
    std::string many;
    // The bound is inclusive on purpose: D0 to D4096 are 4097 defines, one too many.
    for (int k = 0; k <= 4096; ++k)
        many += "#define D" + std::to_string(k) + " 1\n";
    EXPECT_EQ(Tokens(many).back(), "ERROR #define - more than 4096 defines");
    // Expansions still being read share one 32 KB buffer: five nested
    // bodies of 8000 characters do not fit.
    std::string chain;
    // Each body ends in the name of the next macro, so the outer expansions are still open when
    // the inner one starts. A body has 2700 * 3 characters plus the name, about 8100, and so
    // passes the limit for a single define. Four of them take about 32400 bytes and fit in 32764;
    // the fifth does not.
    for (int level = 1; level <= 5; ++level) {
        chain += "#define X" + std::to_string(level);
        for (int k = 0; k < 2700; ++k)
            chain += " ab";
        chain += " X" + std::to_string(level + 1) + "\n";
    }
    EXPECT_EQ(Tokens(chain + "X1").back(), "ERROR macro expansions longer than 32764 bytes");
}

std::string Repeat(const std::string& part, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

// Hostile nesting in a data file is a parser error, never a stack overflow.
TEST(LexanPreprocessor, DeepExpressionsAndLongBranchChainsAreBounded)
{
    const std::string deeper = "ERROR #if expression nested deeper than 64";
    // The bound counts nested reading, not just parentheses: the right side of || or && is itself
    // read as a nested expression, so a flat chain reaches 64 as well. For the macro P that bound
    // strikes before the expansion limit of 256 does. In the long #else row the branches alternate
    // between taken and skipped, beginning with taken, so 100001 of them yield 50001 times x.
    struct Case {
        std::string text;
        List tokens;
    } cases[] = {
        {"#if " + Repeat("(", 100000) + "\nx\n#endif", {deeper}},
        {"#if 1" + Repeat(" || 1", 100000) + "\nx\n#endif", {deeper}},
        {"#if 1" + Repeat(" && 1", 100000) + "\nx\n#endif", {deeper}},
        {Repeat("#if ", 100000) + "1\n", {deeper}},
        {"#define P 1 || P\n#if P\n#endif", {deeper}},
        // Within the bound the expression is read as before.
        {"#if " + Repeat("(", 60) + "1" + Repeat(")", 60) + "\nyes\n#endif", {"yes"}},
        {"#if 0" + Repeat(" || 0", 60) + " || 1\nyes\n#endif", {"yes"}},
        // Long chains of branches are skipped in one loop.
        {"#if 1\none\n" + Repeat("#elif 1\nno\n", 100000) + "#endif\nafter", {"one", "after"}},
        {"#if 0\n#if 1\n" + Repeat("#elif 1\nno\n", 100000) + "#endif\n#endif\nafter", {"after"}},
        {"#if 0\n" + Repeat("#else\nx\n", 100001) + "#endif\nafter",
         [] { List l(50001, "x"); l.push_back("after"); return l; }()},
        {"#if 0\n#if 0\n" + Repeat("#else\nno\n", 100000) + "#endif\n#endif\nafter", {"after"}},
    };
    // Some texts run to hundreds of thousands of characters, so a failure prints only the first
    // 60.
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text.substr(0, 60);

    // The message names the file and the line of the directive.
    test::LogCapture log;
    Lexan lexan;
    // The directive stands on the second line, hence the (2) expected in the message. The word
    // before it is still delivered; the error comes with the next read.
    const std::string text = "first\n#if " + Repeat("(", 100000) + "\n#endif\n";
    lexan.OpenMemory(static_cast<uint32_t>(text.size()), "decals.dat", text.data(), 0);
    LexanToken t;
    ASSERT_TRUE(lexan.ReadToken(&t));
    EXPECT_FALSE(lexan.ReadToken(&t));
    EXPECT_TRUE(log.Contains("decals.dat(2)Parser: #if expression nested deeper than 64")) << log.All();
}

TEST(LexanPreprocessor, IncludesNameTheirFileInErrorsAndStopAtADepth)
{
    files_test::TempDir dir;
    dir.Write("main.txt", "first\n#include \"inc/part.txt\"\nlast\n");
    dir.Write("inc/part.txt", "middle\n\n  @\n");
    dir.Write("self.txt", "x\n#include \"self.txt\"\n");
    dir.Write("lib/common.h", "fromlib\n");
    dir.Write("angle.txt", "#include <common.h>\n");

    test::LogCapture log;
    Lexan lexan;
    ASSERT_TRUE(lexan.OpenFile(dir.Path("main.txt").c_str(), 0));
    LexanToken t;
    std::vector<std::string> read;
    while (lexan.ReadToken(&t))
        read.push_back(std::string(t.begin, t.end));
    EXPECT_EQ(read, (std::vector<std::string>{"first", "middle"}));
    EXPECT_TRUE(log.Contains("part.txt(3)Parser: invalid punctuation '@'")) << log.All();

    log.Clear();
    ASSERT_TRUE(lexan.OpenFile(dir.Path("self.txt").c_str(), 0));
    int count = 0;
    while (lexan.ReadToken(&t))
        ++count;
    // Every level yields one x before it includes itself again. The opened file counts as the
    // first level, so 32 files give 32 tokens and the next include is refused.
    EXPECT_EQ(count, 32);
    EXPECT_TRUE(log.Contains("more than 32 nested files")) << log.All();

    log.Clear();
    // Here a file includes itself twice and holds no token. The refused include has to stop the
    // whole read: if the outer levels went on to their second line, the work would double with
    // each level.
    dir.Write("twice.txt", "#include \"twice.txt\"\n#include \"twice.txt\"\n");
    ASSERT_TRUE(lexan.OpenFile(dir.Path("twice.txt").c_str(), 0));
    EXPECT_FALSE(lexan.ReadToken(&t));
    EXPECT_TRUE(log.Contains("more than 32 nested files")) << log.All();

    log.Clear();
    std::string wide;
    // Nesting stays at two files here, so this reaches the limit on the total instead. Each
    // include gives one x, and the count of 1024 shows that wide.txt itself is not charged.
    for (int k = 0; k < 1100; ++k)
        wide += "#include \"leaf.txt\"\n";
    dir.Write("wide.txt", wide);
    dir.Write("leaf.txt", "x\n");
    ASSERT_TRUE(lexan.OpenFile(dir.Path("wide.txt").c_str(), 0));
    count = 0;
    while (lexan.ReadToken(&t))
        ++count;
    EXPECT_EQ(count, 1024);
    EXPECT_TRUE(log.Contains("more than 1024 files included")) << log.All();

    // The name in angle brackets has to be found through this directory, as there is no common.h
    // beside angle.txt.
    lexan.SetIncludeDirectory(dir.Path("lib").c_str());
    ASSERT_TRUE(lexan.OpenFile(dir.Path("angle.txt").c_str(), 0));
    lexan.SetIncludeDirectory(dir.Path("lib").c_str());
    ASSERT_TRUE(lexan.ReadToken(&t));
    EXPECT_TRUE(t.Equals("fromlib"));

    log.Clear();
    dir.Write("bad.txt", "#include \"none.txt\"\n");
    ASSERT_TRUE(lexan.OpenFile(dir.Path("bad.txt").c_str(), 0));
    EXPECT_FALSE(lexan.ReadToken(&t));
    // The path between these two pieces depends on the temporary folder, so the message is checked
    // in two parts.
    EXPECT_TRUE(log.Contains("'#include' - file '")) << log.All();
    EXPECT_TRUE(log.Contains("none.txt' not found")) << log.All();
    EXPECT_FALSE(lexan.OpenFile(dir.Path("absent.txt").c_str(), 0));
}

TEST(LexanReading, NumbersListsStringsLinesAndBlocks)
{
    const std::string text =
        "-3 +2.5 (1 2 3) (1 2) ((1 2 3 4) (5 6 7 8)) \"name\" (\"a\" \"b\" \"c\" \"d\")\n"
        "rest of  the line\nnext { a { \"s\" 'c' }\n b } tail";
    Lexan lexan;
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(text.size()), "read", text.data(), 0));
    int i = 0;
    float f = 0;
    ASSERT_TRUE(lexan.ReadInt(&i));
    EXPECT_EQ(i, -3);
    ASSERT_TRUE(lexan.ReadFloat(&f));
    // 2.5 is exact in binary, so a plain comparison is enough.
    EXPECT_EQ(f, 2.5f);
    float three[3] = {};
    ASSERT_TRUE(lexan.ReadFloatList(3, three));
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(three[2], 3.0f);
    EXPECT_FALSE(lexan.ReadFloatList(3, three));  // only two numbers before ')'
    // The failed list read stopped somewhere inside the text, so it is opened again to continue
    // from a known place.
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(text.size()), "read", text.data(), 0));
    // Signs are tokens of their own: -3 and +2.5 make four, (1 2 3) five and (1 2) four, together
    // 13. The next token opens the nested list.
    for (int k = 0; k < 13; ++k)
        lexan.SkipToken();
    float groups[8] = {};
    // Two groups of four numbers fill all eight floats; the last one is 8.
    ASSERT_TRUE(lexan.ReadFloatListList(2, groups));
    EXPECT_EQ(groups[7], 8.0f);
    char name[4] = {};
    // The size includes the terminating zero, so four bytes leave room for three letters.
    ASSERT_TRUE(lexan.ReadString(sizeof name, name));
    EXPECT_STREQ(name, "nam");  // cut to the room
    char four[4][64] = {};
    ASSERT_TRUE(lexan.ReadStringList4(four));
    EXPECT_STREQ(four[3], "d");
    std::string line;
    ASSERT_TRUE(lexan.ReadRestOfLine(&line));
    // The text has two spaces after "of", the result one: the line is put together from its
    // tokens.
    EXPECT_EQ(line, "rest of the line");
    LexanToken t;
    ASSERT_TRUE(lexan.ReadToken(&t));
    EXPECT_TRUE(t.Equals("next"));
    EXPECT_TRUE(t.BeginsLine());
    std::string block;
    ASSERT_TRUE(lexan.ReadBlockText(0, &block));
    // The block is rebuilt from tokens too. A space follows each token except the opening brace,
    // and the line break becomes \r\n with one tab for the depth of 1.
    EXPECT_EQ(block, "{a { \"s\" 'c' } \r\n\tb } ");
    ASSERT_TRUE(lexan.PeekToken(&t));
    // Peeking did not consume the token, so the next call returns it again. After that the text is
    // used up and SkipLine has nothing left to skip.
    EXPECT_TRUE(t.Equals("tail"));
    ASSERT_TRUE(lexan.ReadTokenOnLine(&t));  // on the line of the closing brace
    EXPECT_FALSE(lexan.SkipLine());

    const std::string open = "{ a";
    test::LogCapture log;
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(open.size()), "open", open.data(), 0));
    EXPECT_FALSE(lexan.ReadBlockText(0, &block));
    EXPECT_TRUE(log.Contains("open(1)Parser: missing closing brace"));
    // Braces open at once are bounded (each line of the text is indented by
    // its depth): 256 by default, or the caller's bound.
    const std::string deep = Repeat("{\n", 256) + Repeat("}\n", 256) + Repeat("{\n", 100000);
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(deep.size()), "deep", deep.data(), 0));
    EXPECT_TRUE(lexan.ReadBlockText(0, &block));
    EXPECT_FALSE(lexan.ReadBlockText(0, &block));
    EXPECT_TRUE(lexan.HasError());
    EXPECT_TRUE(log.Contains("deep(769)Parser: braces nested deeper than 256")) << log.All();
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(deep.size()), "deep", deep.data(), 0));
    EXPECT_FALSE(lexan.ReadBlockText(0, &block, 8));
    EXPECT_TRUE(log.Contains("deep(9)Parser: braces nested deeper than 8")) << log.All();
    const std::string word = "word";
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(word.size()), "w", word.data(), 0));
    EXPECT_FALSE(lexan.ReadInt(&i));
    ASSERT_TRUE(lexan.OpenMemory(static_cast<uint32_t>(word.size()), "w", word.data(), 0));
    // Uses up the only token, so that the list read below meets the end of the text instead of a
    // wrong token.
    lexan.SkipToken();
    log.Clear();
    EXPECT_FALSE(lexan.ReadFloatList(1, three));
    EXPECT_TRUE(log.Contains("failed read expected token"));
}

}  // namespace
}  // namespace vk2
