/*
 * Turns rotation and zoom input into two angles and a distance, limited by the cc_ settings, and
 * derives the view from them. Rotate and AddAngles change only this state; position, target and
 * field of view follow when UpdateOrbit runs, which then passes the horizontal angle to the
 * scripts. The screen shift is separate and joins in when the projection matrix is asked for.
 */
#include "chess/chess_camera.h"

#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

float ChessRangeRatio(float value, float low, float high)
{
    // The ratio is not clamped: a value outside the range gives less than 0 or more than 1.
    const float span = high - low;
    return span == 0.0f ? 0.0f : (value - low) / span;
}

float ChessClamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

ChessCamera::ChessCamera()
{
    dirty = 1;
    // Read once, here: ResetToDefaults reads cc_autorotate again for the offset but leaves this
    // flag alone.
    allowHorizontal = cvars::cc_autorotate.GetInt() == 0;
    ResetToDefaults();
}

void ChessCamera::ResetToDefaults()
{
    const float offset = cvars::cc_autorotate.GetInt() != 0 ? 0.0f : cvars::cc_defHorizAngle.GetFloat();
    horizontalAngle = ChessSideAngle(cvars::cc_defPlayerColor.GetInt()) + offset;
    verticalAngle = cvars::cc_defVertAngle.GetFloat();
    distance = cvars::cc_defDistance.GetFloat();
}

ChessCameraAngles ChessCamera::GetDefaultAngles(int side) const
{
    return {ChessSideAngle(side) + cvars::cc_defHorizAngle.GetFloat(), cvars::cc_defVertAngle.GetFloat()};
}

void ChessCamera::Rotate(float zoomSpeed, float horizontalSpeed, float verticalSpeed)
{
    const float dt = GameClock::realDelta;
    if (allowVertical)
        verticalAngle = ChessClamp(verticalAngle + verticalSpeed * dt, cvars::cc_vertAngleMin.GetFloat(),
                                   cvars::cc_vertAngleMax.GetFloat());
    if (cvars::cc_ignoreH.GetInt() == 0 && allowHorizontal) {
        horizontalAngle += horizontalSpeed * dt;
        // One correction per call is enough while a frame turns less than a full circle: 6.30
        // becomes about 0.017.
        if (horizontalAngle > kTwoPi) horizontalAngle -= kTwoPi;
        else if (horizontalAngle < 0.0f) horizontalAngle += kTwoPi;
    }
    if (allowZoom)
        distance = ChessClamp(distance + zoomSpeed * dt, cvars::cc_distanceMin.GetFloat(), cvars::cc_distanceMax.GetFloat());
}

void ChessCamera::AddAngles(float horizontalDelta, float verticalDelta)
{
    if (allowHorizontal) horizontalAngle += horizontalDelta;
    if (allowVertical) verticalAngle += verticalDelta;
    // The clamp stands outside the allowVertical test, so a locked angle is also brought into the
    // current limits.
    verticalAngle = ChessClamp(verticalAngle, cvars::cc_vertAngleMin.GetFloat(), cvars::cc_vertAngleMax.GetFloat());
}

void ChessCamera::UpdateOrbit()
{
    const float d = distance;
    const float dmin = cvars::cc_distanceMin.GetFloat();
    const float dind = cvars::cc_distanceInd.GetFloat();
    Vec3 look = farLookPoint;
    if (dind > d) {
        // Close by the camera looks at the selected square, from cc_distanceInd on at the centre.
        const float t = ChessRangeRatio(d, dmin, dind);
        // With a minimum of 2, cc_distanceInd 6 and distance 4, t is 0.5 and the look point lies
        // halfway.
        look = nearLookPoint + (farLookPoint - nearLookPoint) * t;
    }
    const float r = d + cvars::cc_cameraDistanceOffset.GetFloat();
    const float h = horizontalAngle, v = verticalAngle;
    // The vertical angle counts from straight up: 0 puts the camera above the look point, pi/2
    // level with it.
    position = look + Vec3{r * std::cos(h) * std::sin(v), r * std::cos(v), r * std::sin(h) * std::sin(v)};
    target = look + Vec3{0, 1, 0};
    dirty = 1;
    SetUpVector(Vec3{0, 1, 0});
    const float m = ChessRangeRatio(d, dmin, cvars::cc_distanceMax.GetFloat());
    // Squaring m holds the widening back at close range: halfway out only a quarter of the
    // near-far difference is added.
    const float a = cvars::cc_fovNear.GetFloat() + (cvars::cc_fovFar.GetFloat() - cvars::cc_fovNear.GetFloat()) * m * m;
    // The factor scales the tangent of the half angle, not the angle itself: 1.0 radian becomes
    // about 0.658.
    fov = 2.0f * std::atan(0.625f * std::tan(a * 0.5f));
    TellScripts();
}

void ChessCamera::TellScripts() const
{
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict camera;
    if (!ScriptDict::GetGlobalTable(camera, "camera")) return;
    camera.SetFloat("horizangle", horizontalAngle);
    ScriptDict effects;
    if (ScriptDict::GetGlobalTable(effects, "PostEffects") && effects.BeginMethodCall("LookPoint")) {
        // Maps the cosine to 0..1: angle 0 gives 1, pi gives 0.
        effects.PushFloat((std::cos(horizontalAngle) + 1.0f) * 0.5f);
        effects.Call();
    }
    ScriptDict board;
    if (!ScriptDict::GetGlobalTable(board, "board")) return;
    // Side 0 is the quarter turn around pi, side 1 the one around 0. In the quarters between them
    // side stays -1 and the board is not called.
    int side = -1;
    if (horizontalAngle > 2.3561945f && horizontalAngle < 3.926991f) side = 0;
    else if (horizontalAngle > 5.4977875f || horizontalAngle < 0.7853982f) side = 1;
    if (side >= 0 && board.BeginMethodCall("Dir2d")) {
        board.PushInt(side);
        board.Call();
    }
}

Matrix44* ChessCamera::GetProjectionMatrix(Matrix44* out) const
{
    Matrix44 projection;
    rend::Camera::GetProjectionMatrix(&projection);
    Matrix44 shift;
    shift.m[3][0] = cvars::cc_cameraScreenOffsetX.GetFloat();
    shift.m[3][1] = cvars::cc_cameraScreenOffsetY.GetFloat();
    *out = Matrix44::Multiply(projection, shift);
    return out;
}

}  // namespace vk2
