/*
 * Builds, multiplies, inverts and decomposes row-major transforms for row vectors. The static
 * functions fill a fresh matrix and return it, while the setters overwrite all sixteen elements,
 * so nothing of the earlier content survives. SetRotationY, SetFromQuat, GetQuat and
 * GetEulerAngles depend on one shared sign convention, so a sign changed in one must change in the
 * others.
 */
#include "core/math/matrix44.h"

#include <cmath>

namespace vk2 {

Matrix44 Matrix44::Multiply(const Matrix44& a, const Matrix44& b) {
    // A separate result lets MultiplyInPlace pass its own matrix as a without overwriting elements
    // still to be read.
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix44 Matrix44::Transpose(const Matrix44& in) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = in.m[j][i];
    return r;
}

Matrix44 Matrix44::InvertRigid(const Matrix44& in) {
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = in.m[j][i];
        r.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) {
        // The old translation is dotted with each old row, which carries it through the transposed
        // rotation, then negated. With no rotation, (1, 2, 3) becomes (-1, -2, -3).
        r.m[3][j] = -(in.m[3][0] * in.m[j][0] + in.m[3][1] * in.m[j][1] + in.m[3][2] * in.m[j][2]);
    }
    r.m[3][3] = 1.0f;
    return r;
}

void Matrix44::SetRotationY(float a) {
    SetIdentity();
    const float c = std::cos(a), s = std::sin(a);
    m[0][0] = c;
    m[2][2] = c;
    m[0][2] = -s;
    m[2][0] = s;
}

void Matrix44::SetAxes(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis) {
    SetRow(0, xAxis, 0.0f);
    SetRow(1, yAxis, 0.0f);
    SetRow(2, zAxis, 0.0f);
    SetRow(3, Vec3{}, 1.0f);
}

void Matrix44::SetFromDirection(const Vec3& d) {
    // The small z offset keeps h from being parallel to a vertical d, where the cross product
    // would vanish. For d = (0, 0, 1) the rows come out as (-1, 0, 0), (0, 1, 0) and (0, 0, -1).
    const Vec3 h{d.x, -1.0f, d.z - 0.001f};
    const Vec3 t = d.Cross(h);
    const Vec3 up = d.Cross(t).GetNormalized();
    const Vec3 back = -d;
    const Vec3 right = up.Cross(back).GetNormalized();
    SetRow(0, right, 0.0f);
    SetRow(1, up, 0.0f);
    SetRow(2, back, 0.0f);
    SetRow(3, Vec3{}, 1.0f);
}

void Matrix44::SetFromQuat(const Quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + w * z);
    m[0][2] = 2.0f * (x * z - w * y);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y - w * z);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + w * x);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (x * z + w * y);
    m[2][1] = 2.0f * (y * z - w * x);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

Quat Matrix44::GetQuat() const {
    float q[4];  // x, y, z, w
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        // For a rotation, trace + 1 equals 4w², so s is 2|w| and the differences below, each 4w
        // times a component, divide cleanly.
        const float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        const float f = 0.5f / s;
        q[0] = (m[1][2] - m[2][1]) * f;
        q[1] = (m[2][0] - m[0][2]) * f;
        q[2] = (m[0][1] - m[1][0]) * f;
    } else {
        static constexpr int kNext[3] = {1, 2, 0};
        int i = 0;
        // Starting from the largest diagonal element keeps s at 1 or more for a rotation, so the
        // division stays stable. A half turn about Y has diagonal (-1, 1, -1), giving i = 1, s = 2
        // and y = 1.
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
        q[i] = s * 0.5f;
        const float f = 0.5f / s;
        q[3] = (m[j][k] - m[k][j]) * f;
        q[j] = (m[i][j] + m[j][i]) * f;
        q[k] = (m[i][k] + m[k][i]) * f;
    }
    return {q[0], q[1], q[2], q[3]};
}

void Matrix44::GetEulerAngles(float& aY, float& aX, float& aZ) const {
    static constexpr float kLimit = 1.5707964f;
    // Rounding can push m12 just past +-1, where asin has no value.
    const double s = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(m[1][2])));
    aX = static_cast<float>(std::asin(s));
    if (aX < kLimit && aX > -kLimit) {
        aY = std::atan2(-m[0][2], m[2][2]);
        aZ = std::atan2(-m[1][0], m[1][1]);
    } else if (aX >= kLimit) {
        // Here m02 and m22 vanish, so row 0 supplies the combined angle: aY + aZ at the upper
        // limit, aY - aZ at the lower. Angles of 30 and 20 degrees give 50 and 10.
        aY = std::atan2(m[0][1], m[0][0]);
        aZ = 0.0f;
    } else {
        aY = -std::atan2(m[0][1], m[0][0]);
        aZ = 0.0f;
    }
}

}  // namespace vk2
