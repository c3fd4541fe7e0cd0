// The random direction and cone routines at seed 1.
#include <cmath>

#include <gtest/gtest.h>

#include "particles/emission_routines.h"
#include "platform/random.h"

namespace vk2::rend::test {
namespace {

TEST(EmissionRoutines, UnitVectorAtSeedOne) {
    plat::SeedRandom(1);
    const Vec3 v = RandomUnitVector();
    EXPECT_NEAR(v.x, -0.52075f, 1e-4f);
    EXPECT_NEAR(v.y, 0.10796f, 1e-4f);
    EXPECT_NEAR(v.z, -0.84685f, 1e-4f);
    EXPECT_NEAR(v.Length(), 1.0f, 1e-4f);
}

TEST(EmissionRoutines, SpreadZeroGivesTheZRowTimesRootOfOnePointOhOne) {
    Matrix44 frame;
    frame.SetRow(0, {0, 0, 1}, 0);
    frame.SetRow(1, {1, 0, 0}, 0);
    frame.SetRow(2, {0, 2, 0}, 0);
    frame.SetRow(3, {5, 6, 7}, 1);
    plat::SeedRandom(1);
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = RandomPointInCone(frame, 0.0f);
        EXPECT_FLOAT_EQ(p.x, 5.0f);
        EXPECT_FLOAT_EQ(p.y, 6.0f + 2.0f * std::sqrt(1.01f));
        EXPECT_FLOAT_EQ(p.z, 7.0f);
    }
}

TEST(EmissionRoutines, NoSpreadGivesNaN) {
    // Enough draws that every value of the generator, 0 and 32767 among
    // them, comes for every spread: the first component then lies at -s
    // and s, where rounding may pass s.
    plat::SeedRandom(1);
    for (int k = 0; k <= 64; ++k) {
        const float s = float(k) / 64.0f;
        for (int i = 0; i < 40000; ++i) {
            const Vec3 d = RandomConeDirection({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, s);
            ASSERT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z)) << s;
        }
    }
}

}  // namespace
}  // namespace vk2::rend::test
