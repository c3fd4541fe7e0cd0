#pragma once
// Small angle helpers of the monster code: headings in degrees measured
// from -z toward +x (the facing is -row 2 of the world matrix).
#include <cmath>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::ai::monster_math {

constexpr float kDegrees = 57.29578f;

// Into [-180, 180); a non-finite angle gives 0.
inline float Wrap180(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

// The heading of a direction: atan2(x, -z) in degrees.
inline float Heading(const Vec3& d) { return std::atan2(d.x, -d.z) * kDegrees; }

// The yaw of a world matrix's facing.
inline float MatrixYaw(const Matrix44& m) { return std::atan2(-m.m[2][0], m.m[2][2]) * kDegrees; }

// The vector turned about the vertical axis by degrees (as headings grow).
inline Vec3 TurnAboutY(const Vec3& v, float degrees) {
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// The horizontal unit vector of a heading.
inline Vec3 HeadingDirection(float degrees) {
    const float a = degrees / kDegrees;
    return {std::sin(a), 0.0f, -std::cos(a)};
}

}  // namespace vk2::ai::monster_math
