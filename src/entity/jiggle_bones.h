#pragma once
// Jiggle bones: the tip of a bone lags behind its animation on a damped
// spring, one fourth-order Runge-Kutta step per frame, and the bone turns
// toward the simulated tip within its pitch, yaw and roll limits.
#include <cstddef>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "render/model/render_model.h"

namespace vk2::ai {

// Per jiggle bone of an entity; a zeroed state restarts on its first update.
struct JiggleState {
    float time = 0.0f;
    float currentLength = 0.0f;
    Vec3 tip;
    Vec3 tipVelocity;
};

// The longest stretch one update simulates.
constexpr float kJiggleMaxStep = 0.02f;
// A longer pause than this restarts the spring at the animated tip.
constexpr float kJiggleRestartGap = 0.5f;

// One Runge-Kutta step of x'' = -k x - c x' on each axis of
// {x, y, z, vx, vy, vz}; constants = {k, c}.
void SpringStepRK4(float state[6], const float constants[2], float step);

// The rotation turning a into b (both unit length).
Matrix44 RotationBetweenVectors(const Vec3& a, const Vec3& b);

// Formats into a 256-byte buffer, cut at 255 characters, always terminated.
void FormatText256(char (&buffer)[256], const char* format, ...) __attribute__((format(printf, 2, 3)));

// Turns the bone's animated world matrix into the jiggled one. Returns
// whether the debug drawing (`jiggle_dbgAxis`) ran.
bool UpdateJiggleBone(float time, const Matrix44& bone, const rend::ModelJiggleBone& params, JiggleState& state,
                      Matrix44& out);

}  // namespace vk2::ai
