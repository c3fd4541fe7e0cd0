#pragma once
// The small routines of particle updates and emission: closing the gaps of
// dead particles in one of a block's per-particle arrays, a random
// direction from the cube, and a random point in a cone around a frame's z
// axis. Random numbers come from plat::Random.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::rend {

// The indices of one block's particles that died in an update, ascending.
struct DeadList {
    uint32_t count = 0;
    uint8_t index[128] = {};
};

// A uniform draw in [0, 1].
float RandomUnit();
// Three draws r1, r2, r3: (2 r3 / 32767 - 1, 2 r2 / 32767 - 1, 2 r1 / 32767 - 1)
// divided by sqrt(its squared length + 2^-23).
Vec3 RandomUnitVector();
// The local point (p, q, h) in the cone of spread s (p in [-s, s], q in
// [-w, w] with w = sqrt(s^2 - p^2), h = sqrt(1 - p^2 - q^2 + 0.01)),
// transformed by the frame with its translation.
Vec3 RandomPointInCone(const Matrix44& frame, float s);
// The same direction for the frame of rows x, y, d (no translation).
Vec3 RandomConeDirection(const Vec3& x, const Vec3& y, const Vec3& d, float s);

}  // namespace vk2::rend
