/*
 * Checks how key presses and stick positions become one movement direction, read back as an angle,
 * a snapped angle, an index and an amount. Keys are bound first, then pressed and released per
 * axis, and the stick drives the same axis state. Results depend on the order of input: on one
 * axis the key pressed last wins, and a diagonal snaps to the axis the stick used last.
 */
#include <gtest/gtest.h>

#include "entity/move_input.h"

namespace vk2::ai {
namespace {

// Binds 1 to forward, 2 to back, 3 to left and 4 to right. In SetKey calls axis 0 takes the first
// pair and axis 1 the second.
MoveInput StickInput()
{
    MoveInput in;
    in.SetKeys(1, 2, 3, 4);
    return in;
}

TEST(MoveInput, LastPressedKeyWins)
{
    MoveInput in = StickInput();
    in.SetKey(0, 1, true);
    in.SetKey(0, 2, true);
    EXPECT_TRUE(in.IsBackPressed());
    EXPECT_EQ(in.GetDirIndex(), 2);
    // Releasing the winning key falls back to the one still held, so forward returns without a new
    // press.
    in.SetKey(0, 2, false);
    EXPECT_EQ(in.GetDirIndex(), 1);
    in.SetKey(0, 1, false);
    EXPECT_FALSE(in.IsActive());
    EXPECT_EQ(in.GetAmount(), 0.0f);

    // Back held, forward pressed: forward wins.
    in.SetKey(0, 2, true);
    in.SetKey(0, 1, true);
    EXPECT_FALSE(in.IsBackPressed());
    EXPECT_EQ(in.GetAngle(), 0.0f);
    EXPECT_EQ(in.GetAmount(), 1.0f);
}

// No input and forward both give an angle of 0, so the index is what tells them apart. Straight
// back is -180, not 180, and the comparison is exact.
TEST(MoveInput, DirectionTable)
{
    struct Case {
        bool fwd, back, left, right;
        float angle;
        int index;
    };
    const Case cases[] = {
        {false, false, false, false, 0, 0}, {true, false, false, false, 0, 1},
        {false, true, false, false, -180, 2}, {false, false, true, false, -90, 3},
        {false, false, false, true, 90, 4},   {true, false, false, true, 45, 5},
        {true, false, true, false, -45, 6},   {false, true, false, true, 135, 7},
        {false, true, true, false, -135, 8},
    };
    for (const Case& c : cases) {
        MoveInput in = StickInput();
        if (c.fwd) in.SetKey(0, 1, true);
        if (c.back) in.SetKey(0, 2, true);
        if (c.left) in.SetKey(1, 3, true);
        if (c.right) in.SetKey(1, 4, true);
        EXPECT_EQ(in.GetAngle(), c.angle) << c.index;
        EXPECT_EQ(in.GetDirIndex(), c.index);
    }
}

TEST(MoveInput, StickDrivesTheKeys)
{
    MoveInput in = StickInput();
    in.SetAnalog(0.01f, -0.01f);  // exactly the dead zone: nothing
    EXPECT_FALSE(in.IsStickActive());
    EXPECT_FALSE(in.IsActive());

    // The stick's length is sqrt(0.36 + 0.64) = 1, and its angle from forward is atan2(0.6, 0.8),
    // about 36.87 degrees. The lengthwise part is larger, so it snaps to 0.
    in.SetAnalog(0.6f, 0.8f);
    EXPECT_TRUE(in.IsActive());
    EXPECT_FLOAT_EQ(in.GetAmount(), 1.0f);
    EXPECT_NEAR(in.GetAngle(), 36.8699f, 1e-3f);
    EXPECT_EQ(in.GetSnappedAngle(), 0.0f);
    in.SetAnalog(-0.9f, 0.2f);
    EXPECT_EQ(in.GetSnappedAngle(), -90.0f);

    in.SetAnalog(0.0f, 0.0f);  // was active: all four released
    EXPECT_FALSE(in.IsActive());
    // Centring the stick must clear the key state it set, or the movement would go on.
    for (const MoveAxis& a : in.axes)
        EXPECT_EQ(a.firstDown + a.secondDown, 0);
}

TEST(MoveInput, DiagonalSnapsToTheAxisUsedLast)
{
    MoveInput in = StickInput();
    // The stick is centred again at once, but the axis it used is remembered; the same two keys
    // then snap to -90 here and to 0 in the second half.
    in.SetAnalog(-0.5f, 0.0f);  // sideways
    in.SetAnalog(0.0f, 0.0f);
    in.SetKey(0, 1, true);
    in.SetKey(1, 3, true);
    EXPECT_EQ(in.GetAngle(), -45.0f);
    EXPECT_EQ(in.GetDirIndex(), 6);
    EXPECT_EQ(in.GetSnappedAngle(), -90.0f);

    MoveInput fwd = StickInput();
    fwd.SetAnalog(0.0f, 0.5f);  // lengthwise
    fwd.SetAnalog(0.0f, 0.0f);
    fwd.SetKey(0, 1, true);
    fwd.SetKey(1, 3, true);
    EXPECT_EQ(fwd.GetSnappedAngle(), 0.0f);
}

}  // namespace
}  // namespace vk2::ai
