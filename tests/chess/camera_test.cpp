// The board camera: its orbit, field of view, angle limits, what it tells
// the scripts, and the shift of the picture.
#include <cmath>

#include "board_fixture.h"

namespace vk2::test {
namespace {

// Each test builds its own camera and calls it directly, without a controller or FakeApp.
class ChessCameraTest : public BoardTest {};

TEST_F(ChessCameraTest, DefaultOrbitAndFieldOfView)
{
    ChessCamera cam;
    EXPECT_EQ(cam.dirty, 1);
    EXPECT_FLOAT_EQ(cam.aspect, 1.3333334f);
    cam.UpdateOrbit();
    // The vertical angle is measured from the up axis. With distance 60 and angles 0.4 and 0.84, y
    // = 60 * cos(0.84) = 40.048 and x = 60 * sin(0.84) * cos(0.4) = 41.152; the target's height of
    // 1 is not added.
    EXPECT_NEAR(cam.position.x, 41.152f, 1e-3);
    EXPECT_NEAR(cam.position.y, 40.048f, 1e-3);
    EXPECT_NEAR(cam.position.z, 17.399f, 1e-3);
    EXPECT_NEAR(cam.target.y, 1.0f, 1e-6);
    EXPECT_NEAR(cam.target.x, 0.0f, 1e-6);
    EXPECT_NEAR(cam.fov, 0.60627f, 1e-4);
    EXPECT_NEAR(cam.up.y, 1.0f, 1e-5);
    // Close by the look point is the selection; from cc_distanceInd on, the centre.
    cam.nearLookPoint = Vec3{8, 1.5f, -4};
    // Distance 40 is 0.4 of the way from 20 to 70. The expected values follow a wide angle of 0.8
    // + 0.2 * 0.4 * 0.4 = 0.832, giving 2 * atan(0.625 * tan(0.416)) = 0.5388. The target blends
    // on its own scale, from 20 to 60, so 40 lies halfway. The near target is 1 higher than
    // nearLookPoint: 2.5 for 1.5.
    const struct {
        float distance;
        float fov;
        Vec3 target;
    } cases[] = {{20, 0.51668f, {8, 2.5f, -4}}, {40, 0.53880f, {4, 1.75f, -2}}, {60, 0.60627f, {0, 1, 0}}, {70, 0.65806f, {0, 1, 0}}};
    for (const auto& c : cases) {
        cam.distance = c.distance;
        cam.UpdateOrbit();
        EXPECT_NEAR(cam.fov, c.fov, 1e-4) << c.distance;
        EXPECT_NEAR(cam.target.x, c.target.x, 1e-4) << c.distance;
        EXPECT_NEAR(cam.target.y, c.target.y, 1e-4) << c.distance;
        EXPECT_NEAR(cam.target.z, c.target.z, 1e-4) << c.distance;
    }
    // Equal limits (or cc_distanceInd at the minimum) count as ratio 0, never a division by zero.
    cvars::cc_distanceMax.SetFloat(20);
    cvars::cc_distanceInd.SetFloat(20);
    // Set directly, so below the minimum of 20; the result is still the near field of view and the
    // near target.
    cam.distance = 10;
    cam.UpdateOrbit();
    EXPECT_NEAR(cam.fov, 2 * std::atan(0.625f * std::tan(0.4f)), 1e-5);
    EXPECT_NEAR(cam.target.x, 8, 1e-5);
    EXPECT_TRUE(std::isfinite(cam.position.x));
}

TEST_F(ChessCameraTest, RotationLimitsAndWrapping)
{
    ChessCamera cam;
    // Rotate multiplies its speeds by realDelta: a speed of 2 adds 0.2, taking 6.2 to 6.4, which
    // wraps to about 0.117.
    GameClock::realDelta = 0.1f;
    cam.horizontalAngle = 6.2f;
    cam.Rotate(0, 2, 0);
    EXPECT_NEAR(cam.horizontalAngle, 6.4f - kTwoPi, 1e-5);
    cam.horizontalAngle = 0.05f;
    cam.Rotate(0, -2, 0);
    EXPECT_NEAR(cam.horizontalAngle, 0.05f - 0.2f + kTwoPi, 1e-5);
    cam.horizontalAngle = 6.2f;
    // AddAngles takes plain angles, without frame time, and does not wrap the horizontal one: 7.2
    // stays above a full turn.
    cam.AddAngles(1.0f, 0);
    EXPECT_NEAR(cam.horizontalAngle, 7.2f, 1e-5);
    // Vertical angle and distance stay within their limits.
    cam.Rotate(1000, 0, 1000);
    EXPECT_NEAR(cam.verticalAngle, 1.35f, 1e-5);
    EXPECT_FLOAT_EQ(cam.distance, 70.0f);
    cam.AddAngles(0, -5);
    EXPECT_NEAR(cam.verticalAngle, 0.1f, 1e-5);
    cam.Rotate(-1000, 0, 0);
    EXPECT_FLOAT_EQ(cam.distance, 20.0f);
    // cc_ignoreH freezes the horizontal angle for Rotate.
    cvars::cc_ignoreH.SetInt(1);
    cam.horizontalAngle = 1.0f;
    cam.Rotate(0, 5, 0);
    EXPECT_FLOAT_EQ(cam.horizontalAngle, 1.0f);
    cvars::cc_ignoreH.SetInt(0);
    // Unlike the setting above, this flag is checked against both Rotate and AddAngles.
    cam.allowHorizontal = false;
    cam.Rotate(0, 5, 0);
    cam.AddAngles(1, 0);
    EXPECT_FLOAT_EQ(cam.horizontalAngle, 1.0f);
}

TEST_F(ChessCameraTest, AutorotateAtConstructionAndTheDefaults)
{
    // Set before the camera is built, because the constructor reads these settings.
    cvars::cc_defPlayerColor.SetInt(1);
    cvars::cc_autorotate.SetInt(1);
    ChessCamera rotating;
    EXPECT_FALSE(rotating.allowHorizontal);
    EXPECT_FLOAT_EQ(rotating.horizontalAngle, kChessSideAngles[1]);
    cvars::cc_autorotate.SetInt(0);
    ChessCamera plain;
    EXPECT_TRUE(plain.allowHorizontal);
    // Without autorotation the default horizontal angle of 0.4 is added to the side's angle; with
    // it, the side's angle stands alone.
    EXPECT_FLOAT_EQ(plain.horizontalAngle, kChessSideAngles[1] + 0.4f);
    EXPECT_FLOAT_EQ(plain.verticalAngle, 0.84f);
    EXPECT_FLOAT_EQ(plain.distance, 60.0f);
    EXPECT_FLOAT_EQ(plain.GetDefaultAngles(0).horizontal, 0.4f);
    EXPECT_FLOAT_EQ(plain.GetDefaultAngles(1).vertical, 0.84f);
}

TEST_F(ChessCameraTest, TellsTheScriptsItsAngle)
{
    ASSERT_TRUE(Run("camera = {} board = { Dir2d = function(self, d) record('dir', d) end }"
                    " PostEffects = { LookPoint = function(self, v) record('look', string.format('%.3f', v)) end }"));
    ChessCamera cam;
    // The angles straddle the odd multiples of pi/4 (0.7854, 2.3562, 3.9270, 5.4978). Within pi/4
    // of 0 the board is told 1, within pi/4 of pi it is told 0, and in between nothing. The first
    // two cases both expect "dir 1", so the message repeats even when the direction has not
    // changed.
    const struct {
        float angle;
        const char* dir;
    } cases[] = {{0.1f, "dir 1"}, {0.7853f, "dir 1"}, {0.7854f, nullptr}, {1.5f, nullptr}, {2.3561f, nullptr},
                 {2.3562f, "dir 0"}, {3.0f, "dir 0"}, {3.927f, nullptr}, {5.4977f, nullptr}, {5.4978f, "dir 1"}};
    for (const auto& c : cases) {
        ClearCalls();
        cam.horizontalAngle = c.angle;
        cam.UpdateOrbit();
        std::vector<std::string> calls = Calls();
        ASSERT_GE(calls.size(), 1u);
        char look[32];
        // Runs from 1 at angle 0 down to 0 at pi; 3.0 gives "look 0.005".
        std::snprintf(look, sizeof look, "look %.3f", (std::cos(c.angle) + 1) * 0.5);
        EXPECT_EQ(calls[0], look);
        if (c.dir) EXPECT_EQ(calls, (std::vector<std::string>{look, c.dir})) << c.angle;
        else EXPECT_EQ(calls.size(), 1u) << c.angle;
        // Starts at 0, which no case uses, so a value that was never written fails the comparison.
        float told = 0;
        ScriptDict camera;
        ASSERT_TRUE(ScriptDict::GetGlobalTable(camera, "camera"));
        camera.GetFloat("horizangle", told);
        EXPECT_FLOAT_EQ(told, c.angle);
    }
    // Without the camera table nobody is told.
    ASSERT_TRUE(Run("camera = nil calls = {}"));
    cam.UpdateOrbit();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ChessCameraTest, ScreenOffsetShiftsTheProjection)
{
    ChessCamera cam;
    Matrix44 plain, shifted;
    cam.GetProjectionMatrix(&plain);
    cvars::cc_cameraScreenOffsetX.SetFloat(0.5f);
    cvars::cc_cameraScreenOffsetY.SetFloat(-0.25f);
    cam.GetProjectionMatrix(&shifted);
    // A point at depth w lands 0.5 and -0.25 further in device units.
    const float p[4] = {3, 2, 50, 1};
    float a[4] = {}, b[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            a[j] += p[i] * plain.m[i][j];
            b[j] += p[i] * shifted.m[i][j];
        }
    EXPECT_NEAR(b[0] / b[3] - a[0] / a[3], 0.5f, 1e-5);
    EXPECT_NEAR(b[1] / b[3] - a[1] / a[3], -0.25f, 1e-5);
    // Unchanged scale terms show that the offset moves the picture without zooming it.
    EXPECT_FLOAT_EQ(shifted.m[0][0], plain.m[0][0]);
    EXPECT_FLOAT_EQ(shifted.m[1][1], plain.m[1][1]);
}

}  // namespace
}  // namespace vk2::test
