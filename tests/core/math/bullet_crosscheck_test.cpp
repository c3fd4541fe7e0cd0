// Cross-check of the quaternion and matrix operations against Bullet's
// LinearMath. Bullet's matrices act on column vectors, ours on row vectors,
// so each of our rotation matrices is the transpose of Bullet's.
#include <cmath>

#include <gtest/gtest.h>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "platform/random.h"

#if __has_include(<LinearMath/btMatrix3x3.h>)
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#define VK2_HAVE_BULLET 1
#endif

namespace vk2 {
namespace {

#ifdef VK2_HAVE_BULLET

float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax);
}

Quat RandomUnitQuat() {
    Quat q{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
    q.Normalize();
    return q;
}

btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

void ExpectSame(const Quat& ours, const btQuaternion& theirs, float tol = 1e-5f) {
    EXPECT_NEAR(ours.x, theirs.x(), tol);
    EXPECT_NEAR(ours.y, theirs.y(), tol);
    EXPECT_NEAR(ours.z, theirs.z(), tol);
    EXPECT_NEAR(ours.w, theirs.w(), tol);
}

void ExpectTransposed(const Matrix44& ours, const btMatrix3x3& theirs, float tol = 1e-5f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours.m[r][c], theirs[c][r], tol) << r << "," << c;
}

TEST(MathBulletCrossCheck, QuaternionsAndMatricesAgree) {
    plat::SeedRandom(20240501);
    for (int i = 0; i < 200; ++i) {
        const Quat a = RandomUnitQuat(), b = RandomUnitQuat();
        const Vec3 v{Uniform(-10, 10), Uniform(-10, 10), Uniform(-10, 10)};
        const btQuaternion ba = ToBt(a), bb = ToBt(b);

        ExpectSame(Quat::Multiply(a, b), ba * bb);

        const Matrix44 ma = Matrix44::FromQuat(a);
        const btMatrix3x3 bma(ba);
        ExpectTransposed(ma, bma);

        const Vec3 r = Quat::Rotate(a, v);
        const btVector3 br = quatRotate(ba, btVector3(v.x, v.y, v.z));
        EXPECT_NEAR(r.x, br.x(), 1e-4f);
        EXPECT_NEAR(r.y, br.y(), 1e-4f);
        EXPECT_NEAR(r.z, br.z(), 1e-4f);

        // Our product applies its left factor first: (A B)^T = B^T A^T.
        const Matrix44 mb = Matrix44::FromQuat(b);
        ExpectTransposed(Matrix44::Multiply(ma, mb), btMatrix3x3(bb) * bma);

        // Matrix back to quaternion, against Bullet's extraction (up to sign).
        btQuaternion bq;
        bma.getRotation(bq);
        Quat q = ma.GetQuat();
        if (q.x * bq.x() + q.y * bq.y() + q.z * bq.z() + q.w * bq.w() < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        ExpectSame(q, bq);

        const Vec3 axis = Vec3{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)}.GetNormalized();
        const float angle = Uniform(-3, 3);
        ExpectSame(Quat::FromAxisAngle(axis, angle), btQuaternion(btVector3(axis.x, axis.y, axis.z), angle));

        const float t = Uniform(0, 1);
        // Bullet's slerp also takes the shorter arc; ours skips renormalising
        // but unit inputs stay unit.
        if (std::fabs(a.Dot(b)) < 0.9f) ExpectSame(Quat::Slerp(a, b, t), ba.slerp(bb, t), 1e-4f);
    }
}

TEST(MathBulletCrossCheck, EulerMatchesBulletAxisOrder) {
    // Ours applies X, then Y, then Z: Bullet's setEulerZYX(z, y, x).
    const float aY = 0.4f, aX = -1.1f, aZ = 2.0f;
    Quat q;
    q.SetEuler(aY, aX, aZ);
    btQuaternion bq;
    bq.setEulerZYX(aZ, aY, aX);
    if (q.Dot(Quat{bq.x(), bq.y(), bq.z(), bq.w()}) < 0) q = {-q.x, -q.y, -q.z, -q.w};
    ExpectSame(q, bq);
}

#else

TEST(MathBulletCrossCheck, QuaternionsAndMatricesAgree) {
    GTEST_SKIP() << "core_tests is not linked with Bullet";
}

#endif

}  // namespace
}  // namespace vk2
