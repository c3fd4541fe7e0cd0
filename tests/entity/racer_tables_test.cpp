// The racer tables: bot nicknames, racer colours and the vehicle
// classification read from their script tables, and the name and colour
// choices made against the player slots.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "entity/racer_tables.h"
#include "platform/random.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Every test starts from the built-in tables, with forced reload off, eighteen loaded defs and a
// fresh game logic. The tables and the cvar are not members of the fixture, so set-up and
// tear-down both reset them.
class RacerTablesTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ResetRacerTables();
        cvars::dbg_forceReloadDefs.SetInt(0);
        std::string defs = "Def = { ";
        // The classification accepts only names that have a def. Eighteen cars cover the longest
        // list used below, car1 to car17, so a refusal there comes from the class limit and not
        // from a missing def.
        for (int i = 1; i <= 18; ++i) defs += "car" + std::to_string(i) + " = { class = 'Crate' }, ";
        defs += "}";
        // A failed ASSERT here returns before the logic is created, and gtest then skips the test
        // body, so no test runs with a null logic.
        ASSERT_TRUE(LoadDefs(defs));
        logic = CreateGameLogic();
    }
    void TearDown() override {
        DestroyGameLogic();
        ResetRacerTables();
        cvars::dbg_forceReloadDefs.SetInt(0);
        EntityTest::TearDown();
    }
    // Runs all three loaders even when a case defines one table. The absent tables must then leave
    // their values alone and log nothing, or the error comparison of the case fails.
    static void LoadAll() {
        LoadBotNickNames();
        LoadRacerColors();
        LoadVehicleClassification();
    }
    GameLogic* logic = nullptr;
};

// Numbering starts at 0 so that the digit in a name equals its GetBotNickName index: NamesTable(2,
// "N") gives BotNickNames = {'N0','N1',}. Lua accepts the trailing comma.
std::string NamesTable(int count, const char* prefix) {
    std::string s = "BotNickNames = {";
    for (int i = 0; i < count; ++i) s += std::string("'") + prefix + std::to_string(i) + "',";
    return s + "}";
}

// Both ends are included: CarList(1, 3) gives {'car1','car2','car3',}. The result is a bare table
// to be placed inside a VehicleClassification.
std::string CarList(int from, int to) {
    std::string s = "{";
    for (int i = from; i <= to; ++i) s += "'car" + std::to_string(i) + "',";
    return s + "}";
}

TEST_F(RacerTablesTest, ScriptTablesReplaceTheBuiltInValues) {
    // Copied into strings before any load, because the cases replace the names and later compare
    // against these.
    const std::string builtIn0 = GetBotNickName(0);
    const std::string builtIn1 = GetBotNickName(1);
    const std::string builtIn26 = GetBotNickName(26);
    ASSERT_EQ(GetBotNickNameCount(), 27);
    ASSERT_EQ(GetRacerColor(0), 0xFF0000FFu);
    ASSERT_EQ(GetRacerColor(17), 0xFF808000u);
    const std::string full = "VehicleClassification: Vehicle class '1' is full (any vehicle class may consist from "
                             "maximum 16 vehicles";

    struct Case {
        const char* what;
        std::string script;           // run before each load
        // Empty means a single load, and forceReload then has no effect.
        std::string reloadScript;     // run before a second load, when not empty
        bool forceReload;
        std::function<void()> check;  // after the last load
        // The complete list of error lines in order, over both loads. An empty list means that not
        // one error may be logged.
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"30 nicknames keep the count at 27 and replace 27", NamesTable(30, "N"), "", false,
         [] {
             EXPECT_EQ(GetBotNickNameCount(), 27);
             EXPECT_STREQ(GetBotNickName(0), "N0");
             EXPECT_STREQ(GetBotNickName(26), "N26");
         },
         {}},
        {"10 nicknames make the count 10; 30 later do not raise it", NamesTable(10, "A"), NamesTable(30, "B"), true,
         [] {
             // The first load lowers the count to 10 and that count bounds the second one. Of B0
             // to B29 only B0 to B9 are taken, and index 10 answers with an empty string, not with
             // a built-in name.
             EXPECT_EQ(GetBotNickNameCount(), 10);
             EXPECT_STREQ(GetBotNickName(9), "B9");
             EXPECT_STREQ(GetBotNickName(10), "");
         },
         {}},
        {"7 nicknames are ignored", NamesTable(7, "X"), "", false,
         [&] {
             // Seven is one below the minimum of 8, so the table is refused as a whole: neither
             // the count nor the first name changes.
             EXPECT_EQ(GetBotNickNameCount(), 27);
             EXPECT_EQ(GetBotNickName(0), builtIn0);
             EXPECT_EQ(GetBotNickName(26), builtIn26);
         },
         {"Table 'BotNickNames' contain not enough values (need at least 8) and ignored"}},
        {"a nickname longer than 16 characters is cut; a non-string entry keeps its name",
         "BotNickNames = {'ABCDEFGHIJKLMNOPQRST', {}, 'c','d','e','f','g','h'}", "", false,
         [&] {
             // The {} entry still counts towards the eight, which is why the count is 8 and the
             // name after it lands at index 2. The twenty letters are cut after P, the sixteenth.
             EXPECT_EQ(GetBotNickNameCount(), 8);
             EXPECT_STREQ(GetBotNickName(0), "ABCDEFGHIJKLMNOP");
             EXPECT_EQ(GetBotNickName(1), builtIn1);
             EXPECT_STREQ(GetBotNickName(2), "c");
         },
         {}},
        {"a loaded table is not read again without dbg_forceReloadDefs", NamesTable(10, "A"), NamesTable(9, "C"),
         false, [] { EXPECT_STREQ(GetBotNickName(0), "A0"); }, {}},
        {"colours get an opaque top byte; 20 numbers set 18",
         "RacerColors = {0x00123456, 0xFFFF0000, 0x80000001, 4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20}", "",
         false,
         [] {
             // The top byte is replaced whatever the script gives: 0x00123456 becomes 0xFF123456
             // and 0x80000001 becomes 0xFF000001. The eighteenth number is 18, or 0x12, and the
             // last two are dropped.
             EXPECT_EQ(GetRacerColor(0), 0xFF123456u);
             EXPECT_EQ(GetRacerColor(1), 0xFFFF0000u);
             EXPECT_EQ(GetRacerColor(2), 0xFF000001u);
             EXPECT_EQ(GetRacerColor(17), 0xFF000012u);
         },
         {}},
        {"one colour is ignored", "RacerColors = {0x00FF00}", "", false,
         [] { EXPECT_EQ(GetRacerColor(0), 0xFF0000FFu); },
         {"Table 'RacerColors' contain not enough values (need at least 2) and ignored"}},
        {"a colour that is no number keeps the built-in one", "RacerColors = {'red', 0x10}", "", false,
         [] {
             // The string counts towards the minimum of two values, so the table is accepted and
             // only its own entry stays as it was.
             EXPECT_EQ(GetRacerColor(0), 0xFF0000FFu);
             EXPECT_EQ(GetRacerColor(1), 0xFF000010u);
         },
         {}},
        {"a vehicle in classes 2 and 5 stays in 2",
         "VehicleClassification = { {}, {'car1'}, {}, {}, {'car2', 'car1'}, {} }", "", false,
         [] {
             // Class numbers are the one-based positions of the inner tables. They are read in
             // order, so car1 is already in class 2 when class 5 names it. The message gives the
             // refusing class first, then the one kept.
             EXPECT_EQ(GetVehicleClass("car1"), 2);
             EXPECT_EQ(GetVehicleClass("car2"), 5);
             EXPECT_EQ(GetVehicleClassCount(5), 1);
         },
         {"VehicleClassification: Vehicle 'car1' was found multiple times (in classes 5 and 2)"}},
        {"a 17th vehicle of a class is refused", "VehicleClassification = { " + CarList(1, 17) + " }", "", false,
         [] {
             // Entries within a class are zero-based, so index 15 is the sixteenth and last. The
             // refused car17 belongs to no class and answers 0.
             EXPECT_EQ(GetVehicleClassCount(1), 16);
             EXPECT_STREQ(GetVehicleClassEntry(1, 15), "car16");
             EXPECT_EQ(GetVehicleClass("car17"), 0);
         },
         {full}},
        {"wrong entries and unknown defs are logged and skipped",
         "VehicleClassification = { {'', 12, 'nodef', 'car3'}, 'notatable', {'car4'} }", "", false,
         [] {
             // Value numbers in the messages are one-based. The string in place of the second
             // class is passed over without an error but still uses up its number, so car4 lands
             // in class 3.
             EXPECT_EQ(GetVehicleClassCount(1), 1);
             EXPECT_EQ(GetVehicleClass("car3"), 1);
             EXPECT_EQ(GetVehicleClass("car4"), 3);
             EXPECT_EQ(GetVehicleClass("nodef"), 0);
         },
         {"VehicleClassification: wrong vehicle defName value #1 in class 1",
          "VehicleClassification: wrong vehicle defName value #2 in class 1",
          "VehicleClassification: cannot find def 'nodef' in class 1"}},
        {"a forced reload rebuilds the classification", "VehicleClassification = { {'car1'} }",
         "VehicleClassification = { {}, {'car2'} }", true,
         [] {
             // Unlike the nicknames, which are written over entry by entry, the old classification
             // is emptied first, so car1 loses its class.
             EXPECT_EQ(GetVehicleClass("car1"), 0);
             EXPECT_EQ(GetVehicleClass("car2"), 2);
         },
         {}},
        {"no tables leave the built-in values and an empty classification", "", "", false,
         [] {
             EXPECT_EQ(GetBotNickNameCount(), 27);
             EXPECT_EQ(GetRacerColor(5), 0xFFFFFF00u);
             EXPECT_EQ(GetVehicleClassCount(1), 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a count lowered by one case, such as 10 nicknames, would bound the next
        // case too.
        ResetRacerTables();
        // The script state lives on through the loop, so the three globals are cleared before the
        // case defines its own.
        ASSERT_TRUE(Run("BotNickNames = nil RacerColors = nil VehicleClassification = nil " + c.script));
        vk2::test::LogCapture log;
        cvars::dbg_forceReloadDefs.SetInt(0);
        LoadAll();
        if (!c.reloadScript.empty()) {
            ASSERT_TRUE(Run(c.reloadScript));
            // Set for the second load only. A case with forceReload false thereby shows that the
            // changed script table is not picked up.
            cvars::dbg_forceReloadDefs.SetInt(c.forceReload ? 1 : 0);
            LoadAll();
            cvars::dbg_forceReloadDefs.SetInt(0);
        }
        c.check();
        EXPECT_EQ(log.Errors(), c.errors);
    }
    // Edge answers of the lookups.
    EXPECT_EQ(GetVehicleClass(nullptr), 0);
    EXPECT_EQ(GetVehicleClass(""), 0);
    EXPECT_STREQ(GetVehicleClassName(0), "unspecified");
    EXPECT_STREQ(GetVehicleClassName(1), "4x4");
    // 7 is the last class with a name; the next number gives an empty string and not null.
    EXPECT_STREQ(GetVehicleClassName(7), "same as player");
    EXPECT_STREQ(GetVehicleClassName(8), "");
}

TEST_F(RacerTablesTest, FreeColourSkipsTheOtherSlotsInUse) {
    PlayerSlot* slots = logic->playerSlots;
    EXPECT_EQ(FindFreeRacerColor(), GetRacerColor(0));
    // Slot 0's own colour never counts as taken; an empty slot neither.
    slots[0].state = 4;
    slots[0].colour = GetRacerColor(0);
    slots[5].state = 0;
    slots[5].colour = GetRacerColor(0);
    EXPECT_EQ(FindFreeRacerColor(), GetRacerColor(0));
    // Slots 1..9 in use with the first nine colours, in another order.
    for (int i = 1; i <= 9; ++i) {
        // Gives the states 2, 3, 4, 1 and so on, so that each value from 1 to 4 is seen to count
        // as in use. Slot 5, empty until now, is taken as well.
        slots[i].state = i % 4 + 1;
        // Slot 1 gets colour 8 and slot 9 gets colour 0. Colours 0 to 8 are then taken and the
        // first free one is index 9.
        slots[i].colour = GetRacerColor(9 - i);
    }
    EXPECT_EQ(FindFreeRacerColor(), GetRacerColor(9));
    // All eighteen taken: a table whose colours are all one.
    ASSERT_TRUE(Run("RacerColors = {} for i = 1, 18 do RacerColors[i] = 0x123456 end"));
    cvars::dbg_forceReloadDefs.SetInt(1);
    LoadRacerColors();
    cvars::dbg_forceReloadDefs.SetInt(0);
    // One slot is enough to block the whole table, since all eighteen entries now read 0xFF123456.
    // Slot 7 still has state 4 from the loop; clearing it below frees the colour again.
    slots[7].colour = 0xFF123456u;
    EXPECT_EQ(FindFreeRacerColor(), kNoFreeRacerColor);
    slots[7].state = 0;
    EXPECT_EQ(FindFreeRacerColor(), 0xFF123456u);
}

TEST_F(RacerTablesTest, UniqueNamesAndBotNicknames) {
    PlayerSlot* slots = logic->playerSlots;
    slots[2].name = "Max";
    // A name of the slot itself, or of nobody, stays.
    EXPECT_STREQ(MakeUniqueRacerName("Max", 2).CStr(), "Max");
    EXPECT_STREQ(MakeUniqueRacerName("Ann", 0).CStr(), "Ann");
    // Compared exactly: other capitals are another name.
    EXPECT_STREQ(MakeUniqueRacerName("max", 0).CStr(), "max");
    // The second argument is the slot that asks. Slot 0 asks and slot 2 holds the name, so the
    // first free digit is added.
    EXPECT_STREQ(MakeUniqueRacerName("Max", 0).CStr(), "Max1");
    slots[3].name = "Max1";
    slots[3].state = 0;  // slots in any state count
    EXPECT_STREQ(MakeUniqueRacerName("Max", 0).CStr(), "Max2");
    // Sixteen characters: the last becomes the digit.
    slots[4].name = "ABCDEFGHIJKLMNOP";
    EXPECT_STREQ(MakeUniqueRacerName("ABCDEFGHIJKLMNOP", 0).CStr(), "ABCDEFGHIJKLMNO1");
    // Digits 1..8 all taken: 9 without a test.
    for (int d = 1; d <= 8; ++d) slots[d].name = ("Zed" + std::to_string(d)).c_str();
    slots[9].name = "Zed";
    EXPECT_STREQ(MakeUniqueRacerName("Zed", 0).CStr(), "Zed9");

    // No name: a bot nickname nobody carries.
    for (PlayerSlot& s : logic->playerSlots) s.name.Clear();
    // Eight names are the minimum for a table to be accepted. They bring the count to 8, so each
    // pick is a single letter.
    ASSERT_TRUE(Run("BotNickNames = {'a','b','c','d','e','f','g','h'}"));
    LoadBotNickNames();
    for (int seed = 1; seed <= 20; ++seed) {
        plat::SeedRandom(static_cast<uint32_t>(seed));
        slots[0].name = "a";
        slots[1].name = "b";
        const std::string pick = MakeUniqueRacerName(nullptr, 0).CStr();
        // Slot 0 is the one asking, yet its own "a" is avoided. The nickname search counts every
        // slot, unlike the check of a given name.
        EXPECT_NE(pick, "a");
        EXPECT_NE(pick, "b");
        EXPECT_EQ(pick.size(), 1u);
    }
    // Every nickname carried: the entry just before the random start.
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int i = 0; i < 8; ++i) slots[i].name = names[i];
    plat::SeedRandom(7);
    // Draws the number that PickBotNickname will draw after the same seed. This holds only while
    // its first draw, modulo the name count, is the start of the search.
    const int start = plat::Random() % 8;
    plat::SeedRandom(7);
    // Adding 7 modulo 8 steps back by one: a start of 3 gives index 2, and a start of 0 wraps to
    // 7.
    EXPECT_STREQ(PickBotNickname(), names[(start + 7) % 8]);
}

}  // namespace
}  // namespace vk2::ai::test
