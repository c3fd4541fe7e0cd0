#pragma once
// The particle record: 48 bytes at fixed offsets, little-endian, written to
// saves as it lies in memory. Sizes and angles are 16-bit fixed point with
// 1024 steps per unit; ages, animation positions and propPP are fractions
// of 65536.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::rend {

struct Particle {
    Vec3 position;       // world position
    Vec3 velocity;       // world units per second
    float ageRate;       // age units per second: 65536 / lifetime
    uint16_t age;        // 0 at birth; dies on reaching 65536
    uint16_t propPP;
    uint32_t color;      // 0xAARRGGBB
    uint16_t scaleX;     // size x 1024
    uint16_t scaleY;
    int16_t twist;       // rotation x
    uint16_t frameIdx;   // rotation y
    int16_t rotationZ;
    uint16_t reserved;
};
static_assert(sizeof(Particle) == 48);
static_assert(offsetof(Particle, velocity) == 12);
static_assert(offsetof(Particle, ageRate) == 24);
static_assert(offsetof(Particle, age) == 28);
static_assert(offsetof(Particle, propPP) == 30);
static_assert(offsetof(Particle, color) == 32);
static_assert(offsetof(Particle, scaleX) == 36);
static_assert(offsetof(Particle, scaleY) == 38);
static_assert(offsetof(Particle, twist) == 40);
static_assert(offsetof(Particle, frameIdx) == 42);
static_assert(offsetof(Particle, rotationZ) == 44);

// A float to a 32-bit integer toward zero: NaN gives 0, values past the
// range the nearest end (so a huge value never wraps into a small one).
inline int32_t SaturateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return int32_t(-2147483647 - 1);
    return int32_t(v);
}
// value x scale stored as a 16-bit field (integer part, modulo 65536).
inline uint16_t ToFixed16(float value, float scale) { return uint16_t(uint32_t(SaturateToInt(value * scale))); }

}  // namespace vk2::rend
