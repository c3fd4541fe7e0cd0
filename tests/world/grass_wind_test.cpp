// The grass wind: defaults, the configuration keys, spring steps, gusts
// and the wind matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/random.h"
#include "world/grass/grass_wind.h"

namespace vk2::rend {
namespace {

// Checks the wind simulation by setting its state or configuration, advancing it and comparing the
// outputs with values worked out separately. Update takes the current time, not a step, so
// successive calls pass growing times. Each update moves the gust, the springs and the
// oscillators, and the wind matrices are built from their results. The helpers give the tests
// their own rotation to compare those matrices with.
void Configure(GrassWind& w, const std::string& text) {
    ASSERT_TRUE(w.LoadConfigText("wind.dat", text.c_str(), uint32_t(text.size())));
}

// p (row vector) times the matrix.
std::array<float, 3> Turn(const float m[16], float x, float y, float z) {
    // The rows start at m[0], m[4] and m[8]. Only the 3x3 part is used, so a translation in the
    // matrix would not show.
    return {x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]};
}

// Rodrigues: p turned by angle about the unit axis.
std::array<float, 3> Rotate(std::array<float, 3> p, std::array<float, 3> k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float d = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    // The cross product k x p, which sets the sense of the turn. The axis k must have length 1, or
    // the result is scaled.
    const std::array<float, 3> x = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    std::array<float, 3> r;
    for (int i = 0; i < 3; ++i) r[i] = p[i] * c + x[i] * s + k[i] * d * (1 - c);
    return r;
}

TEST(GrassWindTest, DefaultsSwingAtAmplitudeTen) {
    GrassWind w;
    EXPECT_EQ(w.matrixCount, 6u);
    EXPECT_EQ(w.leafAngleCount, 6u);
    w.Update(1.0f);
    EXPECT_EQ(w.gust, 0.0f);
    EXPECT_EQ(w.bendAngle, 0.0f);
    // The phase has moved by 0.01, and output j adds j radians to it. Output 1 is therefore 10 *
    // sin(1.01) = 8.468, and leaf angle 2 uses 2.01.
    EXPECT_NEAR(w.branchX.outputs[0], 10.0f * std::sin(0.01f), 1e-4f);
    EXPECT_NEAR(w.branchX.outputs[1], 8.468f, 1e-3f);
    EXPECT_NEAR(w.leafAngles[2][0], 10.0f * std::sin(2.0f + 0.01f), 1e-4f);
}

TEST(GrassWindTest, ConfigurationKeys) {
    GrassWind w;
    Configure(w, "NumWindMatricesAndLeafAngles 0 9\nMaxBendAngle 30\nWindResponseAndLimit 2 0.5\n"
                 "BranchOscillationX_LaLsHaHs 90 1 -45 2\nGustStrengthFreqDuration 0.5 3 4\nunknown 7\n"
                 "BranchExponent 2 LeafExponent 3");
    // A matrix count of 0 is raised to 1. The leaf count of 9 enlarges the output array, while
    // leafAngleCount stays at 6.
    EXPECT_EQ(w.matrixCount, 1u);
    EXPECT_EQ(w.leafAngleCount, 6u);
    EXPECT_EQ(w.leafRocking.outputs.size(), 9u);
    EXPECT_FLOAT_EQ(w.maxBendAngle, 0.52359879f);
    EXPECT_EQ(w.windResponse, 2.0f);
    EXPECT_EQ(w.windLimit, 0.5f);
    // Amplitudes are given in degrees and stored in radians; the speeds in the same key are stored
    // as written.
    EXPECT_FLOAT_EQ(w.branchX.lowAmplitude, 90 * 0.0174533f);
    EXPECT_FLOAT_EQ(w.branchX.highAmplitude, -45 * 0.0174533f);
    EXPECT_EQ(w.branchX.highSpeed, 2.0f);
    EXPECT_EQ(w.gustDuration, 4.0f);
    EXPECT_EQ(w.branchExponent, 2.0f);
    EXPECT_EQ(w.leafExponent, 3.0f);

    // Counts above the output arrays, a value that is not finite, a key cut short.
    GrassWind h;
    // Both counts are held at 64 outputs, and 1e999 overflows a float and is stored as 0.
    // BranchExponent has no number after it, so it ends at 1 and the following word is still read
    // as a key.
    Configure(h, "NumWindMatricesAndLeafAngles 1000 70\nMaxBendAngle 1e999\nBranchExponent LeafExponent 2");
    EXPECT_EQ(h.branchX.outputs.size(), 64u);
    EXPECT_EQ(h.leafRocking.outputs.size(), 64u);
    EXPECT_EQ(h.maxBendAngle, 0.0f);
    EXPECT_EQ(h.branchExponent, 1.0f);
    EXPECT_EQ(h.leafExponent, 2.0f);
}

TEST(GrassWindTest, SpringSteps) {
    struct Case {
        float limit, dt, lastStep, lastDt, step;
    };
    // With target and response at 1, the plain step equals the time step. A step of 0.05 moves the
    // value as if it were 0.03. In the second case the limit lets the step grow by 0.5 * 0.03 =
    // 0.015 over the last 0.01, giving 0.025 instead of 0.03. A negative time step moves nothing.
    for (const Case& c : {Case{0.0f, 0.05f, 0.0f, 0.0f, 0.03f}, Case{0.5f, 0.03f, 0.01f, 0.03f, 0.025f},
                          Case{0.0f, -1.0f, 0.0f, 0.0f, 0.0f}}) {
        WindSpring s;
        s.target = 1.0f;
        s.lastStep = c.lastStep;
        s.lastDt = c.lastDt;
        s.Step(c.dt, 1.0f, c.limit);
        EXPECT_NEAR(s.value, c.step, 1e-6f) << c.limit << " " << c.dt;
        // A limit of 0 turns limiting off, and the stored last step is then left alone.
        if (c.limit == 0.0f) {
            EXPECT_EQ(s.lastStep, c.lastStep);
        }
    }
}

TEST(GrassWindTest, GustsFollowTheRandomSequence) {
    GrassWind none;
    // With a frequency of 0, no update may start a gust.
    Configure(none, "GustStrengthFreqDuration 1 0 5");
    for (int i = 1; i <= 100; ++i) none.Update(float(i));
    EXPECT_EQ(none.gust, 0.0f);

    GrassWind w;
    Configure(w, "GustStrengthFreqDuration 0.8 100 4");
    plat::SeedRandom(7);
    plat::Random();  // r1: 100 > r1 always starts a gust
    // The two draws happen from left to right, so r2 is the second number of the sequence and r3
    // the third.
    const float r2 = float(plat::Random()) / 32767.0f, r3 = float(plat::Random()) / 32767.0f;
    // Seeding again lets Update draw the same three numbers. One more draw ahead of them in the
    // gust code would shift the sequence and break the expected values.
    plat::SeedRandom(7);
    w.Update(1.0f);
    // For r2 from 0 to 1 the gust lies between 0.2 and 1.0; for r3 from 0 to 1 it lasts between 2
    // and 4.
    EXPECT_FLOAT_EQ(w.gust, (r2 + 0.25f) * 0.8f);
    EXPECT_FLOAT_EQ(w.gustEndTime, 1.0f + (r3 + 1.0f) * 4.0f * 0.5f);
    EXPECT_GT(w.strength.value, 0.0f);
}

TEST(GrassWindTest, MatricesBendAboutTheWindAxisThenSwing) {
    GrassWind w;
    // Stops both branch swings, so the first matrix holds the bend alone.
    Configure(w, "BranchOscillationX_LaLsHaHs 0 0 0 0\nBranchOscillationY_LaLsHaHs 0 0 0 0");
    w.maxBendAngle = 0.5f;
    w.baseStrength = 1.0f;
    // The springs start at their targets and do not move during the update, so the bend is the
    // full maxBendAngle times a strength of 1.
    w.strength.value = 1.0f;
    w.direction[1].target = w.direction[1].value = 1.0f;
    w.Update(0.01f);
    EXPECT_FLOAT_EQ(w.bendAngle, 0.5f);
    // Direction (0, 1, 0): the bend turns about -x.
    const auto up = Turn(w.matrices[0], 0, 1, 0);
    const auto expect = Rotate({0, 1, 0}, {-1, 0, 0}, 0.5f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(up[i], expect[i], 1e-5f);

    // With a branch-X swing: R1 (the bend) first, then R2 about -y.
    w.branchX.lowAmplitude = w.branchX.highAmplitude = 0.3f;
    w.branchX.phase = std::asin(1.0f) - 0.0f;  // output 0 = amplitude at the next step
    // With zero speeds the phase stays at a quarter turn, where the sine is 1. Equal low and high
    // amplitudes make the output 0.3 however the two are mixed.
    w.branchX.lowSpeed = w.branchX.highSpeed = 0.0f;
    w.Update(0.02f);
    const float x = w.branchX.outputs[0];
    EXPECT_NEAR(x, 0.3f, 1e-5f);
    for (auto p : {std::array<float, 3>{0, 1, 0}, {1, 0, 0}, {0.3f, -0.2f, 0.9f}}) {
        const auto got = Turn(w.matrices[0], p[0], p[1], p[2]);
        // The inner call is the bend, the outer one the swing. The point (1, 0, 0) lies on the
        // bend axis, so it shows the swing alone; the third point lies on neither axis.
        const auto want = Rotate(Rotate(p, {-1, 0, 0}, 0.5f), {0, -1, 0}, x);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f);
    }
    for (uint32_t j = 0; j < w.matrixCount; ++j) {
        const float* m = w.matrices[j];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // The dot product of rows a and b: 1 for a row with itself and 0 for two different
                // rows, as in a pure rotation.
                float d = 0;
                for (int k = 0; k < 3; ++k) d += m[4 * a + k] * m[4 * b + k];
                EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-5f);
            }
        EXPECT_EQ(m[15], 1.0f);
    }
}

}  // namespace
}  // namespace vk2::rend
