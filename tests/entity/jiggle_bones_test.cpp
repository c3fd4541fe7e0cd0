// Jiggle bones: the spring step, its oscillation, the frame-time cap, the
// restart and the angle limits.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/quat.h"
#include "entity/jiggle_bones.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

// The default limit of 1e30 leaves the angles practically free, while a limit of 0 holds the bone
// in its animated pose. Length 1 matches the tip distance that Pushed sets up.
rend::ModelJiggleBone Params(float k, float c, float limit = 1e30f) {
    rend::ModelJiggleBone p;
    p.bone = 0;
    p.length = 1.0f;
    p.stiffness = k;
    p.damping = c;
    p.xMin = p.yMin = p.zMin = -limit;
    p.xMax = p.yMax = p.zMax = limit;
    return p;
}

// A bone at (2, 3, 4) turned 90 degrees about y, its tip pushed 0.1 sideways.
Matrix44 Bone() {
    Matrix44 m = Matrix44::FromQuat(Quat::FromAxisAngle({0, 1, 0}, 1.5707963f));
    m.SetTranslation({2, 3, 4});
    return m;
}

// The tip lies one unit along the bone's row 0 and 0.1 along row 1. The time of 1 matters: a first
// update at 1.02 is then an ordinary 0.02 step and not a restart.
JiggleState Pushed(const Matrix44& bone) {
    JiggleState s;
    s.time = 1.0f;
    s.currentLength = 1.0f;
    s.tip = bone.GetTranslation() + bone.GetRow(0) + bone.GetRow(1) * 0.1f;
    return s;
}

// Compares element by element. A tolerance of 0 demands equal values.
bool SameMatrix(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
    return true;
}

// Gives the global scene a world of 1000 units with limits at -500 and 500, so a bone near the
// origin is far from any wrap edge. The old values are saved and put back.
class JiggleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rend::SceneState& s = rend::GetSceneState();
        m_size = s.worldSize;
        s.worldSize = {1000, 1000, 1000};
        m_limits[0] = s.wrapMinX, m_limits[1] = s.wrapMaxX, m_limits[2] = s.wrapMinZ, m_limits[3] = s.wrapMaxZ;
        s.wrapMinX = s.wrapMinZ = -500;
        s.wrapMaxX = s.wrapMaxZ = 500;
    }
    void TearDown() override {
        rend::SceneState& s = rend::GetSceneState();
        s.worldSize = m_size;
        s.wrapMinX = m_limits[0], s.wrapMaxX = m_limits[1], s.wrapMinZ = m_limits[2], s.wrapMaxZ = m_limits[3];
    }
    Vec3 m_size;
    float m_limits[4];
};

// The first three numbers are the position and the last three the velocity. Stiffness 100 swings
// at 10 radians a second, so one step covers 0.2 radians: the position becomes 1 - 0.2^2/2 +
// 0.2^4/24 = 0.9800667, close to cos(0.2).
TEST_F(JiggleTest, OneRungeKuttaStep) {
    float s[6] = {1, 0, -2, 0, 0, 0};
    const float kc[2] = {100, 0};
    SpringStepRK4(s, kc, 0.02f);
    EXPECT_NEAR(s[0], 0.9800667f, 1e-6f);
    EXPECT_NEAR(s[3], -1.9866667f, 1e-5f);
    EXPECT_NEAR(s[2], -2.0f * 0.9800667f, 2e-6f);  // axes are independent
    EXPECT_EQ(s[1], 0.0f);
    // Damping slows the tip.
    float d[6] = {0, 0, 0, 1, 0, 0};
    const float damped[2] = {0, 10};
    SpringStepRK4(d, damped, 0.02f);
    // Without stiffness the velocity only decays, by exp(-10 * 0.02) in one step.
    EXPECT_NEAR(d[3], std::exp(-0.2f), 1e-5f);
}

TEST_F(JiggleTest, UndampedTipSwingsWithTheSpringsPeriod) {
    const Matrix44 bone = Bone();
    const rend::ModelJiggleBone p = Params(100, 0);
    JiggleState s = Pushed(bone);
    Matrix44 out;
    std::vector<float> crossings;
    // Starts at the sideways push of 0.1, so the first sign change is seen as a crossing.
    float previous = 0.1f;
    for (int i = 1; i <= 100; ++i) {
        const float t = 1.0f + 0.02f * float(i);
        UpdateJiggleBone(t, bone, p, s, out);
        const float side = (s.tip - bone.GetTranslation()).Dot(bone.GetRow(1));
        // Interpolates the moment of the crossing within the frame. Going from 0.01 to -0.01 gives
        // t - 0.01, the middle of the step; without this the times would be off by up to a whole
        // frame.
        if ((previous > 0) != (side > 0)) crossings.push_back(t - 0.02f * side / (side - previous));
        previous = side;
        // The jiggled bone points at the simulated tip.
        const Vec3 toTip = (s.tip - bone.GetTranslation()).GetNormalized();
        ASSERT_TRUE(Vec3::IsNear(out.GetRow(0), toTip, 1e-4f)) << t;
        ASSERT_TRUE(Vec3::IsNear(out.GetTranslation(), bone.GetTranslation(), 1e-5f));
    }
    ASSERT_GE(crossings.size(), 4u);
    // Crossings are half a period apart, pi / 10 = 0.314159 seconds, checked to one percent. Two
    // simulated seconds hold about six of them.
    for (size_t i = 1; i < crossings.size(); ++i) EXPECT_NEAR(crossings[i] - crossings[i - 1], 0.314159f, 0.00314f);
}

TEST_F(JiggleTest, LongFramesAdvanceByTheCapAndLongPausesRestart) {
    const Matrix44 bone = Bone();
    const rend::ModelJiggleBone p = Params(100, 2);
    JiggleState slow = Pushed(bone), fast = Pushed(bone);
    Matrix44 a, b;
    for (int i = 1; i <= 10; ++i) {
        // Each 0.05 frame advances the spring by only 0.02, so ten long frames end in the same
        // state as ten short ones.
        UpdateJiggleBone(1.0f + 0.05f * float(i), bone, p, slow, a);
        UpdateJiggleBone(1.0f + 0.02f * float(i), bone, p, fast, b);
    }
    EXPECT_TRUE(Vec3::IsNear(slow.tip, fast.tip, 1e-5f));
    EXPECT_TRUE(SameMatrix(a, b, 1e-5f));
    // Time going backwards simulates nothing.
    const Vec3 before = slow.tip;
    UpdateJiggleBone(0.5f, bone, p, slow, a);
    EXPECT_TRUE(Vec3::IsNear(slow.tip, before, 1e-5f));

    // A zeroed state's first call restarts at the animated tip.
    JiggleState fresh;
    Matrix44 out;
    // The zeroed state has time 0, so this call looks like a ten-second pause and places the tip
    // on the animated bone instead of simulating the gap.
    UpdateJiggleBone(10.0f, bone, p, fresh, out);
    EXPECT_TRUE(SameMatrix(out, bone, 1e-5f));
    EXPECT_TRUE(Vec3::IsNear(fresh.tip, bone.GetTranslation() + bone.GetRow(0), 1e-5f));
    EXPECT_EQ(fresh.time, 10.0f);
    EXPECT_NEAR(fresh.currentLength, 1.0f, 1e-6f);
}

// The limits act on the resulting matrix and not on the spring: the output equals the animated
// bone exactly while the tip keeps swinging.
TEST_F(JiggleTest, ZeroLimitsKeepTheAnimatedBone) {
    const Matrix44 bone = Bone();
    const rend::ModelJiggleBone p = Params(100, 0, 0.0f);
    JiggleState s = Pushed(bone);
    Matrix44 out;
    for (int i = 1; i <= 5; ++i) {
        UpdateJiggleBone(1.0f + 0.02f * float(i), bone, p, s, out);
        EXPECT_TRUE(SameMatrix(out, bone, 0.0f)) << i;
    }
    // The spring itself still moves.
    EXPECT_GT((s.tip - (bone.GetTranslation() + bone.GetRow(0))).Length(), 0.01f);
}

TEST_F(JiggleTest, FormatText256CutsAndTerminates) {
    char buffer[256];
    FormatText256(buffer, "%.3f", 1.5);
    EXPECT_STREQ(buffer, "1.500");
    // The format asks for 300 characters, so the text is cut to 255 and the last byte of the
    // buffer holds the terminator.
    FormatText256(buffer, "%0300d", 7);
    EXPECT_EQ(std::strlen(buffer), 255u);
}

}  // namespace
}  // namespace vk2::ai::test
