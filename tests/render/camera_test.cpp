// Camera base, the shared matrix functions, and the tokenizer instances the
// render device reads its settings with.
#include <gtest/gtest.h>

#include <cmath>

#include "core/text/tokenizer.h"
#include "render/camera/camera.h"
#include "render/camera/camera_math.h"
#include "render/commands/global_params.h"
#include "render/commands/tracked_states.h"

namespace vk2::rend {
namespace {

// Checks the camera's matrices, its movement and its saved image, then how the tokenizer splits
// and cuts text. The matrices multiply row vectors, so axes sit in columns of a view matrix and
// translation in row 3. Most cases work on local objects, but applying a camera writes shared
// matrix stacks, a far plane and dirty bits, so that test resets the stacks before and after. The
// finite check comes first where a degenerate view could divide by a zero length.
bool AllFinite(const Matrix44& m) {
    for (const auto& row : m.m)
        for (float e : row)
            if (!std::isfinite(e)) return false;
    return true;
}

TEST(CameraMath, LookAtWithUpAlongTheViewGivesAZeroRightAxis) {
    Matrix44 m;
    // The arguments are eye, up and target. Up is parallel to the view here, so their cross
    // product has no length to normalise; column 0, the right axis, must come out as zeros.
    MatrixLookAt({0, 0, 0}, {0, 1, 0}, {0, 5, 0}, &m);
    EXPECT_TRUE(AllFinite(m));
    EXPECT_EQ(m.m[0][0], 0.0f);
    EXPECT_EQ(m.m[1][0], 0.0f);
    EXPECT_EQ(m.m[2][0], 0.0f);
}

TEST(CameraMath, LookAtMapsTheTargetOntoPositiveZ) {
    Matrix44 m;
    MatrixLookAt({1, 2, 3}, {0, 1, 0}, {1, 2, 13}, &m);
    Vec3 t = m.TransformPoint({1, 2, 13});
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.z, 10.0f, 1e-4f);
    Vec3 right = m.TransformPoint({2, 2, 3});
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);  // left-handed: +x stays right when looking along +z
}

TEST(CameraMath, InverseOfAnAffineMatrix) {
    Matrix44 m;
    MatrixRotationYawPitchRoll(&m, 0.3f, -0.2f, 0.7f);
    m.SetTranslation({4, -5, 6});
    Matrix44 inv;
    MatrixInverse(m, &inv);
    Matrix44 id = Matrix44::Multiply(m, inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    // A default matrix is the identity, so clearing one diagonal element makes the determinant 0.
    // inv still holds the earlier inverse, so the zeros must be written by this call.
    Matrix44 singular;
    singular.m[1][1] = 0.0f;
    MatrixInverse(singular, &inv);
    for (const auto& row : inv.m)
        for (float e : row) EXPECT_EQ(e, 0.0f);
}

TEST(CameraMath, ProjectionElements) {
    Camera cam;
    cam.nearZ = 2.0f;
    cam.farZ = 100.0f;
    Matrix44 p;
    cam.GetProjectionMatrix(&p);
    // Depth runs from 0 to 1: z = 2 gives 2 * 100/98 - 200/98 = 0, and z = 100 gives 100, which
    // divided by w = 100 is 1. Element [2][3] copies view z into w.
    EXPECT_FLOAT_EQ(p.m[2][2], 100.0f / 98.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -200.0f / 98.0f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 1.0f / std::tan(0.7853982f / 2));
    EXPECT_FLOAT_EQ(p.m[0][0], p.m[1][1] / 1.3333334f);
}

TEST(CameraMath, RotationsFollowRowVectors) {
    Matrix44 rx;
    MatrixRotationX(&rx, 1.5707964f);
    Vec3 v = rx.TransformVector({0, 1, 0});
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);  // m12 = sin a
    Matrix44 ypr;
    MatrixRotationYawPitchRoll(&ypr, 1.5707964f, 0, 0);
    Vec3 f = ypr.TransformVector({0, 0, 1});
    EXPECT_NEAR(f.x, 1.0f, 1e-6f);  // m20 = sin(yaw)
    Matrix44 axes;
    // The axes go in as columns: the second axis's z lands in [2][1] and the third axis's y in
    // [1][2].
    MatrixFromAxes(&axes, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    EXPECT_EQ(axes.m[2][1], 1.0f);
    EXPECT_EQ(axes.m[1][2], -1.0f);
    EXPECT_EQ(axes.m[3][3], 1.0f);
}

TEST(CameraTest, HorizontalFovRoundTrips) {
    Camera cam;
    // Widens a vertical 45 degrees by the aspect: tan 22.5 is 0.414, times 4/3 is 0.552, so h is
    // about 57.8 degrees.
    float h = 2.0f * std::atan(4.0f / 3.0f * std::tan(3.14159265f / 8.0f));
    cam.aspect = 4.0f / 3.0f;
    cam.SetHorizontalFov(h);
    EXPECT_NEAR(cam.fov, 3.14159265f / 4.0f, 1e-6f);
}

TEST(CameraTest, ApplyKeepsStackDepths) {
    ResetMatrixStacks();
    PushViewMatrix(Matrix44{});
    Camera cam;
    cam.position = {0, 0, -10};
    cam.target = {0, 0, 0};
    cam.farZ = 500.0f;
    // Cleared so that the exact comparison below sees just the bits Apply raises.
    GlobalParamDirtyBits() = 0;
    cam.Apply();
    // Still the one pushed entry: Apply replaces the top of each stack and pushes nothing.
    EXPECT_EQ(ViewStack().depth, 1);
    EXPECT_EQ(ProjStack().depth, 0);
    EXPECT_EQ(GlobalFarPlane(), 500.0f);
    EXPECT_EQ(GlobalParamDirtyBits(), (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 9));
    EXPECT_NEAR(ViewStack().Top().m[3][2], 10.0f, 1e-5f);
    ResetMatrixStacks();
}

TEST(CameraTest, SaveAndTruncatedLoad) {
    Camera a;
    a.aspect = 2.0f;
    a.farZ = 321.0f;
    a.position = {1, 2, 3};
    a.skipPortals = 1;
    a.UpdateFrustum();
    std::vector<uint8_t> image;
    a.Save(&image);
    EXPECT_EQ(image.size(), size_t(kCameraImageBytes));
    Camera b;
    size_t pos = 0;
    b.Load(image, &pos);
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(b.aspect, 2.0f);
    EXPECT_EQ(b.position, Vec3(1, 2, 3));
    EXPECT_EQ(b.skipPortals, 1);
    // An image that ends after the far plane leaves the rest alone.
    std::vector<uint8_t> cut(image.begin(), image.begin() + 16);
    Camera c;
    // Cleared so that the 1 expected at the end must come from Load, even when the image is short.
    c.dirty = 0;
    // Load advances this cursor, which the full load left at the end of the image.
    pos = 0;
    c.Load(cut, &pos);
    EXPECT_EQ(c.farZ, 321.0f);
    EXPECT_EQ(c.position, Vec3(0, 0, 0));
    EXPECT_EQ(c.target, Vec3(1, 0, 0));
    EXPECT_EQ(c.skipPortals, 0);
    EXPECT_EQ(c.dirty, 1);
}

TEST(CameraTest, MovesKeepTheirPivot) {
    Camera cam;
    cam.position = {0, 0, 0};
    cam.target = {0, 0, 10};
    // The eye starts 10 before the target; half a turn about it puts the eye 10 beyond, at z = 20.
    cam.OrbitWorld({0, 1, 0}, 3.14159265f);
    EXPECT_EQ(cam.target, Vec3(0, 0, 10));
    EXPECT_NEAR(cam.position.z, 20.0f, 1e-4f);
    cam.position = {0, 0, 0};
    cam.target = {0, 0, 10};
    cam.MoveEye({0, 0, 15});  // would pass the target: taken back
    EXPECT_EQ(cam.position, Vec3(0, 0, 0));
    cam.MoveEye({0, 0, 4});
    EXPECT_NEAR(cam.position.z, 4.0f, 1e-5f);
    // Turning pivots on the eye instead: it stays at z = 4 while the target swings round at the
    // remaining distance, 10 - 4 = 6.
    cam.TurnLocal({0, 1, 0}, 1.5707964f);
    EXPECT_NEAR(cam.position.z, 4.0f, 1e-5f);
    EXPECT_NEAR((cam.target - cam.position).Length(), 6.0f, 1e-3f);
    Matrix44 o;
    cam.GetOrientation(&o);
    EXPECT_NEAR(o.GetRow(1).y, 1.0f, 1e-5f);
}

TEST(Tokenizer, InstancesOfTheFamily) {
    // The second template argument caps the tokens: "c" is dropped, not joined to "b".
    Tokenizer<512, 2> two(":");
    two.Tokenize("a:b:c");
    ASSERT_EQ(two.Count(), 2);
    EXPECT_STREQ(two[0], "a");
    EXPECT_STREQ(two[1], "b");
    // The multisample mode reader: the first 31 characters, two parts at "x".
    Tokenizer<32, 2> mode("x");
    mode.Tokenize("4x2");
    ASSERT_EQ(mode.Count(), 2);
    EXPECT_STREQ(mode[0], "4");
    EXPECT_STREQ(mode[1], "2");
    // The "x" is the 32nd character, just past the 31 that are kept, so no separator remains and
    // one token results.
    mode.Tokenize("0123456789012345678901234567890x5");
    EXPECT_EQ(mode.Count(), 1);
    Tokenizer<128, 5> blank(" ");
    // The double blank makes no empty token, quotes keep "b c" whole, and a closing quote ends its
    // token, so "e" stands alone.
    blank.Tokenize("a  \"b c\" 'd'e");
    ASSERT_EQ(blank.Count(), 4);
    EXPECT_STREQ(blank[1], "b c");
    EXPECT_STREQ(blank[3], "e");
}

}  // namespace
}  // namespace vk2::rend
