/*
 * Checks the operations that append, split, normalize and collapse paths, mostly from one table
 * whose rows each name an operation. RunPathOp turns a row into a call on a PathString, and the
 * test compares the returned text with the expected one. Both kinds of slash separate components;
 * some operations keep the slash they find, others turn it into a backslash.
 */
#include "core/text/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace vk2 {
namespace {

struct PathCase {
    const char* op;
    const char* path;
    // For "setext", null removes the extension with its dot, while an empty string leaves the dot.
    const char* arg;  // second argument where the operation takes one
    const char* expected;
};

// Functions that return a new string have it assigned back to p, the others change p in place. An
// unknown name fails the test and returns the path unchanged.
PathString RunPathOp(const PathCase& c) {
    PathString p(c.path);
    // A std::string makes the comparisons below compare text and not pointers.
    std::string op = c.op;
    if (op == "append") PathAppendCStr(p, c.arg);
    else if (op == "dir") p = PathGetDirectory(p);
    else if (op == "file") p = PathGetFileName(p);
    else if (op == "base") p = PathGetBaseName(p);
    else if (op == "ext") p = PathGetExtension(p);
    else if (op == "setext") PathSetExtension(p, c.arg);
    else if (op == "normalize") PathNormalize(p);
    else if (op == "slashes") PathToBackslashes(p);
    else if (op == "collapse") PathCollapseParents(p);
    else ADD_FAILURE() << "unknown op " << op;
    return p;
}

TEST(Path, OperationsTable) {
    // "append" adds a backslash only if the path is not empty and neither side brings a slash.
    // "dir" keeps the slash after a drive, because "c:" alone is not absolute. "normalize" folds
    // repeated slashes but keeps a leading pair. "collapse" also lowers the case: in "A/B/../../C"
    // both parents are used up, and the slash before the last part stays, giving "\c".
    const PathCase cases[] = {
        {"append", "data", "tex", "data\\tex"},
        {"append", "data\\", "\\tex", "data\\tex"},
        {"append", "data\\", "tex", "data\\tex"},
        {"append", "", "tex", "tex"},
        {"append", "data", "/tex", "data/tex"},
        {"append", "data", "", "data"},
        {"dir", "x", nullptr, ""},
        {"dir", "\\x", nullptr, ""},
        {"dir", "c:\\x", nullptr, "c:\\"},
        {"dir", "c:\\", nullptr, ""},
        {"dir", "a\\b\\", nullptr, "a\\b"},
        {"dir", "a/b\\c.txt", nullptr, "a/b"},
        {"file", "a\\b/c.txt", nullptr, "c.txt"},
        {"file", "name", nullptr, "name"},
        {"base", "a\\b.c.txt", nullptr, "b.c"},
        {"base", "dir.d\\file", nullptr, "file"},
        {"ext", "a\\b.txt", nullptr, ".txt"},
        {"ext", "dir.d\\file", nullptr, ""},
        {"ext", "file.", nullptr, ""},
        {"ext", ".cfg", nullptr, ".cfg"},
        {"setext", "a.txt", "dds", "a.dds"},
        {"setext", "a.txt", ".dds", "a.dds"},
        {"setext", "a", "dds", "a.dds"},
        {"setext", "a", ".dds", "a.dds"},
        {"setext", "a.txt", nullptr, "a"},
        {"setext", "a.txt", "", "a."},
        {"setext", "dir.d\\file", "x", "dir.d\\file.x"},
        {"setext", "", "dds", ""},
        {"normalize", " Data//Textures\\\\Foo.DDS ", nullptr, "data\\textures\\foo.dds"},
        {"normalize", "\\\\server\\Share", nullptr, "\\\\server\\share"},
        {"normalize", "\\\\\\x", nullptr, "\\\\x"},
        {"normalize", "a\\", nullptr, "a\\"},
        {"normalize", "", nullptr, ""},
        {"slashes", "A/b//C", nullptr, "A\\b\\\\C"},
        {"collapse", "a\\b\\..\\c", nullptr, "a\\c"},
        {"collapse", "A/B/../../C", nullptr, "\\c"},
        {"collapse", "..\\x", nullptr, "\\x"},
        {"collapse", "a\\b\\..", nullptr, "a"},
        {"collapse", "c:\\a\\..\\b", nullptr, "c:\\b"},
        // ".." only counts as a whole component: names with two dots stay.
        {"collapse", "a..b", nullptr, "a..b"},
        {"collapse", "dir\\a..b\\c", nullptr, "dir\\a..b\\c"},
        {"collapse", "dir\\...\\c", nullptr, "dir\\...\\c"},
        {"collapse", "x\\y..\\..\\z", nullptr, "x\\z"},
        {"collapse", "", nullptr, ""},
    };
    for (const PathCase& c : cases) {
        // The message prints the row as a call, leaving out the comma and quotes when there is no
        // second argument.
        EXPECT_STREQ(RunPathOp(c).CStr(), c.expected)
            << c.op << "(\"" << c.path << "\"" << (c.arg ? ", \"" : "") << (c.arg ? c.arg : "")
            << (c.arg ? "\"" : "") << ")";
    }
}

TEST(Path, IsAbsolute) {
    // Absolute means a drive letter, colon and slash, or two equal slashes in front; a mixed pair
    // fails. Leading spaces are skipped.
    const struct {
        const char* path;
        bool expected;
    } cases[] = {
        {"c:\\data", true}, {"  d:/x", true}, {"\\\\net\\share", true}, {"//net", true},
        {"c:", false},      {"c:x", false},   {"\\/x", false},          {"data\\x", false},
        {"", false},        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathIsAbsolute(c.path), c.expected) << (c.path ? c.path : "(null)");
}

TEST(Path, NormalizeCopyLeavesSourceAndLongAppendIsCut) {
    PathString src("A/B");
    PathString dst;
    PathNormalizeCopy(src, dst);
    EXPECT_STREQ(src.CStr(), "A/B");
    EXPECT_STREQ(dst.CStr(), "a\\b");

    // 250 characters and the added backslash fill all 251 places, so nothing of "file.txt" fits
    // and the separator is the last character.
    PathString p(std::string(250, 'd').c_str());
    PathAppendCStr(p, "file.txt");
    EXPECT_EQ(p.Length(), 251u);
    EXPECT_EQ(p.CStr()[250], '\\');
}

}  // namespace
}  // namespace vk2
