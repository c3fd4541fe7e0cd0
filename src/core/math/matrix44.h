#pragma once
// 4x4 float matrix, row-major, row-vector convention: a point transforms as
// (p, 1) * M. Rows 0..2 are the images of the X, Y and Z axes, row 3 the
// translation. In the product A * B, A applies first.

#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {

struct Matrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix44 IdentityMatrix() { return Matrix44{}; }
    void SetIdentity() { *this = Matrix44{}; }
    static Matrix44 FromTranslation(const Vec3& t) {
        Matrix44 r;
        r.SetTranslation(t);
        return r;
    }

    Vec3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    void SetRow(int r, const Vec3& v, float w) {
        m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; m[r][3] = w;
    }
    Vec3 GetTranslation() const { return GetRow(3); }
    void SetTranslation(const Vec3& t) { m[3][0] = t.x; m[3][1] = t.y; m[3][2] = t.z; }

    // (p, 1) * M, ignoring column 3 (affine).
    Vec3 TransformPoint(const Vec3& p) const {
        return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
    }
    // (d, 0) * M.
    Vec3 TransformVector(const Vec3& d) const {
        return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
    }

    static Matrix44 Multiply(const Matrix44& a, const Matrix44& b);
    void MultiplyInPlace(const Matrix44& b) { *this = Multiply(*this, b); }
    static Matrix44 Transpose(const Matrix44& in);
    // Inverse of rotation plus translation only; scale or shear gives a wrong result.
    static Matrix44 InvertRigid(const Matrix44& in);

    void SetRotationY(float a);
    void SetAxes(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis);
    // Rotation whose row 2 is -d (d not normalised), up row from a reference
    // just off the vertical.
    void SetFromDirection(const Vec3& d);
    // q taken as unit; zero translation.
    void SetFromQuat(const Quat& q);
    void SetRotationAxis(const Vec3& axis, float angle) {
        SetFromQuat(Quat::FromAxisAngle(axis, angle));
    }
    static Matrix44 FromQuat(const Quat& q) {
        Matrix44 r;
        r.SetFromQuat(q);
        return r;
    }

    // Quaternion of the rotation part.
    Quat GetQuat() const;
    // Angles about Y, X and Z of M = RotY(aY) * RotX(aX) * RotZ(aZ) (Y applied
    // first). At |aX| = pi/2 the Z angle is folded into aY and aZ is 0. Note
    // that Quat::SetEuler composes in another order (X, Y, Z).
    void GetEulerAngles(float& aY, float& aX, float& aZ) const;
};

static_assert(sizeof(Matrix44) == 64);

}  // namespace vk2
