/*
 * Checks that state records loaded from a script table keep values for declared ids and answer
 * neutrally for undeclared ones.
 */
#include <gtest/gtest.h>

#include "ui/states/ui_state_records.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

using UiStateRecordsTest = UiScriptTest;

TEST_F(UiStateRecordsTest, DeclaredIdsHoldValuesOthersStayNeutral) {
    ASSERT_TRUE(Run("states = { volume = 3, [7] = 1, music = '2', bad = 'x', [true] = 4, nested = {} }"));
    UiStateRecords records;
    records.Load(Global("states"));
    // Six entries give three records: 'x', the boolean key and the nested table are dropped, while
    // the text '2' counts as a number. Records come out ordered by id.
    ASSERT_EQ(records.Records().size(), 3u);
    EXPECT_EQ(records.Records()[0].id, 1);
    EXPECT_STREQ(records.Records()[0].name.CStr(), "7");
    EXPECT_EQ(records.Records()[2].id, 3);

    EXPECT_TRUE(records.Get(2).IsEmpty());
    UiValue f;
    f.SetFloat(0.5f);
    records.Set(2, f);
    EXPECT_FLOAT_EQ(records.Get(2).AsFloat(), 0.5f);

    records.Set(42, f);  // undeclared
    EXPECT_EQ(records.Find(42), nullptr);
    EXPECT_FALSE(records.Get(42).AsBool());
    EXPECT_EQ(records.Get(42).AsInt(), 0);
    EXPECT_EQ(records.Get(42).ToString(), nullptr);
}

}  // namespace
}  // namespace vk2::test
