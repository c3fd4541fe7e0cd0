#pragma once
// Small stateless helpers that several subsystems share: the light-slot mask
// of a scene light list, the wrap of an angle into one turn, an orientation
// whose Y axis is a given vector, and the oriented box of a transformed
// local box.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {

// A scene light list: a count, the scene's changed flag, then the indices.
struct LightList {
    uint8_t count = 0;
    uint8_t changed = 0;
    uint8_t indices[4] = {};
};

// Bit i for light slot i of the list; indices of 32 or more lie outside the
// 32 slots and are ignored. The list is not changed.
void LightListToMask(uint32_t& mask, const LightList& list);

// The angle brought into [0, 2pi) by whole turns, computed in double and
// rounded once: 0 <= x < 6.2831855, -0 and NaN come back unchanged; values
// that round to a turn give 6.2831855 (e.g. -1e-7), and infinities NaN.
float WrapAngle2Pi(float x);

// Row 1 is v itself, row 2 a unit vector perpendicular to v on the far side
// of (1, 1, 1), row 0 v x row 2; no translation. `out` must not hold v.
Matrix44& MatrixFromYAxis(Matrix44& out, const Vec3& v);

struct OrientedBox {
    Vec3 centre;
    Vec3 halfExtents;
    Quat orientation;
};

// The local box {min, max} under the world matrix: its centre transformed as
// a point, the unscaled half extents, the rotation of the matrix.
OrientedBox MakeOrientedBox(const Vec3& min, const Vec3& max, const Matrix44& world);

}  // namespace vk2
