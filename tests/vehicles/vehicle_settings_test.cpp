// The vehicle settings registry: the "VehicleSettings" table read at the
// first look-up, broken entries logged and skipped, exact names.
#include <gtest/gtest.h>

#include "entity/vehicle_settings.h"
#include "script/script_dict.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

class VehicleSettingsTest : public vk2::test::ScriptTest {
protected:
    // The registry is created once the script side is up and destroyed before that goes down,
    // since it reads its data from a script table.
    void SetUp() override {
        ScriptTest::SetUp();
        VehicleSettingsRegistry::Create();
    }
    void TearDown() override {
        VehicleSettingsRegistry::Destroy();
        ScriptTest::TearDown();
    }
    // A physics list of n numbers, the gear count word 59 holding 5.
    static std::string Words(int n, const char* bad = nullptr) {
        // Words(3) gives {0.5,1.5,2.5}, so the value of a word tells its index. The bad text, when
        // there is one, takes the place of word 7 and the other words stay as they are.
        std::string s = "{";
        for (int i = 0; i < n; ++i) {
            if (i) s += ",";
            // The && binds tighter than the ?:, so the choice reads as (bad and i is 7), then bad,
            // else the number. Word 59 is written without a fraction because it is a whole count.
            s += bad && i == 7 ? bad : (i == 59 ? "5" : std::to_string(i) + ".5");
        }
        return s + "}";
    }
    LogCapture m_log;
};

TEST_F(VehicleSettingsTest, TheTableIsReadAtTheFirstLookupAndBrokenEntriesAreSkipped) {
    // One character more than the 59 that a name may have.
    const std::string longName(60, 'x');
    // One entry is good and three are broken in different ways: one number too few, a 0/0 that is
    // not a number, and a name that is too long. The long name is written as a bracketed string
    // key.
    ASSERT_TRUE(Run("VehicleSettings = { speedMin = 100, speedMax = 200, statScaleA = 5, statScaleB = 2,"
                    " bodyUpgrades = { {1,2,3,4,5}, {spd = 7, drb = -1} },"
                    " entries = {"
                    "  good = { kit = {1,2,3,4,5}, physics = " + Words(70) + ", handbrake_grip = 0.25 },"
                    "  short = { physics = " + Words(69) + " },"
                    "  nan = { physics = " + Words(70, "0/0") + " },"
                    "  [\"" + longName + "\"] = { physics = " + Words(70) + " },"
                    " } }"));
    // The script has already set the table, but nothing has looked up a name yet, so no entry is
    // loaded. Find on the next line triggers the reading.
    ASSERT_EQ(VehicleSettingsRegistry::Get()->EntryCount(), 0);
    const VehicleSettings* good = VehicleSettingsRegistry::Find("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(VehicleSettingsRegistry::Get()->EntryCount(), 1);
    EXPECT_EQ(good->baseKit, (VehicleKit{1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(good->Word(8), 8.5f);
    int32_t gears = 0;
    // The block holds words of 4 bytes, and this one carries the bits of an integer. Its bytes are
    // copied out, since reading it as a float would not give 5.
    std::memcpy(&gears, &good->block[59], 4);
    EXPECT_EQ(gears, 5);
    // Defaults: the ground damping is word 3, the water factor 1.
    EXPECT_FLOAT_EQ(good->groundDamping, 3.5f);
    EXPECT_FLOAT_EQ(good->handbrakeGrip, 0.25f);
    EXPECT_FLOAT_EQ(good->waterFactor, 1.0f);
    const VehicleSettingsRegistry* r = VehicleSettingsRegistry::Get();
    EXPECT_FLOAT_EQ(r->speedMax, 200.0f);
    // The second row of bodyUpgrades names two fields. The fields left out become 0, and drb is
    // the last of the five.
    EXPECT_EQ(r->bodyUpgrades[1], (VehicleKit{7, 0, 0, 0, -1}));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "'physics' holds 69 numbers"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "VehicleSettings.nan: physics word 7 is not a finite number"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "longer than 59 characters"));
    // Exact, case-sensitive names; nothing for null or empty.
    EXPECT_EQ(VehicleSettingsRegistry::Find("Good"), nullptr);
    EXPECT_EQ(VehicleSettingsRegistry::Find(""), nullptr);
    EXPECT_EQ(VehicleSettingsRegistry::Find(nullptr), nullptr);
}

TEST_F(VehicleSettingsTest, ADuplicateOfTheListFormIsSkippedAndClearReadsAgain) {
    // The entries form a list here and carry their name as a field, which makes two entries of one
    // name possible. They differ in the first kit number, so the check on spd shows that the first
    // one wins.
    ASSERT_TRUE(Run("VehicleSettings = { entries = {"
                    " { name = 'a', kit = {1,0,0,0,0}, physics = " + Words(70) + " },"
                    " { name = 'a', kit = {2,0,0,0,0}, physics = " + Words(70) + " },"
                    " } }"));
    const VehicleSettings* a = VehicleSettingsRegistry::Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->baseKit.spd, 1);
    EXPECT_EQ(VehicleSettingsRegistry::Get()->EntryCount(), 1);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "VehicleSettings: duplicate entry 'a' skipped"));
    // A cleared registry reads the table again at its next look-up.
    ASSERT_TRUE(Run("VehicleSettings = { entries = { b = { physics = " + Words(70) + " } } }"));
    // Replacing the script table changes nothing by itself: the loaded entries still answer, so
    // 'a' is found although the new table holds only 'b'.
    EXPECT_NE(VehicleSettingsRegistry::Find("a"), nullptr);
    VehicleSettingsRegistry::Clear();
    EXPECT_EQ(VehicleSettingsRegistry::Find("a"), nullptr);
    EXPECT_NE(VehicleSettingsRegistry::Find("b"), nullptr);
}

TEST_F(VehicleSettingsTest, WithoutATableTheRegistryStaysEmpty) {
    EXPECT_EQ(VehicleSettingsRegistry::Find("anything"), nullptr);
    // The look-up that found no table still counts as the reading, and a missing table is not
    // logged as an error.
    EXPECT_TRUE(VehicleSettingsRegistry::Get()->IsLoaded());
    EXPECT_TRUE(m_log.Errors().empty());
    // Find has to return null without a registry too. TearDown calls Destroy a second time after
    // this, so a repeated Destroy must do no harm.
    VehicleSettingsRegistry::Destroy();
    EXPECT_EQ(VehicleSettingsRegistry::Find("anything"), nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
