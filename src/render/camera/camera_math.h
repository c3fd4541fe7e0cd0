#pragma once
// The matrix functions the cameras and other subsystems share: left-handed
// look-at, affine inverse, a matrix from three axes and rotations from
// angles (row vectors: v * M). Normalisations divide by
// sqrt(x^2 + y^2 + z^2 + 1.1920929e-7), so a zero vector stays zero.
#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::rend {

Matrix44* MatrixLookAt(const Vec3& eye, const Vec3& up, const Vec3& target, Matrix44* out);
// The all-zero matrix (m33 included) when the 3 x 3 part is singular.
Matrix44* MatrixInverse(const Matrix44& m, Matrix44* out);
// Columns 0, 1, 2 of the 3 x 3 part are x, y, z; m33 = 1.
Matrix44* MatrixFromAxes(Matrix44* out, const Vec3& x, const Vec3& y, const Vec3& z);
Matrix44* MatrixRotationX(Matrix44* out, float angle);
// Ry(yaw) * Rx(pitch) * Rz(roll): yaw turns first.
Matrix44* MatrixRotationYawPitchRoll(Matrix44* out, float yaw, float pitch, float roll);
// Left-handed perspective: m22 = far / (far - near), m32 = -near * far / (far - near), m23 = 1.
Matrix44* MatrixPerspective(Matrix44* out, float fovY, float aspect, float nearZ, float farZ);

}  // namespace vk2::rend
