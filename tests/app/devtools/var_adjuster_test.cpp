// The tweak panel: row entries and the settings list, mouse input on
// the sliders and the wheel, and the switch that hides the panel.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/devtools/var_adjuster.h"
#include "app/input/input_devices.h"
#include "core/console/console_commands.h"
#include "devtools_fixture.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// Keeps one live panel per test and reaches it in three ways: the console commands, the
// adjuster_settings variable and mouse messages. The variables the sliders change are global, so
// their values are saved in SetUp and put back in TearDown.
class VarAdjusterTest : public test::DevToolsFixture {
protected:
    void SetUp() override
    {
        DevToolsFixture::SetUp();
        // Emptied before the panel is built, so that it starts without rows.
        cvars::adjuster_settings.SetString("");
        adjuster_ = std::make_unique<VarAdjuster>();
        cvars::adjuster_enable.SetInt(1);
        gamma_ = cvars::r_gamma.GetFloat();
        colour_ = cvars::selector_baseColor.GetUInt();
    }
    void TearDown() override
    {
        // The panel goes before its settings are cleared, so it isn't there to parse that change.
        adjuster_.reset();
        cvars::adjuster_settings.SetString("");
        cvars::adjuster_enable.SetInt(0);
        cvars::r_gamma.SetFloat(gamma_);
        cvars::selector_baseColor.SetUInt(colour_);
        cvars::g_showCrosshair.SetInt(0);
        DevToolsFixture::TearDown();
    }
    static std::string Settings() { return cvars::adjuster_settings.GetString(); }
    // Same packing as in the mouse messages: x in the low 16 bits, y in the high 16 bits.
    static int32_t At(int x, int y) { return int32_t(uint32_t(x) | uint32_t(y) << 16); }
    bool Press(int x, int y) { return adjuster_->HandleMessage(BusMessage{kMsgMouseDown, 0, At(x, y)}); }
    // Sent with position 0, 0: the release ends a drag wherever the pointer is.
    bool Release() { return adjuster_->HandleMessage(BusMessage{kMsgMouseUp, 0, 0}); }
    bool Wheel(int notches, int x, int y) { return adjuster_->HandleMessage(BusMessage{kMsgMouseWheel, notches, At(x, y)}); }
    bool Move(float x, float y)
    {
        // A move carries its floats as raw bits in the integer fields; a numeric cast would hand
        // the panel a wrong position.
        return adjuster_->HandleMessage(BusMessage{kMsgMouseMove, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y)});
    }

    std::unique_ptr<VarAdjuster> adjuster_;
    float gamma_ = 0;
    uint32_t colour_ = 0;
};

TEST_F(VarAdjusterTest, RowsFromTheCommands)
{
    ExecuteCommandLine("adjuster_addCvar r_gamma 0 1");
    ASSERT_EQ(adjuster_->RowCount(), 1);
    const VarAdjuster::Row& row = adjuster_->RowAt(0);
    EXPECT_EQ(row.kind, kAdjustFloat);
    EXPECT_EQ(row.minimum, 0.0f);
    EXPECT_EQ(row.maximum, 1.0f);
    // No step was given, so it is a hundredth of the range from 0 to 1.
    EXPECT_FLOAT_EQ(row.step, 0.01f);
    EXPECT_EQ(Settings(), "r_gamma 0 1 ,");
    ExecuteCommandLine("adjuster_addCvar g_showCrosshair");
    // Adding a name again changes its row in place: the count stays at 2, r_gamma stays first and
    // its settings entry is rewritten.
    ExecuteCommandLine("adjuster_addCvar r_gamma 0 2");
    EXPECT_EQ(adjuster_->RowCount(), 2);
    EXPECT_EQ(adjuster_->RowAt(0).maximum, 2.0f);
    EXPECT_EQ(Settings(), "r_gamma 0 2 ,g_showCrosshair ,");
    // The kind comes from the variable, and without a range this integer gets 1 as its maximum.
    EXPECT_EQ(adjuster_->RowAt(1).kind, kAdjustInt);
    EXPECT_EQ(adjuster_->RowAt(1).maximum, 1.0f);

    test::LogCapture log;
    // Removing a name without a row fails quietly, with a false result and no console line.
    EXPECT_FALSE(adjuster_->RemoveVar("r_unknown"));
    EXPECT_TRUE(log.Console().empty());
    ExecuteCommandLine("adjuster_removeCvar r_gamma");
    EXPECT_EQ(adjuster_->RowCount(), 1);
    EXPECT_EQ(Settings(), "g_showCrosshair ,");
    ExecuteCommandLine("adjuster_addCvar");
    EXPECT_EQ(log.Console(), (std::vector<std::string>{"Usage: /adjuster_addCvar <cvar name> [<minvalue> <maxvalue>]\n"}));
}

TEST_F(VarAdjusterTest, EntryErrors)
{
    // Seventy fields, more than the panel has rows for, so that the limit can be reached below.
    ASSERT_TRUE(RunScript("T = { inner = { v = 0.5 } } for i = 1, 70 do T['f' .. i] = i end"));
    struct Case {
        const char* entry;
        bool ok;
        const char* printed;  // "" for nothing
    };
    // An unknown type word is reported but still makes a row. A path that leads nowhere is
    // reported and makes none, and a blank entry is refused without a message.
    const Case cases[] = {
        {"r_gamma:bad", true, "Unsupported variable type 'bad'\n"},
        {"T.inner.v", true, ""},
        {"T.missing.v", false, "Can't find script table 'T.missing.v'\n"},
        {"T.inner.none", false, "Can't find script table value 'none'\n"},
        {"Nothing.v", false, "Can't find cVar or global script table 'Nothing'\n"},
        {"   ", false, ""},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message can't be counted for the next one.
        test::LogCapture log;
        EXPECT_EQ(adjuster_->ParseEntry(c.entry), c.ok) << c.entry;
        const auto lines = log.Console();
        if (*c.printed)
            EXPECT_EQ(lines, (std::vector<std::string>{c.printed})) << c.entry;
        else
            EXPECT_TRUE(lines.empty()) << c.entry;
    }
    ASSERT_EQ(adjuster_->RowCount(), 2);
    // The bad type word gives the kind of the value: a float.
    EXPECT_EQ(adjuster_->RowAt(0).kind, kAdjustFloat);
    EXPECT_EQ(adjuster_->RowAt(1).kind, kAdjustFloat);
    // A script value without a range gets 100 as its maximum.
    EXPECT_EQ(adjuster_->RowAt(1).maximum, 100.0f);
    EXPECT_FLOAT_EQ(adjuster_->Value(1), 0.5f);

    // The two rows from the cases and these 62 fill the 64 rows, so the next entry is refused and
    // the count stays.
    for (int i = 1; i <= 62; ++i)
        EXPECT_TRUE(adjuster_->ParseEntry(("T.f" + std::to_string(i)).c_str()));
    EXPECT_EQ(adjuster_->RowCount(), 64);
    EXPECT_FALSE(adjuster_->ParseEntry("T.f63"));
    EXPECT_EQ(adjuster_->RowCount(), 64);
}

TEST_F(VarAdjusterTest, SettingsReparseOnlyWhenSet)
{
    cvars::adjuster_settings.SetString("r_gamma 0 1 ,g_showCrosshair ,");
    EXPECT_EQ(adjuster_->RowCount(), 2);
    // A row outside the settings survives AddVar's own store.
    ASSERT_TRUE(adjuster_->ParseEntry("selector_baseColor"));
    // AddVar writes the settings variable itself. If that write were parsed like one from outside,
    // the selector_baseColor row would be lost, as it isn't part of the string.
    ExecuteCommandLine("adjuster_addCvar r_gamma 0 3");
    EXPECT_EQ(adjuster_->RowCount(), 3);
    EXPECT_EQ(Settings(), "r_gamma 0 3 ,g_showCrosshair ,");
    // A store from outside rebuilds the rows from the string, so the row added by ParseEntry goes
    // as well.
    cvars::adjuster_settings.SetString("g_showCrosshair ,");
    EXPECT_EQ(adjuster_->RowCount(), 1);
}

TEST_F(VarAdjusterTest, MouseOnTheSliders)
{
    // Track 874..974 at 1024 pixels, rows of 10 from y 10.
    ExecuteCommandLine("adjuster_addCvar r_gamma:fl:0.1 0 1");
    ExecuteCommandLine("adjuster_addCvar selector_baseColor");
    ExecuteCommandLine("adjuster_addCvar g_showCrosshair 0 5");
    ASSERT_EQ(adjuster_->RowCount(), 3);
    EXPECT_EQ(adjuster_->RowAt(1).kind, kAdjustColour);

    EXPECT_TRUE(Press(924, 15));
    // 924 is 50 of the 100 pixels along the track, half of the range from 0 to 1.
    EXPECT_FLOAT_EQ(cvars::r_gamma.GetFloat(), 0.5f);
    EXPECT_TRUE(Move(899.0f * 1024.0f / 1024.0f, 15.0f));
    EXPECT_FLOAT_EQ(cvars::r_gamma.GetFloat(), 0.25f);
    EXPECT_TRUE(Release());
    // The release ended the drag, so this move is not used and the value stays.
    EXPECT_FALSE(Move(950.0f, 15.0f));
    EXPECT_FLOAT_EQ(cvars::r_gamma.GetFloat(), 0.25f);

    cvars::r_gamma.SetFloat(0.237f);
    EXPECT_TRUE(Wheel(1, 900, 15));
    // The entry asked for steps of 0.1. One notch from 0.237 doesn't give 0.337 but lands on a
    // multiple of the step, 0.3.
    EXPECT_NEAR(cvars::r_gamma.GetFloat(), 0.3f, 1e-6f);

    cvars::selector_baseColor.SetUInt(0xFF1020FAu);
    // The track of a colour row is split in three, and 954 lies in the last third, the low byte.
    // FA stops at FF, and a second notch doesn't carry into the byte above.
    EXPECT_TRUE(Wheel(1, 954, 25));
    EXPECT_EQ(cvars::selector_baseColor.GetUInt(), 0xFF1020FFu);
    EXPECT_TRUE(Wheel(1, 954, 25));
    EXPECT_EQ(cvars::selector_baseColor.GetUInt(), 0xFF1020FFu);
    EXPECT_TRUE(Press(924, 25));
    Release();
    // 924 is the middle of the middle third, so the second lowest byte becomes half of 255, 7F.
    // The other bytes keep their values.
    EXPECT_EQ(cvars::selector_baseColor.GetUInt(), 0xFF107FFFu);

    // Integers: a press rounds up past the value, the wheel steps by one.
    EXPECT_TRUE(Press(924, 35));
    Release();
    // Half of the range from 0 to 5 is 2.5, which becomes 3.
    EXPECT_EQ(cvars::g_showCrosshair.GetInt(), 3);
    EXPECT_TRUE(Wheel(-2, 924, 35));
    // Two notches down still take off one: for an integer the direction counts, not the number.
    EXPECT_EQ(cvars::g_showCrosshair.GetInt(), 2);

    // Outside the rows nothing is used.
    EXPECT_FALSE(Press(924, 45));
    // 45 lies below the three rows, which end at 40, and 860 lies left of the track. The wheel at
    // 990 is right of it and isn't used either.
    EXPECT_FALSE(Press(860, 15));
    EXPECT_FALSE(Wheel(1, 990, 15));

    cvars::adjuster_enable.SetInt(0);
    EXPECT_FALSE(Press(924, 15));
    EXPECT_FALSE(Wheel(1, 900, 15));
    adjuster_->Draw();
    // Neither the mouse input above nor the draw of a hidden panel has recorded a command.
    EXPECT_EQ(rend::RecordingCommandCount(), 0u);
    cvars::adjuster_enable.SetInt(1);
    adjuster_->Draw();
    EXPECT_EQ(BlendBalance(), 0);
    EXPECT_FALSE(Texts().empty());
}

TEST_F(VarAdjusterTest, EmptySpanAndEyedropperSwatch)
{
    ExecuteCommandLine("adjuster_addCvar r_gamma 0.5 0.5");
    cvars::r_gamma.SetFloat(0.5f);
    // Minimum and maximum are equal, so there is no range to move in. The wheel is still used up
    // by the row, and the value stays finite at 0.5.
    EXPECT_TRUE(Wheel(3, 900, 15));
    EXPECT_FLOAT_EQ(cvars::r_gamma.GetFloat(), 0.5f);

    ExecuteCommandLine("adjuster_addCvar selector_baseColor");
    cvars::selector_baseColor.SetUInt(0xFF010203u);
    // The swatch right of the track starts the eyedropper; the release
    // writes what it picked (here, without a frame, the colour it started
    // with).
    EXPECT_TRUE(Press(874 + 100 + 20, 25));
    EXPECT_TRUE(adjuster_->EyedropperActive());
    EXPECT_TRUE(Move(500.0f, 300.0f));
    // While the eyedropper is active the variable isn't touched; the write waits for the release.
    EXPECT_EQ(cvars::selector_baseColor.GetUInt(), 0xFF010203u);
    EXPECT_TRUE(Release());
    EXPECT_FALSE(adjuster_->EyedropperActive());
    EXPECT_EQ(cvars::selector_baseColor.GetUInt(), 0xFF010203u);
}

}  // namespace
}  // namespace vk2
