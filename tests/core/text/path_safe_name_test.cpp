/*
 * Checks which names PathIsSafeName accepts. A name fails when it is null or empty, starts with a
 * slash of either kind or a drive, or holds a control character or a ".." component.
 */
#include <gtest/gtest.h>

#include "core/text/path.h"

namespace vk2 {
namespace {

TEST(PathIsSafeName, Table)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // Two dots within a longer name, or three alone, are no parent component.
    const Case cases[] = {
        {"out.txt", true},         {"dir/out.txt", true},  {"a..b.txt", true},   {"..", false},
        {"../x", false},           {"a/../x", false},      {"a\\..\\x", false},  {"/etc/x", false},
        {"\\x", false},            {"C:x", false},         {"c:\\x", false},     {"a\tb", false},
        {"a\x7f", false},          {"", false},            {"dir/..", false},    {"...", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathIsSafeName(c.name), c.safe) << c.name;
    EXPECT_FALSE(PathIsSafeName(nullptr));
}

}  // namespace
}  // namespace vk2
