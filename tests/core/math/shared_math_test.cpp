/*
 * Pins down exact results of the shared math helpers with tables of inputs and expected outputs.
 * Angle wrapping is compared bit for bit, because callers see its rounding at the ends of the
 * range, while matrix elements get a small tolerance. The light mask and oriented box tests check
 * integer bits and simple geometry. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/math/shared_math.h"

namespace vk2 {
namespace {

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN equal itself, which float comparison
// does not. The memcpy reads the representation without breaking aliasing rules.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(SharedMath, WrapAngle2PiTable)
{
    struct Case {
        float in, out;
    };
    // The range is not a clean half-open one. Positive full turns stay at 6.2831855 and negative
    // ones give 0. Rounding lets 81.681412 land one float above a full turn and -81.681412
    // slightly below zero, so a result may not be assumed non-negative.
    const Case cases[] = {
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
        {1.0f, 1.0f},
        {3.1415927f, 3.1415927f},
        {7.0f, 0.71681452f},
        {100.0f, 5.7522178f},
        {-1.0f, 5.2831855f},
        {-100.0f, 0.53096771f},
        {6.2831855f, 6.2831855f},
        {12.566371f, 6.2831855f},
        {-6.2831855f, 0.0f},
        {-12.566371f, 0.0f},
        {-1.0e-7f, 6.2831855f},
        {81.681412f, 6.2831860f},
        {-81.681412f, -4.7683716e-7f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(WrapAngle2Pi(c.in)), Bits(c.out)) << "input " << c.in << " gave " << WrapAngle2Pi(c.in);
    EXPECT_TRUE(std::signbit(WrapAngle2Pi(-0.0f)));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(WrapAngle2Pi(inf)));
    EXPECT_TRUE(std::isnan(WrapAngle2Pi(-inf)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Bits(WrapAngle2Pi(nan)), Bits(nan));
}

TEST(SharedMath, MatrixFromYAxisRows)
{
    struct Case {
        Vec3 v;
        float rows[4][4];
    };
    const float h = 0.70710677f;
    // Row 1 is the input as given, not normalised. In these cases row 0 is row 1 cross row 2, so
    // length 2 doubles row 0 to 1.4142135 while row 2 stays unit length. Inputs with three equal
    // components, zero included, give zero rows 0 and 2.
    const Case cases[] = {
        {{0, 1, 0}, {{-h, 0, h, 0}, {0, 1, 0, 0}, {-h, 0, -h, 0}, {0, 0, 0, 1}}},
        {{1, 0, 0}, {{0, h, -h, 0}, {1, 0, 0, 0}, {0, -h, -h, 0}, {0, 0, 0, 1}}},
        {{0, 0, 1}, {{h, -h, 0, 0}, {0, 0, 1, 0}, {-h, -h, 0, 0}, {0, 0, 0, 1}}},
        {{0, 2, 0}, {{-1.4142135f, 0, 1.4142135f, 0}, {0, 2, 0, 0}, {-h, 0, -h, 0}, {0, 0, 0, 1}}},
        {{0, 0, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
        {{1, 1, 1}, {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
        {{-2, -2, -2}, {{0, 0, 0, 0}, {-2, -2, -2, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        Matrix44 m;
        m.m[2][1] = 99.0f;  // every element is written
        Matrix44& r = MatrixFromYAxis(m, c.v);
        EXPECT_EQ(&r, &m);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(m.m[i][j], c.rows[i][j], 2e-7f)
                    << "v (" << c.v.x << ", " << c.v.y << ", " << c.v.z << ") row " << i << " col " << j;
    }
}

TEST(SharedMath, LightListToMask)
{
    struct Case {
        LightList list;
        uint32_t mask;
    };
    // The first number says how many slots count: 0 ignores the 5, 6, 7, 8 behind it, and 3 takes
    // 0, 31, 0, where the repeated 0 sets bit 0 once.
    const Case cases[] = {
        {{0, 1, {5, 6, 7, 8}}, 0u},
        {{3, 1, {0, 31, 0, 0}}, 0x80000001u},
        {{1, 0, {31, 0, 0, 0}}, 0x80000000u},
        {{1, 0, {0, 0, 0, 0}}, 0x00000001u},
        // Slots past the table's 32 are no light.
        {{2, 0, {32, 200, 0, 0}}, 0u},
    };
    for (const Case& c : cases) {
        // The junk start value shows that the mask is overwritten, not merged into.
        uint32_t mask = 0xDEADBEEFu;
        LightList copy = c.list;
        LightListToMask(mask, copy);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(std::memcmp(&copy, &c.list, sizeof copy), 0);
    }
}

TEST(SharedMath, MakeOrientedBox)
{
    // The centre is the midpoint (0, 0, 0) moved by the translation to x = 5, and the z half
    // extent is (3 - -3) / 2 = 3. A pure translation leaves the identity orientation.
    OrientedBox box = MakeOrientedBox(Vec3{-1, -2, -3}, Vec3{1, 2, 3}, Matrix44::FromTranslation(Vec3{5, 0, 0}));
    EXPECT_FLOAT_EQ(box.centre.x, 5.0f);
    EXPECT_FLOAT_EQ(box.centre.y, 0.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.z, 3.0f);
    EXPECT_FLOAT_EQ(box.orientation.w, 1.0f);
    EXPECT_FLOAT_EQ(box.orientation.x, 0.0f);
}

}  // namespace
}  // namespace vk2
