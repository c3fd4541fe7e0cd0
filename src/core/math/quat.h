#pragma once
// Rotation quaternion (x, y, z, w), vector part first, Hamilton product.

#include "core/math/vec3.h"

namespace vk2 {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr bool operator==(const Quat& o) const {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    constexpr float Dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    // a (x) b. As matrices, SetFromQuat(a (x) b) = SetFromQuat(b) * SetFromQuat(a):
    // b is applied first.
    static Quat Multiply(const Quat& a, const Quat& b);
    void MultiplyInPlace(const Quat& q) { *this = Multiply(*this, q); }
    static Quat Add(const Quat& a, const Quat& b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }

    // v * (3x3 rotation of q), q taken as unit.
    static Vec3 Rotate(const Quat& q, const Vec3& v);

    // Axis taken as unit.
    void SetAxisAngle(const Vec3& axis, float angle);
    static Quat FromAxisAngle(const Vec3& axis, float angle) {
        Quat q;
        q.SetAxisAngle(axis, angle);
        return q;
    }
    // Identity gives axis (1, 0, 0) and angle 0.
    void GetAxisAngle(Vec3& axis, float& angle) const;

    // qZ(aZ) (x) qY(aY) (x) qX(aX): X is applied first, then Y, then Z.
    void SetEuler(float aY, float aX, float aZ);

    // Unit length; a zero quaternion becomes the identity.
    void Normalize();
    Quat GetNormalized() const {
        Quat q = *this;
        q.Normalize();
        return q;
    }

    // Shorter-arc spherical blend; near-parallel inputs blend linearly and
    // renormalise. The spherical branch is not renormalised.
    static Quat Slerp(const Quat& a, const Quat& b, float t);
    static Quat SlerpClamped(const Quat& a, const Quat& b, float t) {
        if (t <= 0.0f) return a;
        if (t >= 1.0f) return b;
        return Slerp(a, b, t);
    }

    // The rotation of Matrix44::SetFromDirection(d).
    static Quat FromDirection(const Vec3& d);

    // "%.3f %.3f %.3f %.3f" (x, y, z, w) in a rotating temporary buffer.
    const char* ToText() const;
};

static_assert(sizeof(Quat) == 16);

bool ParseVec4(const char* text, Quat& out);

}  // namespace vk2
