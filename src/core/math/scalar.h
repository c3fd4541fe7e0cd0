#pragma once
// Single-precision scalar helpers shared by the math types.

#include <cmath>
#include <cstdint>

namespace vk2 {

inline constexpr float kPi = 3.14159265358979323846f;
// Added to a squared length under the root so that normalising a zero vector
// yields zero instead of dividing by zero.
inline constexpr float kNormalizeEpsilon = 1.1920929e-7f;

inline float Fabs(float f) { return std::fabs(f); }
inline float Sqrt(float f) { return std::sqrt(f); }
inline float Sin(float f) { return std::sin(f); }
inline float Cos(float f) { return std::cos(f); }

// False for NaN and for either infinity.
inline bool IsValidFloat(float f) { return std::isfinite(f); }

// Brings an angle in degrees towards [-180, 180] by one step of 360.
inline float WrapAngle180(float a) {
    if (a > 180.0f) return a - 360.0f;
    if (a < -180.0f) return a + 360.0f;
    return a;
}

}  // namespace vk2
