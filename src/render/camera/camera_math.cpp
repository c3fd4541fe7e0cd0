/*
 * Fills 4 x 4 matrices element by element for row vectors, so translation sits in row 3. The
 * shared functions write through out and return that same pointer, which lets a call stand inside
 * an expression. They keep no state between calls. Where a builder names only some elements, Zero
 * has to run first so that the rest are 0.
 */
#include "render/camera/camera_math.h"

#include <cmath>

namespace vk2::rend {

namespace {
Vec3 Normalised(const Vec3& v) { return v.GetNormalized(); }

void Zero(Matrix44* m) {
    for (auto& row : m->m)
        for (float& e : row) e = 0.0f;
}
}  // namespace

// The axes fill the columns and row 3 holds minus the eye's dot product with each, so the eye
// lands on the origin. Eye (0, 0, -5), target (0, 0, 0) and up (0, 1, 0) give z = (0, 0, 1) and
// m32 = 5. If up cross z is zero, x and y are zero as well.
Matrix44* MatrixLookAt(const Vec3& eye, const Vec3& up, const Vec3& target, Matrix44* out) {
    Vec3 z = Normalised(target - eye);
    Vec3 x = Normalised(up.Cross(z));
    Vec3 y = z.Cross(x);
    out->m[0][0] = x.x; out->m[0][1] = y.x; out->m[0][2] = z.x; out->m[0][3] = 0.0f;
    out->m[1][0] = x.y; out->m[1][1] = y.y; out->m[1][2] = z.y; out->m[1][3] = 0.0f;
    out->m[2][0] = x.z; out->m[2][1] = y.z; out->m[2][2] = z.z; out->m[2][3] = 0.0f;
    out->m[3][0] = -x.Dot(eye);
    out->m[3][1] = -y.Dot(eye);
    out->m[3][2] = -z.Dot(eye);
    out->m[3][3] = 1.0f;
    return out;
}

// The result is built in r and copied last, so in and out may be the same matrix. Column 3 of the
// input is not read.
Matrix44* MatrixInverse(const Matrix44& in, Matrix44* out) {
    const float(&a)[4][4] = in.m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Matrix44 r;
    Zero(&r);
    if (det == 0.0f) {
        *out = r;
        return out;
    }
    float inv = 1.0f / det;
    r.m[0][0] = c00 * inv;
    r.m[1][0] = c01 * inv;
    r.m[2][0] = c02 * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // Minus the old translation, turned by the inverted 3 x 3 part; it needs those nine elements
    // finished.
    for (int c = 0; c < 3; ++c)
        r.m[3][c] = -(a[3][0] * r.m[0][c] + a[3][1] * r.m[1][c] + a[3][2] * r.m[2][c]);
    r.m[3][3] = 1.0f;
    *out = r;
    return out;
}

Matrix44* MatrixFromAxes(Matrix44* out, const Vec3& x, const Vec3& y, const Vec3& z) {
    Zero(out);
    out->m[0][0] = x.x; out->m[1][0] = x.y; out->m[2][0] = x.z;
    out->m[0][1] = y.x; out->m[1][1] = y.y; out->m[2][1] = y.z;
    out->m[0][2] = z.x; out->m[1][2] = z.y; out->m[2][2] = z.z;
    out->m[3][3] = 1.0f;
    return out;
}

Matrix44* MatrixRotationX(Matrix44* out, float angle) {
    Zero(out);
    float c = std::cos(angle), s = std::sin(angle);
    out->m[0][0] = 1.0f;
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    out->m[3][3] = 1.0f;
    return out;
}

Matrix44* MatrixRotationYawPitchRoll(Matrix44* out, float yaw, float pitch, float roll) {
    Matrix44 ry, rx, rz;
    Zero(&ry);
    float cy = std::cos(yaw), sy = std::sin(yaw);
    ry.m[0][0] = cy; ry.m[0][2] = -sy; ry.m[1][1] = 1.0f; ry.m[2][0] = sy; ry.m[2][2] = cy; ry.m[3][3] = 1.0f;
    MatrixRotationX(&rx, pitch);
    Zero(&rz);
    float cr = std::cos(roll), sr = std::sin(roll);
    rz.m[0][0] = cr; rz.m[0][1] = sr; rz.m[1][0] = -sr; rz.m[1][1] = cr; rz.m[2][2] = 1.0f; rz.m[3][3] = 1.0f;
    *out = Matrix44::Multiply(Matrix44::Multiply(ry, rx), rz);
    return out;
}

// Near 1 and far 3 give m22 = 1.5 and m32 = -1.5, so after the division by w, z = 1 becomes 0 and
// z = 3 becomes 1. Equal distances would divide by zero.
Matrix44* MatrixPerspective(Matrix44* out, float fovY, float aspect, float nearZ, float farZ) {
    Zero(out);
    float s = 1.0f / std::tan(fovY / 2.0f);
    out->m[0][0] = s / aspect;
    out->m[1][1] = s;
    out->m[2][2] = farZ / (farZ - nearZ);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -nearZ * farZ / (farZ - nearZ);
    return out;
}

}  // namespace vk2::rend
