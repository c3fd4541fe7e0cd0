/*
 * Implements quaternion products, conversions and blending for rotations. Rotate and FromDirection
 * go through Matrix44, so they inherit its row-vector convention instead of defining their own.
 * Most conversions assume unit input and do not check it; Normalize is the step that restores unit
 * length.
 */
#include "core/math/quat.h"

#include <algorithm>
#include <cmath>

#include "core/math/matrix44.h"

namespace vk2 {

Quat Quat::Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 Quat::Rotate(const Quat& q, const Vec3& v) {
    Matrix44 m;
    m.SetFromQuat(q);
    return m.TransformVector(v);
}

void Quat::SetAxisAngle(const Vec3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

void Quat::GetAxisAngle(Vec3& axis, float& angle) const {
    const float s = x * x + y * y + z * z;
    if (s > 0.0f) {
        // The clamp keeps rounding in w from making acos return NaN. The angle spans 0 to 2 pi, so
        // w = -0.5 gives 240 degrees, not the shorter turn the other way.
        angle = 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f));
        const float inv = 1.0f / std::sqrt(s);
        axis = {x * inv, y * inv, z * inv};
    } else {
        angle = 0.0f;
        axis = {1.0f, 0.0f, 0.0f};
    }
}

void Quat::SetEuler(float aY, float aX, float aZ) {
    const float cY = std::cos(aY * 0.5f), sY = std::sin(aY * 0.5f);
    const float cX = std::cos(aX * 0.5f), sX = std::sin(aX * 0.5f);
    const float cZ = std::cos(aZ * 0.5f), sZ = std::sin(aZ * 0.5f);
    x = cZ * cY * sX - sZ * sY * cX;
    y = cZ * sY * cX + sZ * cY * sX;
    z = sZ * cY * cX - cZ * sY * sX;
    w = sZ * sY * sX + cZ * cY * cX;
}

void Quat::Normalize() {
    const float sq = x * x + y * y + z * z + w * w;
    // A NaN component also fails this test and yields the identity.
    if (sq > 0.0f) {
        const float inv = 1.0f / std::sqrt(sq);
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    } else {
        *this = Identity();
    }
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) {
    float c = a.Dot(b);
    // Near c = +-1 the sine used as divisor approaches zero, so those inputs take the linear path.
    // Inputs must be unit: a dot product beyond 1.06 in size would reach acos.
    if (std::fabs(c + 1.0f) > 0.06f && std::fabs(c - 1.0f) > 0.06f) {
        Quat bb = b;
        if (c < 0.0f) {
            bb = {-b.x, -b.y, -b.z, -b.w};
            c = -c;
        }
        const float theta = std::acos(c);
        // This is 1 / sin(theta). With c = 0 and t = 0.5 both weights are about 0.707.
        const float k = 1.0f / std::sqrt(1.0f - c * c);
        const float ka = std::sin(theta * (1.0f - t)) * k;
        const float kb = std::sin(theta * t) * k;
        return {a.x * ka + bb.x * kb, a.y * ka + bb.y * kb, a.z * ka + bb.z * kb,
                a.w * ka + bb.w * kb};
    }
    // Opposite signs flip a here, whereas the spherical branch flips b. With c = -0.98 and t =
    // 0.25 the weights are -0.75 and 0.25, so a result near t = 0 is close to -a, the same
    // rotation.
    const float g = c > 0.0f ? 1.0f - t : t - 1.0f;
    Quat r{a.x * g + b.x * t, a.y * g + b.y * t, a.z * g + b.z * t, a.w * g + b.w * t};
    r.Normalize();
    return r;
}

Quat Quat::FromDirection(const Vec3& d) {
    Matrix44 m;
    // d should be unit length, because it becomes a matrix row unscaled and GetQuat expects a pure
    // rotation.
    m.SetFromDirection(d);
    return m.GetQuat();
}

}  // namespace vk2
