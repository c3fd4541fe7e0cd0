#include "core/text/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

namespace vk2 {
namespace {

TEST(FixedString, InsertCutsInsertedCharsFirstThenTail) {
    struct Case {
        const char* start;
        uint32_t index;
        const char* insert;
        const char* expected;
    } cases[] = {
        {"abc", 1, "XYZ", "aXYZb"},   // old tail keeps what still fits
        {"abcd", 4, "XY", "abcdX"},   // inserted chars that do not fit are dropped
        {"abcde", 0, "X", "Xabcd"},   // full string: the last char falls off
        {"abcde", 5, "X", "abcde"},   // nothing fits at the end
        {"ab", 9, "XY", "abXY"},      // index past the end appends
        {"", 0, "123456789", "12345"},
    };
    for (const Case& c : cases) {
        FixedString<5> s(c.start);
        std::string ins(c.insert);
        s.InsertRange(c.index, ins.data(), ins.data() + ins.size());
        EXPECT_STREQ(s.CStr(), c.expected) << c.start << " + " << c.insert << " @" << c.index;
        EXPECT_EQ(s.Length(), std::string(c.expected).size());
    }
}

TEST(FixedString, OversizedAssignmentIsCutToCapacityAndNeverWrittenPast) {
    struct Guarded {
        PathString path;
        char guard[8];
    } g;
    std::memset(g.guard, 0x5A, sizeof(g.guard));
    std::string text(300, 'q');
    g.path.Assign(text.c_str());
    EXPECT_EQ(g.path.Length(), 251u);
    EXPECT_EQ(std::string(g.path.CStr()), std::string(251, 'q'));
    g.path.Append("more");
    g.path.InsertChar(0, 'x');
    g.path.Printf("%s", text.c_str());
    EXPECT_EQ(g.path.Length(), 251u);
    for (char c : g.guard) EXPECT_EQ(c, 0x5A);
}

TEST(FixedString, EraseReplaceAndCopyAcrossCapacities) {
    FixedString<10> s("abcdef");
    s.Erase(4u, 40u);  // a range past the end stops there
    EXPECT_STREQ(s.CStr(), "abcd");
    s.Erase(1u, 2u);
    EXPECT_STREQ(s.CStr(), "acd");
    const char* src = "0123456789AB";
    s.Replace(s.begin() + 1, s.begin() + 2, src, src + 12);  // cut to 10
    EXPECT_STREQ(s.CStr(), "a012345678");

    FixedString<4> small(s);  // CopyFrom keeps the first four
    EXPECT_STREQ(small.CStr(), "a012");
    FixedString<1024> big(small);
    EXPECT_TRUE(big == small);
    s.Assign(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.CStr()[0], 0);
}

TEST(FixedString, SourceInsideTheStringItself) {
    FixedString<8> s("abcd");
    s.Append(s.CStr());  // source overlaps the destination
    EXPECT_STREQ(s.CStr(), "abcdabcd");
    s.InsertRange(2u, s.begin(), s.begin() + 4);
    EXPECT_STREQ(s.CStr(), "ababcdcd");
    s.AssignRange(s.begin() + 2, s.begin() + 5);
    EXPECT_STREQ(s.CStr(), "abc");
    s.Replace(0u, 1u, s.begin() + 1, s.begin() + 3);
    EXPECT_STREQ(s.CStr(), "bcbc");
}

}  // namespace
}  // namespace vk2
