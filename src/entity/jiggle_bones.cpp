// Jiggle bones on a damped spring in the bone's own frame.
#include "entity/jiggle_bones.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/console/cvar_table.h"
#include "render/camera/camera_math.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// The first three slots are the displacement and the last three its velocity. No term crosses
// axes, so one call serves three independent springs.
void Derivative(const float s[6], const float constants[2], float d[6]) {
    for (int a = 0; a < 3; ++a) {
        d[a] = s[3 + a];
        d[3 + a] = -constants[0] * s[a] - constants[1] * s[3 + a];
    }
}

// Dot products with the rows undo ToWorld only while the axes are unit length and at right angles,
// so a scaled bone matrix would not survive the round trip.
Vec3 ToBoneFrame(const Vec3& v, const Vec3 axes[3]) { return {v.Dot(axes[0]), v.Dot(axes[1]), v.Dot(axes[2])}; }

Vec3 ToWorld(const Vec3& v, const Vec3 axes[3]) { return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z; }

}  // namespace

// All four slopes are measured from the unchanged start state, which is why it is written only in
// the last line. A step of 0 leaves it as it was.
void SpringStepRK4(float state[6], const float constants[2], float step) {
    float k1[6], k2[6], k3[6], k4[6], tmp[6];
    Derivative(state, constants, k1);
    for (int i = 0; i < 6; ++i) tmp[i] = state[i] + 0.5f * step * k1[i];
    Derivative(tmp, constants, k2);
    for (int i = 0; i < 6; ++i) tmp[i] = state[i] + 0.5f * step * k2[i];
    Derivative(tmp, constants, k3);
    for (int i = 0; i < 6; ++i) tmp[i] = state[i] + step * k3[i];
    Derivative(tmp, constants, k4);
    for (int i = 0; i < 6; ++i) state[i] += step * (k1[i] + 2.0f * k2[i] + 2.0f * k3[i] + k4[i]) / 6.0f;
}

Matrix44 RotationBetweenVectors(const Vec3& a, const Vec3& b) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    const float angle = std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
    Vec3 axis = b.Cross(a);
    // For equal vectors the cross product is zero. The small term avoids dividing by zero, the
    // axis stays zero and the quaternion becomes (0, 0, 0, 1), no turn.
    axis = axis * (1.0f / std::sqrt(axis.LengthSq() + 1.1920929e-7f));
    const float s = std::sin(angle * 0.5f);
    Matrix44 m;
    m.SetFromQuat(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)});
    return m;
}

void FormatText256(char (&buffer)[256], const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[255] = '\0';
}

bool UpdateJiggleBone(float time, const Matrix44& bone, const rend::ModelJiggleBone& params, JiggleState& state,
                      Matrix44& out) {
    const Vec3 axes[3] = {bone.GetRow(0), bone.GetRow(1), bone.GetRow(2)};
    const Vec3 origin = bone.GetTranslation();
    const Vec3 restTip = origin + axes[0] * params.length;

    float dt = time - state.time;
    if (dt > kJiggleRestartGap) {
        state.tip = restTip;
        state.tipVelocity = {};
        state.currentLength = params.length;
    }
    // Time beyond the cap is dropped, not caught up: a frame of 0.1 s moves the spring by 0.02 s,
    // yet state.time takes the full new time. A clock running backwards gives a step of 0.
    const float step = std::min(std::max(dt, 0.0f), kJiggleMaxStep);
    state.time = time;

    // The spring variable is rest tip minus tip, so it shrinks to zero as the tip comes home.
    // tipVelocity stores the rate of this difference, not that of the tip itself; flipping one
    // sign alone would break the spring.
    const Vec3 displacement = ToBoneFrame(rend::Scene::NearestWrappedPosition(restTip, state.tip) - state.tip, axes);
    const Vec3 velocity = ToBoneFrame(state.tipVelocity, axes);
    float spring[6] = {displacement.x, displacement.y, displacement.z, velocity.x, velocity.y, velocity.z};
    const float constants[2] = {params.stiffness, params.damping};
    SpringStepRK4(spring, constants, step);

    // In the bone's frame the rest tip is (length, 0, 0). With length 0.3 and a displacement of
    // (0.05, 0.02, 0) the tip lies at (0.25, -0.02, 0).
    const Vec3 tipDir{params.length - spring[0], -spring[1], -spring[2]};
    state.currentLength = tipDir.Length();
    // A tip almost on the origin has no usable direction, so the rest direction stands in and the
    // bone does not turn.
    const Vec3 dir = state.currentLength > 0.001f ? tipDir * (1.0f / state.currentLength) : Vec3{1.0f, 0.0f, 0.0f};

    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    RotationBetweenVectors(dir, {1.0f, 0.0f, 0.0f}).GetEulerAngles(yaw, pitch, roll);
    // The limits shape only the output matrix. The stored tip stays unlimited, so the spring may
    // swing past them while the bone holds at the limit. Each minimum must not exceed its maximum,
    // as std::clamp requires.
    pitch = std::clamp(pitch, params.xMin, params.xMax);
    yaw = std::clamp(yaw, params.yMin, params.yMax);
    roll = std::clamp(roll, params.zMin, params.zMax);
    Matrix44 rotation;
    rend::MatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);

    state.tipVelocity = ToWorld({spring[3], spring[4], spring[5]}, axes);
    state.tip = rend::Scene::WrapPosition(origin + ToWorld(tipDir, axes));
    out = Matrix44::Multiply(rotation, bone);

    if (cvars::jiggle_dbgAxis.GetFloat() == 0.0f) return false;
    // The angle texts join with the world-space debug text.
    rend::CmdPushDepthState(0);
    rend::DebugDrawAxes(out);
    rend::CmdPopDepthState();
    // The sphere follows the limited direction at the simulated length, so it parts from state.tip
    // while a limit holds.
    rend::DebugDrawSphere(origin + out.GetRow(0) * state.currentLength, 0.01f, 0xFF00FF00u);
    return true;
}

}  // namespace vk2::ai
