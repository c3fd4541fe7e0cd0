#pragma once
// Three-component float vector. Row vectors throughout: a point p transforms
// as (p, 1) * M.

#include "core/math/scalar.h"

namespace vk2 {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }

    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 Cross(const Vec3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float LengthSq() const { return x * x + y * y + z * z; }
    float Length() const { return Sqrt(x * x + y * y + z * z); }
    constexpr bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // Scales by 1/sqrt(|v|^2 + epsilon): a zero vector stays zero and a very
    // short one comes out shorter than unit length.
    void Normalize() { *this = GetNormalized(); }
    Vec3 GetNormalized() const {
        const float inv = 1.0f / Sqrt(x * x + y * y + z * z + kNormalizeEpsilon);
        return {x * inv, y * inv, z * inv};
    }
    // Normalised projection onto the horizontal plane.
    Vec3 GetNormalizedXZ() const {
        const float inv = 1.0f / Sqrt(x * x + z * z + kNormalizeEpsilon);
        return {x * inv, 0.0f, z * inv};
    }

    // Strictly within tol on every axis.
    static bool IsNear(const Vec3& a, const Vec3& b, float tol) {
        return Fabs(b.x - a.x) < tol && Fabs(b.y - a.y) < tol && Fabs(b.z - a.z) < tol;
    }

    // "%.3f %.3f %.3f" in a rotating temporary buffer (main thread only).
    const char* ToText() const;
};

constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }
constexpr float Dot(const Vec3& a, const Vec3& b) { return a.Dot(b); }
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) { return a.Cross(b); }

static_assert(sizeof(Vec3) == 12);

// Exactly three (or four) whitespace-separated numbers; false for a
// null text or any other count.
bool ParseVec3(const char* text, Vec3& out);
bool ParseVec4(const char* text, float out[4]);

}  // namespace vk2
