/*
 * Checks the mapping between key names and integer key codes in both directions, then the text
 * built from a combination of three codes. The walk over the name table ties the two together: a
 * name read from it has to give its own code back when looked up.
 */
#include "app/input/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vk2;

TEST(KeyNames, NameToCode)
{
    EXPECT_EQ(KeyNameToCode("ESC"), 27);
    EXPECT_EQ(KeyNameToCode("esc"), 27);
    EXPECT_EQ(KeyNameToCode(""), kKeyNone);
    EXPECT_EQ(KeyNameToCode(nullptr), kKeyNone);
    EXPECT_EQ(KeyNameToCode("joy33"), kKeyNone);
    // joy1 is 295, so counting on gives 295 + 31 = 326 for joy32; joy33 lies past the last
    // joystick name.
    EXPECT_EQ(KeyNameToCode("joy32"), 326);
    EXPECT_EQ(KeyNameToCode("Xinput1_Y"), 262);
    EXPECT_EQ(KeyNameToCode(";"), 186);
    EXPECT_EQ(KeyNameToCode("~"), 192);
    EXPECT_EQ(KeyNameToCode("cell1_triangle"), 294);
}

TEST(KeyNames, CodeToName)
{
    EXPECT_EQ(KeyCodeToName(108), nullptr);
    EXPECT_EQ(KeyCodeToName(331), nullptr);
    EXPECT_EQ(KeyCodeToName(327), nullptr);
    EXPECT_EQ(KeyCodeToName(-1), nullptr);
    EXPECT_STREQ(KeyCodeToName(192), "~");
    EXPECT_STREQ(KeyCodeToName(230), "mwheeldown");
    EXPECT_STREQ(KeyCodeToName(243), "xinput_a");
    EXPECT_STREQ(KeyCodeToName(295), "joy1");
}

TEST(KeyNames, TableHasUniqueNamesAndCodes)
{
    std::set<std::string> names;
    std::set<int> codes;
    int n = 0;
    // An entry with a null name ends the table, and the walk relies on it to stop.
    for (const KeyName* k = KeyNameTable(); k->name; ++k, ++n) {
        EXPECT_TRUE(names.insert(k->name).second) << k->name;
        EXPECT_TRUE(codes.insert(k->code).second) << k->code;
        EXPECT_EQ(KeyNameToCode(k->name), k->code);
    }
    EXPECT_EQ(n, kKeyNameCount);
}

TEST(KeyNames, ComboText)
{
    // 331 fills an unused slot and adds neither text nor a separator.
    EXPECT_STREQ(KeyComboToText(17, 65, 331), "ctrl+a");
    EXPECT_STREQ(KeyComboToText(65, 17, 331), "a+ctrl");
    EXPECT_STREQ(KeyComboToText(331, 331, 331), "");
    EXPECT_STREQ(KeyComboToText(16, 17, 262), "shift+ctrl+xinput1_y");
    // A code without a name adds nothing but its separator.
    EXPECT_STREQ(KeyComboToText(17, 108, 331), "ctrl+");
    const char* first = KeyComboToText(65, 331, 331);
    KeyComboToText(66, 331, 331);
    EXPECT_STREQ(first, "b");  // one shared buffer
}
