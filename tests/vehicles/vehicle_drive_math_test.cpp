// The driving simulation's arithmetic: skid amounts, slide classes, the
// boost tank and the handicap's gear scale.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vehicles/vehicle_drive_math.h"

namespace vk2::ai::test {
namespace {

using namespace drive;

TEST(VehicleDriveMath, SkidAmountOverItsRange)
{
    struct Case {
        float slip, low, high, amount;
    };
    for (const Case& c : {Case{0.5f, 1, 30, 0.0f},
                          {1.0f, 1, 30, 0.1f},
                          {-1.0f, 1, 30, 0.1f},
                          {15.5f, 1, 30, 0.55f},
                          {30.0f, 1, 30, 1.0f},
                          {90.0f, 1, 30, 1.0f},
                          // Low above high behaves as if swapped.
                          {15.5f, 30, 1, 0.55f},
                          {0.5f, 30, 1, 0.0f},
                          // Equal ends: nothing below, full at or above.
                          {4.9f, 5, 5, 0.0f},
                          {5.0f, 5, 5, 1.0f},
                          {-50.0f, 5, 5, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 1, 30, 0.0f}})
        EXPECT_NEAR(SkidAmount(c.slip, c.low, c.high), c.amount, 1e-6f)
            << c.slip << " in " << c.low << ".." << c.high;

    // The flag follows the longitudinal slip, the intensity the larger one.
    WheelSkid s = SkidOfWheel(0.5f, 29.0f, 1, 30, 8, 50);
    EXPECT_FALSE(s.skidding);
    EXPECT_NEAR(s.intensity, (29.0f - 8.0f) / 42.0f * 0.9f + 0.1f, 1e-6f);
    s = SkidOfWheel(30.0f, 0.0f, 1, 30, 8, 50);
    EXPECT_TRUE(s.skidding);
    EXPECT_FLOAT_EQ(s.intensity, 1.0f);

    // A wheel held by the handbrake, sliding at 8 m/s while the raycast
    // vehicle still turns it as if it rolled (1% behind the ground): it
    // skids; the same wheel rolling freely does not.
    const float radius = 0.35f, spin = 0.99f * 8.0f / radius, slip = 8.0f - spin * radius;
    EXPECT_NEAR(WheelForwardSlip(slip, spin, radius, true), 8.0f, 1e-4f);
    EXPECT_TRUE(SkidOfWheel(WheelForwardSlip(slip, spin, radius, true), 0.0f, 1, 30, 8, 50).skidding);
    EXPECT_FALSE(SkidOfWheel(WheelForwardSlip(slip, spin, radius, false), 0.0f, 1, 30, 8, 50).skidding);
    // Held and standing: no slip.
    EXPECT_FALSE(SkidOfWheel(WheelForwardSlip(0.0f, 0.0f, radius, true), 0.0f, 1, 30, 8, 50).skidding);
}

TEST(VehicleDriveMath, SlideClasses)
{
    auto wheels = [](float fl, float fr, float rl, float rr, bool contact = true) {
        SlideWheel w[4];
        const float side[4] = {fl, fr, rl, rr};
        for (int i = 0; i < 4; ++i)
            w[i] = {contact, 10.0f, side[i] * 10.0f};
        return std::to_array(w);
    };
    struct Case {
        float fl, fr, rl, rr;
        bool contact;
        int slide;
    };
    for (const Case& c : {Case{0.1f, 0.1f, 0.3f, 0.3f, true, kNoSlide},
                          {0.3f, 0.3f, 0.1f, 0.1f, true, kUndersteer},
                          {0.1f, 0.1f, 0.6f, 0.6f, true, kRearOut},
                          {0.3f, 0.3f, -0.5f, -0.5f, true, kSpinOut},
                          {0.9f, 0.9f, -0.9f, -0.9f, false, kNoSlide}}) {
        const auto a = wheels(c.fl, c.fr, c.rl, c.rr, c.contact);
        SlideWheel w[4] = {a[0], a[1], a[2], a[3]};
        float front = 0, rear = 0;
        EXPECT_EQ(ClassifySlide(w, front, rear), c.slide) << c.fl << " " << c.rl;
        if (c.contact) {
            EXPECT_NEAR(front, 0.5f * (c.fl + c.fr), 1e-6f);
            EXPECT_NEAR(rear, 0.5f * (c.rl + c.rr), 1e-6f);
        }
    }
    // A wheel barely moving counts 0.
    SlideWheel still[4] = {{true, 0.0005f, 1.0f}, {true, 0.0005f, 1.0f}, {true, 0.0005f, 1.0f},
                           {true, 0.0005f, 1.0f}};
    float front = 1, rear = 1;
    EXPECT_EQ(ClassifySlide(still, front, rear), kNoSlide);
    EXPECT_EQ(front, 0.0f);
}

TEST(VehicleDriveMath, BoostTankEmptiesLocksAndRefills)
{
    BoostTank tank{30.0f, false};
    int thinks = 0;
    while (tank.fuel > 0.0f && thinks < 1000) {
        UpdateBoostTank(tank, true, false, 0.05f, 10.0f, 10.0f, 15.0f, false);
        ++thinks;
    }
    EXPECT_EQ(thinks, 60);  // 3 s of 0.05 s
    EXPECT_TRUE(tank.locked);
    // Braking keeps the level; free running refills it to the empty mark.
    UpdateBoostTank(tank, false, true, 1.0f, 10.0f, 10.0f, 15.0f, false);
    EXPECT_EQ(tank.fuel, 0.0f);
    UpdateBoostTank(tank, false, false, 1.4f, 10.0f, 10.0f, 15.0f, false);
    EXPECT_TRUE(tank.locked);
    UpdateBoostTank(tank, false, false, 0.1f, 10.0f, 10.0f, 15.0f, false);
    EXPECT_NEAR(tank.fuel, 15.0f, 1e-4f);
    EXPECT_FALSE(tank.locked);
    UpdateBoostTank(tank, false, false, 100.0f, 10.0f, 10.0f, 15.0f, false);
    EXPECT_EQ(tank.fuel, 100.0f);
    // Infinite boost spends nothing.
    UpdateBoostTank(tank, true, false, 5.0f, 10.0f, 10.0f, 15.0f, true);
    EXPECT_EQ(tank.fuel, 100.0f);
}

TEST(VehicleDriveMath, GearScaleOfTheHandicap)
{
    struct Case {
        float handicap, scale;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, {0.8f, 1.25f}, {4.0f, 0.5f}, {0.1f, 2.0f}, {0.0f, 2.0f},
                          {-1.0f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}})
        EXPECT_FLOAT_EQ(GearScaleOfHandicap(c.handicap), c.scale) << c.handicap;
}

}  // namespace
}  // namespace vk2::ai::test
