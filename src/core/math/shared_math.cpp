/*
 * Holds independent helpers that pack light indices into a bit mask, wrap angles, build a basis
 * around a Y axis and turn a transformed box into an oriented one.
 */
#include "core/math/shared_math.h"

#include <cmath>

namespace vk2 {

void LightListToMask(uint32_t& mask, const LightList& list)
{
    mask = 0;
    const int count = list.count < 4 ? list.count : 4;
    for (int i = 0; i < count; ++i)
        if (list.indices[i] < 32)
            mask |= 1u << list.indices[i];
}

float WrapAngle2Pi(float x)
{
    constexpr float kTwoPi = 6.2831855f;
    constexpr float kInvTwoPi = 0.15915494f;
    // Written negated so that NaN is returned unchanged along with in-range angles.
    if (!(x >= kTwoPi || x < 0.0f))
        return x;
    const double p = double(x) * double(kInvTwoPi);
    // floor rounds down, so negatives wrap upwards: -1 gives k = -1 and about 5.283.
    const double k = std::floor(p);
    return float(double(x) - k * double(kTwoPi));
}

Matrix44& MatrixFromYAxis(Matrix44& out, const Vec3& v)
{
    const float x = v.x, y = v.y, z = v.z;
    // w is ((1,1,1) x v) x v, perpendicular to v. When x = y = z it is zero, and the epsilon then
    // leaves rows 0 and 2 zero instead of dividing by zero.
    const float wx = z * (x - z) - y * (y - x);
    const float wy = x * (y - x) - z * (z - y);
    const float wz = y * (z - y) - x * (x - z);
    const double sum = double(wx) * wx + double(wy) * wy + double(wz) * wz + 1.1920929e-7;
    const float g = float(1.0 / std::sqrt(sum));
    const float nx = g * wx, ny = g * wy, nz = g * wz;
    out.SetRow(0, Vec3{y * nz - z * ny, z * nx - x * nz, x * ny - y * nx}, 0.0f);
    out.SetRow(1, Vec3{x, y, z}, 0.0f);
    out.SetRow(2, Vec3{nx, ny, nz}, 0.0f);
    out.SetRow(3, Vec3{0, 0, 0}, 1.0f);
    return out;
}

OrientedBox MakeOrientedBox(const Vec3& min, const Vec3& max, const Matrix44& world)
{
    OrientedBox box;
    const Vec3 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    box.centre = world.TransformPoint(centre);
    // Extents stay in local units, so scale in world is not applied to them.
    box.halfExtents = Vec3{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    box.orientation = world.GetQuat();
    return box;
}

}  // namespace vk2
