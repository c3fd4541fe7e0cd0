/*
 * Checks a global table that maps names to untyped object pointers, kept in the order of
 * registration. Lookup is case-sensitive and stops at the first entry of a name, and that entry
 * also decides whether the name is taken. Entries can be removed by name or by range, and refused
 * registrations leave the table as it was.
 */
#include "core/registry/global_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"

namespace vk2 {
namespace {

class GlobalObjects : public testing::Test {
protected:
    // Passing the whole range empties the table. It outlives the fixture, so without the same call
    // in TearDown it would keep pointers to the members below after they are gone.
    void SetUp() override { UnregisterGlobalObject(GlobalObjectsBegin(), GlobalObjectsEnd()); }
    void TearDown() override { UnregisterGlobalObject(GlobalObjectsBegin(), GlobalObjectsEnd()); }
    int a = 1, b = 2, c = 3;
};

TEST_F(GlobalObjects, DuplicatesAndCaseSensitiveNames) {
    EXPECT_TRUE(RegisterGlobalObject("FontManager", &a));
    EXPECT_FALSE(RegisterGlobalObject("FontManager", &b));  // the name is taken
    EXPECT_EQ(GetGlobalObject("FontManager"), &a);
    EXPECT_EQ(FindGlobalObject("fontmanager"), GlobalObjectsEnd());
    EXPECT_EQ(GetGlobalObject("fontmanager"), nullptr);
    EXPECT_EQ(GetGlobalObject(nullptr), nullptr);

    // An entry with a null object stays and answers first; a later one is appended.
    EXPECT_TRUE(RegisterGlobalObject("Empty", nullptr));
    EXPECT_TRUE(RegisterGlobalObject("Empty", &c));
    EXPECT_EQ(GlobalObjectCount(), 3);
    GlobalObjectEntry* e = FindGlobalObject("Empty");
    EXPECT_EQ(e, GlobalObjectsBegin() + 1);
    EXPECT_EQ(e->object, nullptr);
    // A null result can mean an absent name or an entry holding null. FindGlobalObject separates
    // the two.
    EXPECT_EQ(GetGlobalObject("Empty"), nullptr);
    // Only the first entry of a name is looked at, so the null one still lets names in.
    EXPECT_TRUE(RegisterGlobalObject("Empty", &a));
    // FontManager and three entries named Empty.
    EXPECT_EQ(GlobalObjectCount(), 4);
}

TEST_F(GlobalObjects, UnregisterKeepsTheOrder) {
    RegisterGlobalObject("UiManager", &a);
    RegisterGlobalObject("UiDrawer", &b);
    RegisterGlobalObject("EntityContainer", &c);
    RegisterGlobalObject("RelationshipTable", &a);
    GlobalObjectEntry* drawer = FindGlobalObject("UiDrawer");
    // The range is half-open, so this removes one entry. Those behind it move up: EntityContainer
    // goes from index 2 to 1, and a pointer taken earlier no longer marks the same entry.
    UnregisterGlobalObject(drawer, drawer + 1);
    ASSERT_EQ(GlobalObjectCount(), 3);
    EXPECT_STREQ(GlobalObjectsBegin()[0].name.CStr(), "UiManager");
    EXPECT_STREQ(GlobalObjectsBegin()[1].name.CStr(), "EntityContainer");
    EXPECT_STREQ(GlobalObjectsBegin()[2].name.CStr(), "RelationshipTable");
    EXPECT_TRUE(UnregisterGlobalObject("UiManager"));
    EXPECT_FALSE(UnregisterGlobalObject("UiManager"));
    EXPECT_EQ(GlobalObjectCount(), 2);
    EXPECT_EQ(GetGlobalObject("EntityContainer"), &c);
}

TEST_F(GlobalObjects, RefusesA129thEntryAndOverlongNames) {
    // Distinct names are needed to fill the table, since a repeated one would be refused as a
    // duplicate first.
    for (int i = 0; i < kMaxGlobalObjects; ++i)
        ASSERT_TRUE(RegisterGlobalObject(("obj" + std::to_string(i)).c_str(), &a));
    test::LogCapture errors;
    EXPECT_FALSE(RegisterGlobalObject("one too many", &b));
    EXPECT_EQ(GlobalObjectCount(), kMaxGlobalObjects);
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_NE(errors.Errors()[0].find("named object table full"), std::string::npos);

    UnregisterGlobalObject(GlobalObjectsBegin(), GlobalObjectsEnd());
    // 31 characters is the longest name accepted.
    std::string name31(31, 'n');
    EXPECT_TRUE(RegisterGlobalObject(name31.c_str(), &a));
    EXPECT_FALSE(RegisterGlobalObject((name31 + "x").c_str(), &b));  // would be cut into a clash
    EXPECT_FALSE(RegisterGlobalObject(nullptr, &b));
    EXPECT_EQ(GlobalObjectCount(), 1);
    // The capture has run since the table was full, so it holds three errors: the full table, the
    // long name and the null name.
    EXPECT_EQ(errors.Errors().size(), 3u);
}

}  // namespace
}  // namespace vk2
