/*
 * Exercises the controller rumble tables through their public calls: effects are added for a pad,
 * an update sends the pad's motors their speeds and ages the effects, and the platform layer is
 * asked what the motors received. The tables live outside the fixtures and are shared by the
 * tests, so both fixtures reset them before and after each test. The first fixture passes frame
 * time and the on/off switch by hand, while the second adds the input devices and lets the code
 * read the clock and the cl_rumble variable itself.
 */
#include "app/input/controller_rumble.h"

#include "app/clock/game_clock.h"
#include "platform/input/gamepads.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk2;

namespace {

class Rumble : public ::testing::Test {
protected:
    void SetUp() override { ResetControllerRumble(); }
    void TearDown() override { ResetControllerRumble(); }

    // Both values start at 1, so a zero in the result was really written by the platform call and
    // is not left over.
    static std::pair<uint16_t, uint16_t> Motors(int pad)
    {
        uint16_t l = 1, r = 1;
        plat::GetPadVibration(pad, &l, &r);
        return {l, r};
    }
};

}  // namespace

TEST(RumbleSpeed, StrengthToMotorSpeed)
{
    EXPECT_EQ(RumbleSpeed(1.0f), 65535);
    // Half of 65535 is 32767.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(RumbleSpeed(0.5f), 32767);
    EXPECT_EQ(RumbleSpeed(0.0f), 0);
    // Out-of-range strengths are clamped instead of wrapping in 16 bits.
    EXPECT_EQ(RumbleSpeed(1.5f), 65535);
    EXPECT_EQ(RumbleSpeed(-0.5f), 0);
    // NaN fails every ordered comparison, so a plain pair of range checks would let it through to
    // the integer conversion; it has to end as 0.
    EXPECT_EQ(RumbleSpeed(std::nanf("")), 0);
}

TEST_F(Rumble, TableOfSixteenRefreshesByIdAndAddsAnonymous)
{
    for (int i = 0; i < 16; ++i)
        AddControllerRumble(0, i, 1.0f, uint16_t(i), 0);
    AddControllerRumble(0, 99, 1.0f, 0xFFFF, 0xFFFF);  // 17th: ignored
    ASSERT_EQ(GetRumbleEffectCount(0), 16);
    // Effects keep the order in which they were added, so slot i holds id i. The left speed also
    // equals i, which shows that the 17th call overwrote no slot.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(GetRumbleEffects(0)[i].id, i);
        EXPECT_EQ(GetRumbleEffects(0)[i].left, i);
    }
    // A known id refreshes its effect even in a full table.
    AddControllerRumble(0, 5, 3.0f, 7, 8);
    EXPECT_EQ(GetRumbleEffectCount(0), 16);
    EXPECT_EQ(GetRumbleEffects(0)[5].timeLeft, 3.0f);
    EXPECT_EQ(GetRumbleEffects(0)[5].left, 7);
    EXPECT_EQ(GetRumbleEffects(0)[5].right, 8);

    // Id -1 never matches an existing effect, so these two calls take two slots. The two calls
    // with id 4 share one, which gives 3.
    AddControllerRumble(1, -1, 1.0f, 1, 1);
    AddControllerRumble(1, -1, 1.0f, 2, 2);
    AddControllerRumble(1, 4, 1.0f, 3, 3);
    AddControllerRumble(1, 4, 2.0f, 4, 4);
    EXPECT_EQ(GetRumbleEffectCount(1), 3);

    // Bad pad numbers are ignored.
    AddControllerRumble(4, 1, 1.0f, 1, 1);
    AddControllerRumble(-1, 1, 1.0f, 1, 1);
    EXPECT_EQ(GetRumbleEffectCount(4), 0);
}

TEST_F(Rumble, MotorsTakeTheStrongestEffectsUntilTheyRunOut)
{
    AddControllerRumble(2, 1, 0.1f, 0x8000, 0);
    AddControllerRumble(2, 2, 0.25f, 0x1000, 0xFFFF);
    // Each motor takes its own maximum: left is the larger of 0x8000 and 0x1000, right the larger
    // of 0 and 0xFFFF, so one frame can mix two effects.
    UpdateControllerRumble(0.1f, true);
    EXPECT_EQ(Motors(2), std::make_pair(uint16_t(0x8000), uint16_t(0xFFFF)));
    // The first effect ran out in that frame (it still counted there).
    ASSERT_EQ(GetRumbleEffectCount(2), 1);
    EXPECT_EQ(GetRumbleEffects(2)[0].id, 2);
    UpdateControllerRumble(0.1f, true);
    EXPECT_EQ(Motors(2), std::make_pair(uint16_t(0x1000), uint16_t(0xFFFF)));
    // The second effect goes from 0.25 to 0.15, then 0.05, and runs out in this third frame.
    UpdateControllerRumble(0.1f, true);
    EXPECT_EQ(GetRumbleEffectCount(2), 0);
    // An effect still drives the motors in the frame that ends it, so they fall to zero only with
    // one more update.
    UpdateControllerRumble(0.1f, true);
    EXPECT_EQ(Motors(2), std::make_pair(uint16_t(0), uint16_t(0)));
}

TEST_F(Rumble, SwitchedOffMotorsStayStillWhileEffectsExpire)
{
    AddControllerRumble(0, -1, 0.15f, 0xFFFF, 0xFFFF);
    AddControllerRumble(0, -1, 0.05f, 0xFFFF, 0xFFFF);
    // Time passes with the motors off too: 0.05 runs out here, while 0.15 has 0.05 left for the
    // next frame.
    UpdateControllerRumble(0.1f, false);
    EXPECT_EQ(Motors(0), std::make_pair(uint16_t(0), uint16_t(0)));
    EXPECT_EQ(GetRumbleEffectCount(0), 1);
    UpdateControllerRumble(0.1f, false);
    EXPECT_EQ(GetRumbleEffectCount(0), 0);
}

TEST_F(Rumble, PadFormsPutStrengthsOnTheRightMotors)
{
    AddPadControllerRumble2(3, 1.0f, 1, 2.0f, 0.5f);  // id 3, right 1.0, pad 1, left 0.5
    ASSERT_EQ(GetRumbleEffectCount(1), 1);
    EXPECT_EQ(GetRumbleEffects(1)[0].id, 3);
    EXPECT_EQ(GetRumbleEffects(1)[0].left, 32767);
    EXPECT_EQ(GetRumbleEffects(1)[0].right, 65535);
    EXPECT_EQ(GetRumbleEffects(1)[0].timeLeft, 2.0f);
    // The single strength goes to both motors, and the repeated id 3 replaces the effect above
    // instead of adding one.
    AddPadControllerRumble(3, 0.5f, 1, 1.0f);
    ASSERT_EQ(GetRumbleEffectCount(1), 1);
    EXPECT_EQ(GetRumbleEffects(1)[0].left, 32767);
    EXPECT_EQ(GetRumbleEffects(1)[0].right, 32767);

    // Reset empties the tables and stops the motors.
    UpdateControllerRumble(0.0f, true);
    EXPECT_EQ(Motors(1).first, 32767);
    // No update follows, so the zero speeds below must come from the reset itself.
    ResetControllerRumble();
    EXPECT_EQ(GetRumbleEffectCount(1), 0);
    EXPECT_EQ(Motors(1), std::make_pair(uint16_t(0), uint16_t(0)));
}

namespace {

// The base fixture is set up first and torn down last, so the rumble resets run while its input
// state exists. The console variable outlives a test and is put back to its default text.
class PlayerRumble : public test::InputFixture {
protected:
    void SetUp() override
    {
        test::InputFixture::SetUp();
        ResetControllerRumble();
    }
    void TearDown() override
    {
        ResetControllerRumble();
        if (CVar* v = FindCVar("cl_rumble"))
            v->SetString(v->DefaultText());
        test::InputFixture::TearDown();
    }
};

}  // namespace

TEST_F(PlayerRumble, PlayerFormsUseThePlayersPads)
{
    // Arguments: id, right strength, duration, left strength.
    AddPrimaryControllerRumble2(7, 1.0f, 0.5f, 0.25f);
    ASSERT_EQ(GetRumbleEffectCount(0), 1);
    EXPECT_EQ(GetRumbleEffects(0)[0].id, 7);
    // A quarter of 65535 is 16383.75, cut to 16383.
    EXPECT_EQ(GetRumbleEffects(0)[0].left, 16383);
    EXPECT_EQ(GetRumbleEffects(0)[0].right, 65535);
    EXPECT_EQ(GetRumbleEffects(0)[0].timeLeft, 0.5f);

    AddSecondaryControllerRumble(0.5f, 1.0f);
    AddSecondaryControllerRumble(0.5f, 1.0f);  // anonymous: adds again
    EXPECT_EQ(GetRumbleEffectCount(1), 2);
    EXPECT_EQ(GetRumbleEffects(1)[0].id, -1);

    // The pad is looked up when the effect is added: this one lands on pad 2, and the earlier one
    // stays on pad 0.
    GetInputDevices()->primaryPad = 2;
    AddPrimaryControllerRumble(3, 1.0f, 1.0f);
    EXPECT_EQ(GetRumbleEffectCount(2), 1);
    // With no secondary pad the call adds nothing, so pad 1 keeps its two effects.
    GetInputDevices()->secondaryPad = -1;
    AddSecondaryControllerRumble2(1, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(GetRumbleEffectCount(1), 2);
}

TEST_F(PlayerRumble, FrameUpdateReadsTheSwitchAndTheRealDelta)
{
    CVar* rumble = test::RequireCVar("cl_rumble");
    ASSERT_NE(rumble, nullptr);
    AddPadControllerRumble(-1, 1.0f, 0, 0.15f);
    GameClock::realDelta = 0.1f;
    rumble->SetString("0");
    // The form without arguments takes the 0.1 from the game clock and the switch from cl_rumble.
    // The effect drops from 0.15 to 0.05 although the motors are off.
    UpdateControllerRumble();
    uint16_t l = 1, r = 1;
    plat::GetPadVibration(0, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(GetRumbleEffectCount(0), 1);
    rumble->SetString("1");
    // The remaining 0.05 ends in this frame, yet the motor still gets full speed once.
    UpdateControllerRumble();
    plat::GetPadVibration(0, &l, &r);
    EXPECT_EQ(l, 65535);
    EXPECT_EQ(GetRumbleEffectCount(0), 0);
}
