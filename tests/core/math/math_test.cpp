// Vector, quaternion, matrix, colour and ray operations.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/math/color.h"
#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/ray.h"

namespace vk2 {
namespace {

constexpr float kTol = 1e-5f;

void ExpectVec(const Vec3& v, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Same rotation: q and -q are equal up to sign.
void ExpectSameQuat(const Quat& a, const Quat& b, float tol = 1e-5f) {
    // The sign of the dot product tells whether b is the negated form; one sign is then applied to
    // all four parts, so a mix of signs still fails.
    const float s = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}

// A tolerance of 0 asks for equal elements, which the in-place product check uses.
void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

// The axis may have any length, as it is normalised here: (0, 0, 2) turns about Z.
Quat Axis(float x, float y, float z, float angle) {
    return Quat::FromAxisAngle(Vec3{x, y, z}.GetNormalized(), angle);
}

// The checks capture nothing and build their own values, so cases can be added or reordered
// freely.
struct Case {
    const char* name;
    std::function<void()> check;
};

const Case kCases[] = {
    {"normalising zero stays zero, a tiny vector comes out short",
     [] {
         EXPECT_EQ(Vec3(0, 0, 0).GetNormalized(), Vec3(0, 0, 0));
         // A result is not always of unit length: an input of length 0.0001 keeps its direction
         // but comes out shorter than 0.5.
         const Vec3 tiny = Vec3(1e-4f, 0, 0).GetNormalized();
         EXPECT_LT(tiny.Length(), 0.5f);
         EXPECT_GT(tiny.x, 0.0f);
         Vec3 v(3, 0, 4);
         v.Normalize();
         ExpectVec(v, 0.6f, 0.0f, 0.8f);
         // The y of 7 is left out of the length and set to zero: 3 and 4 are divided by 5.
         ExpectVec(Vec3(3, 7, 4).GetNormalizedXZ(), 0.6f, 0.0f, 0.8f);
     }},
    {"length has no epsilon; IsNear is strict",
     [] {
         EXPECT_EQ(Vec3(3, 4, 0).Length(), 5.0f);
         // A difference equal to the tolerance does not count as near.
         EXPECT_FALSE(Vec3::IsNear({0, 0, 0}, {0.5f, 0, 0}, 0.5f));
         EXPECT_TRUE(Vec3::IsNear({0, 0, 0}, {0.25f, -0.25f, 0.25f}, 0.5f));
         EXPECT_FALSE(Vec3::IsNear({0, 0, 0}, {0, 0, -0.5f}, 0.5f));
         EXPECT_TRUE(Vec3(0, 0, 0).IsZero());
         // IsZero compares exactly, so even a tiny component makes it false.
         EXPECT_FALSE(Vec3(0, -1e-30f, 0).IsZero());
     }},
    {"text forms",
     [] {
         // Three decimals are written, so 0.0004 is lost and the text cannot restore the vector
         // exactly.
         EXPECT_STREQ(Vec3(1, -2.5f, 0.0004f).ToText(), "1.000 -2.500 0.000");
         EXPECT_STREQ(Quat(0, 0, 0, 1).ToText(), "0.000 0.000 0.000 1.000");
         Vec3 v(9, 9, 9);
         EXPECT_TRUE(ParseVec3("1 2.5 -3", v));
         EXPECT_EQ(v, Vec3(1, 2.5f, -3));
         // Too few numbers, too many and an empty text are all refused.
         for (const char* bad : {"1 2", "1 2 3 4", ""}) {
             EXPECT_FALSE(ParseVec3(bad, v)) << bad;
         }
         EXPECT_FALSE(ParseVec3(nullptr, v));
         // Failed parses leave the output as it was, so v still holds the last good value.
         EXPECT_EQ(v, Vec3(1, 2.5f, -3));
         Quat q;
         EXPECT_TRUE(ParseVec4("0 0 1 0", q));
         EXPECT_EQ(q, Quat(0, 0, 1, 0));
         EXPECT_FALSE(ParseVec4("0 0 1", q));
     }},
    {"scalar helpers",
     [] {
         // 190 - 360 = -170: one full turn is taken off above 180 or added below -180.
         EXPECT_EQ(WrapAngle180(190.0f), -170.0f);
         EXPECT_EQ(WrapAngle180(-190.0f), 170.0f);
         EXPECT_EQ(WrapAngle180(600.0f), 240.0f);  // one step only
         // Both ends of the range are kept, so 180 and -180 stay two different values for the same
         // direction.
         EXPECT_EQ(WrapAngle180(180.0f), 180.0f);
         EXPECT_EQ(WrapAngle180(-180.0f), -180.0f);
         EXPECT_FALSE(IsValidFloat(std::numeric_limits<float>::quiet_NaN()));
         EXPECT_FALSE(IsValidFloat(-std::numeric_limits<float>::infinity()));
         EXPECT_TRUE(IsValidFloat(-1e30f));
     }},
    {"quaternion normalise: zero becomes identity",
     [] {
         EXPECT_EQ(Quat(0, 0, 0, 0).GetNormalized(), Quat::Identity());
         // Only the length changes: w = 2 divided by 2 is exactly the identity.
         EXPECT_EQ(Quat(0, 0, 0, 2).GetNormalized(), Quat::Identity());
         const Quat q = Quat(1, 2, 3, 4).GetNormalized();
         EXPECT_NEAR(q.Dot(q), 1.0f, 1e-6f);
     }},
    {"slerp: same input, opposite input, midpoint",
     [] {
         const Quat a = Axis(1, 2, 3, 0.7f);
         // Equal inputs have no angle between them, so dividing by its sine would fail; the result
         // must still be a for every t.
         for (float t : {0.0f, 0.3f, 1.0f}) ExpectSameQuat(Quat::Slerp(a, a, t), a);
         // a and -a: the linear fallback with g = t - 1 gives -a exactly.
         const Quat na{-a.x, -a.y, -a.z, -a.w};
         // With t = 0.3 the weights are -0.7 for a and 0.3 for -a, which add up to -a. The checks
         // below compare signs directly, since ExpectSameQuat would accept a as well.
         const Quat r = Quat::Slerp(a, na, 0.3f);
         EXPECT_NEAR(r.x, na.x, 1e-6f);
         EXPECT_NEAR(r.w, na.w, 1e-6f);
         ExpectSameQuat(Quat::Slerp(Quat::Identity(), Axis(0, 1, 0, 1.2f), 0.5f),
                        Axis(0, 1, 0, 0.6f));
         // The shorter arc: b negated gives the same result.
         const Quat b = Axis(0, 1, 0, 1.2f);
         ExpectSameQuat(Quat::Slerp(Quat::Identity(), {-b.x, -b.y, -b.z, -b.w}, 0.5f),
                        Axis(0, 1, 0, 0.6f));
         // Out of range t is clamped to 0 or 1, and the end points come back exactly, without
         // rounding.
         EXPECT_EQ(Quat::SlerpClamped(a, b, -1.0f), a);
         EXPECT_EQ(Quat::SlerpClamped(a, b, 2.0f), b);
     }},
    {"axis-angle round trip; identity gives axis x, angle 0",
     [] {
         Vec3 axis;
         // The start value of -1 shows that the call really writes the angle of 0.
         float angle = -1.0f;
         Quat::Identity().GetAxisAngle(axis, angle);
         EXPECT_EQ(axis, Vec3(1, 0, 0));
         EXPECT_EQ(angle, 0.0f);
         Axis(0, 0, 2, 1.5f).GetAxisAngle(axis, angle);
         ExpectVec(axis, 0, 0, 1);
         EXPECT_NEAR(angle, 1.5f, 1e-5f);
     }},
    {"Hamilton product: the right factor applies first",
     [] {
         const Quat a = Axis(1, 0, 0, 0.9f), b = Axis(0, 1, 1, -0.4f);
         // The factors swap places: quaternions apply the right one first, while matrices work on
         // row vectors and apply the left one first.
         ExpectMatrixNear(Matrix44::FromQuat(Quat::Multiply(a, b)),
                          Matrix44::Multiply(Matrix44::FromQuat(b), Matrix44::FromQuat(a)));
         // Quarter turn about Z takes +x to +y.
         ExpectVec(Quat::Rotate(Axis(0, 0, 1, kPi / 2), {1, 0, 0}), 0, 1, 0);
         Quat c = a;
         // The argument becomes the right factor, so b is applied before the turn already in c.
         c.MultiplyInPlace(b);
         EXPECT_EQ(c, Quat::Multiply(a, b));
     }},
    {"matrix to quaternion reproduces q up to sign, all branches",
     [] {
         // The half turns have w = 0 and a diagonal sum of -1, so the quaternion cannot be derived
         // from w; each axis needs its own way through GetQuat.
         const Quat qs[] = {Quat::Identity(),      Axis(1, 0, 0, kPi),  Axis(0, 1, 0, kPi),
                            Axis(0, 0, 1, kPi),    Axis(1, 1, 0, 2.9f), Axis(-1, 2, 3, 0.3f),
                            Axis(0.2f, -1, 5, -2.5f)};
         for (const Quat& q : qs) ExpectSameQuat(Matrix44::FromQuat(q).GetQuat(), q);
     }},
    {"Euler angles: SetEuler applies X, Y, Z; GetEulerAngles reads Y, X, Z",
     [] {
         Quat q;
         // The arguments come in the order Y, X, Z, although the turns are applied X, Y, Z.
         q.SetEuler(0.3f, -0.4f, 1.1f);
         // Read from the right: X by -0.4 first, then Y by 0.3, then Z by 1.1.
         const Quat composed = Quat::Multiply(
             Axis(0, 0, 1, 1.1f), Quat::Multiply(Axis(0, 1, 0, 0.3f), Axis(1, 0, 0, -0.4f)));
         ExpectSameQuat(q, composed);
         // The angles of RotY(aY) * RotX(aX) * RotZ(aZ), Y applied first.
         const Matrix44 m = Matrix44::Multiply(
             Matrix44::FromQuat(Axis(0, 1, 0, 0.3f)),
             Matrix44::Multiply(Matrix44::FromQuat(Axis(1, 0, 0, -0.4f)),
                                Matrix44::FromQuat(Axis(0, 0, 1, 1.1f))));
         float aY, aX, aZ;
         // The angles read here belong to the order Y, X, Z, so those given to SetEuler do not in
         // general come back from GetEulerAngles.
         m.GetEulerAngles(aY, aX, aZ);
         EXPECT_NEAR(aY, 0.3f, 1e-5f);
         EXPECT_NEAR(aX, -0.4f, 1e-5f);
         EXPECT_NEAR(aZ, 1.1f, 1e-5f);
     }},
    {"Euler angles at the gimbal limit",
     [] {
         Matrix44 m;
         // This element is the sine of the X angle. At 1 the Y and Z turns share one axis and only
         // their combination can be known.
         m.m[1][2] = 1.0f;
         m.m[0][0] = 0.8f;
         m.m[0][1] = 0.6f;
         float aY, aX, aZ;
         m.GetEulerAngles(aY, aX, aZ);
         EXPECT_EQ(aX, static_cast<float>(std::asin(1.0)));
         // Z is fixed at 0 and the whole remaining turn goes to Y: atan2(0.6, 0.8), about 0.64.
         EXPECT_EQ(aZ, 0.0f);
         EXPECT_FLOAT_EQ(aY, std::atan2(0.6f, 0.8f));
         m.m[1][2] = -1.0f;
         m.GetEulerAngles(aY, aX, aZ);
         // At the lower limit the same two elements give the opposite sign.
         EXPECT_FLOAT_EQ(aY, -std::atan2(0.6f, 0.8f));
         // Rounding just past 1 still counts as the limit, not NaN.
         m.m[1][2] = std::nextafter(1.0f, 2.0f);
         m.GetEulerAngles(aY, aX, aZ);
         EXPECT_FLOAT_EQ(aX, 1.5707964f);
         EXPECT_FLOAT_EQ(aY, std::atan2(0.6f, 0.8f));
     }},
    {"product order, transpose and rigid inverse",
     [] {
         Matrix44 rot;
         rot.SetRotationY(kPi / 2);
         // The left factor applies first: the origin moves to (1, 0, 0), and the quarter turn
         // about Y then takes it to (0, 0, -1).
         const Matrix44 moveThenTurn = Matrix44::Multiply(Matrix44::FromTranslation({1, 0, 0}), rot);
         ExpectVec(moveThenTurn.TransformPoint({0, 0, 0}), 0, 0, -1);
         Matrix44 a = Matrix44::FromTranslation({1, 0, 0});
         a.MultiplyInPlace(rot);
         ExpectMatrixNear(a, moveThenTurn, 0.0f);

         Matrix44 m = Matrix44::FromQuat(Axis(1, 2, -1, 0.8f));
         m.SetTranslation({3, -4, 5});
         // InvertRigid is checked on a rotation with a translation and no scale. A default
         // Matrix44 is the identity.
         ExpectMatrixNear(Matrix44::Multiply(m, Matrix44::InvertRigid(m)), Matrix44{});
         const Matrix44 t = Matrix44::Transpose(m);
         for (int r = 0; r < 4; ++r)
             for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], m.m[c][r]);
     }},
    {"rotation builders",
     [] {
         Matrix44 y;
         y.SetRotationY(0.5f);
         EXPECT_EQ(y.m[0][0], std::cos(0.5f));
         // Row 0 is the image of the x axis, so a positive angle turns +x towards -z.
         EXPECT_EQ(y.m[0][2], -std::sin(0.5f));
         EXPECT_EQ(y.m[2][0], std::sin(0.5f));
         EXPECT_EQ(y.m[1][1], 1.0f);
         Matrix44 ax;
         ax.SetRotationAxis({0, 1, 0}, 0.5f);
         ExpectMatrixNear(ax, y);

         Matrix44 axes;
         axes.SetAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
         // The rows are weighted by the point: 1 * (0, 0, -1) + 2 * (0, 1, 0) + 3 * (1, 0, 0) =
         // (3, 2, -1).
         ExpectVec(axes.TransformPoint({1, 2, 3}), 3, 2, -1);
         EXPECT_EQ(axes.m[3][3], 1.0f);
     }},
    {"direction matrix: horizontal is upright, vertical degenerates",
     [] {
         Matrix44 m;
         m.SetFromDirection({0, 0, 1});
         // Row 2 holds the negated direction, not the direction itself.
         ExpectVec(m.GetRow(2), 0, 0, -1);
         ExpectVec(m.GetRow(1), 0, 1, 0, 1e-3f);
         EXPECT_NEAR(m.GetRow(0).Dot(m.GetRow(1)), 0.0f, 1e-5f);
         EXPECT_NEAR(m.GetRow(0).Length(), 1.0f, 1e-5f);
         m.SetFromDirection({0, 1, 0});
         // Straight up, row 1 falls along z and is shorter than 1, so the matrix is no pure
         // rotation there and InvertRigid would not undo it.
         EXPECT_NEAR(m.GetRow(1).Length(), 0.945f, 1e-3f);
         EXPECT_NEAR(std::fabs(m.GetRow(1).z), m.GetRow(1).Length(), 1e-6f);
         // FromDirection is the quaternion of that matrix.
         const Vec3 d = Vec3(1, 0.2f, -2).GetNormalized();
         m.SetFromDirection(d);
         ExpectSameQuat(Quat::FromDirection(d), m.GetQuat());
     }},
    {"HSV conversions",
     [] {
         float v, s, h;
         // The outputs come as v, s, h, while HsvToRgb takes h, s, v; all are floats, so the
         // compiler cannot catch a mix-up.
         RgbToHsv(0xFFFF0000u, v, s, h);  // alpha ignored
         EXPECT_EQ(v, 1.0f);
         EXPECT_EQ(s, 1.0f);
         EXPECT_EQ(h, 0.0f);
         RgbToHsv(0x00808080u, v, s, h);
         EXPECT_EQ(h, 0.0f);
         EXPECT_EQ(s, 0.0f);
         EXPECT_FLOAT_EQ(v, 128.0f / 255.0f);
         RgbToHsv(0x00FF00FFu, v, s, h);
         // The hue runs in sixths of a circle from 0 up to 6: magenta, at 300 degrees, is 5.
         EXPECT_EQ(h, 5.0f);
         EXPECT_EQ(HsvToRgb(0.0f, 1.0f, 1.0f), 0x00FF0000u);
         // A hue of 6 is not wrapped round to red; hues outside the range give black.
         EXPECT_EQ(HsvToRgb(6.0f, 1.0f, 1.0f), 0u);
         EXPECT_EQ(HsvToRgb(-0.5f, 1.0f, 1.0f), 0u);
         EXPECT_EQ(HsvToRgb(1.0f, 0.0f, 0.0f), 0u);
         for (uint32_t rgb : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFF00u, 0x0000FFFFu,
                              0x00FF00FFu}) {
             RgbToHsv(rgb, v, s, h);
             EXPECT_EQ(HsvToRgb(h, s, v), rgb) << std::hex << rgb;
         }
         // v = 200 / 255, s = 150 / 200 = 0.75 and h = 50 / 150 = 0.33. Going back may round a
         // channel, hence the tolerance of 1.
         RgbToHsv(0x00C86432u, v, s, h);  // (200, 100, 50)
         const uint32_t back = HsvToRgb(h, s, v);
         EXPECT_NEAR(static_cast<int>(back >> 16), 200, 1);
         EXPECT_NEAR(static_cast<int>((back >> 8) & 0xFF), 100, 1);
         EXPECT_NEAR(static_cast<int>(back & 0xFF), 50, 1);
     }},
    {"ray against plane",
     [] {
         const Plane y2{{0, 1, 0}, 2};
         // The direction comes first and the origin second, the reverse of RayBoxIntersect. The
         // result is a multiple of the direction: from y = 0 to the plane at y = 2 is 2.
         EXPECT_EQ(RayPlaneIntersect({0, 1, 0}, {0, 0, 0}, y2), 2.0f);
         // A plane behind the origin gives a negative value, so a caller that wants only hits
         // ahead must test the sign.
         EXPECT_EQ(RayPlaneIntersect({0, -1, 0}, {0, 0, 0}, y2), -2.0f);
         EXPECT_EQ(RayPlaneIntersect({1, 0, 0}, {0, 0, 0}, y2), -1.0f);  // parallel
         EXPECT_EQ(RayPlaneIntersect({1, 0, 0}, {5, 2, 0}, y2), 0.0f);   // on the plane
     }},
    {"ray against box",
     [] {
         const BoundingBox box{{-1, -1, -1}, {1, 1, 1}};
         Vec3 hit;
         // The face at z = -1 is reached at t = 4.
         EXPECT_TRUE(RayBoxIntersect({0, 0, -5}, {0, 0, 1}, box, hit));
         ExpectVec(hit, 0, 0, -1);
         EXPECT_TRUE(RayBoxIntersect({0.5f, 9, 0.5f}, {0, -1, 0}, box, hit));
         ExpectVec(hit, 0.5f, 1, 0.5f);
         EXPECT_TRUE(RayBoxIntersect({-3, 0, 0}, {1, 0, 0}, box, hit));
         ExpectVec(hit, -1, 0, 0);
         EXPECT_FALSE(RayBoxIntersect({0, 0, -200}, {0, 0, 1}, box, hit));  // beyond t = 100
         EXPECT_FALSE(RayBoxIntersect({0, 0, 0}, {0, 0, 1}, box, hit));     // from inside
         EXPECT_TRUE(RayBoxIntersect({0, 0, -1}, {0, 0, 1}, box, hit));     // on a face: t = 0
         // A face plane in range that then misses still writes the point.
         hit = {};
         // The z = -1 plane is reached at (5, 0, -1), outside the box, so the point means
         // something only when the call returns true.
         EXPECT_FALSE(RayBoxIntersect({5, 0, -5}, {0, 0, 1}, box, hit));
         ExpectVec(hit, 5, 0, -1);
         // The sides 2, 4 and 4 give a diagonal of 6, and half of it is 3.
         EXPECT_FLOAT_EQ(BoundingBox({0, 0, 0}, {2, 4, 4}).GetHalfDiagonal(), 3.0f);
         EXPECT_EQ(box.GetCorner(0), box.min);
         EXPECT_EQ(box.GetCorner(7), box.max);
         // Bit 0 picks x max, bit 1 y max and bit 2 z max, so 5 = 1 + 4 keeps y at its minimum.
         EXPECT_EQ(box.GetCorner(5), Vec3(1, -1, 1));
     }},
    {"segment against box",
     [] {
         const BoundingBox box{{0, 0, 0}, {1, 1, 1}};
         EXPECT_TRUE(SegmentIntersectsBox({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, box));
         // A segment wholly inside counts as a hit although it crosses no face.
         EXPECT_TRUE(SegmentIntersectsBox({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, box));
         EXPECT_TRUE(SegmentIntersectsBox({1, 1, 1}, {2, 2, 2}, box));  // touching a corner
         EXPECT_FALSE(SegmentIntersectsBox({2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, box));
         EXPECT_FALSE(SegmentIntersectsBox({-1, -1, 2}, {2, 2, 2}, box));
         // Overlaps the box on every axis but passes by the corner (1, 1):
         // only an edge-cross axis separates it.
         EXPECT_FALSE(SegmentIntersectsBox({2.2f, 0, 0.5f}, {0, 2.2f, 0.5f}, box));
         // This segment lies on x + y = 1.8, below the corner's sum of 2, so it cuts through; the
         // one above lies on 2.2 and passes by.
         EXPECT_TRUE(SegmentIntersectsBox({1.8f, 0, 0.5f}, {0, 1.8f, 0.5f}, box));
         // Equal end points give a direction of zero length, which must not upset the axis tests.
         EXPECT_TRUE(SegmentIntersectsBox({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, box));  // a point
     }},
    {"screen point to ray",
     [] {
         const Matrix44 identity;
         // The centre pixel of an 800 by 600 screen looks straight along +Z.
         ExpectVec(ScreenPointToRayDir(identity, {400, 300}, 1, 1, 800, 600), 0, 0, 1);
         const float k = 1.0f / std::sqrt(3.0f);
         // Pixel (0, 0) is the upper left corner: pixel y grows downward while camera y grows
         // upward, so y comes out positive.
         ExpectVec(ScreenPointToRayDir(identity, {0, 0}, 1, 1, 800, 600), -k, k, k);
         // The view maps world to camera: a camera turned by R has view R^T.
         Matrix44 camera;
         camera.SetRotationY(0.7f);
         // For a pure rotation the transpose is the inverse, so it serves as the view. The centre
         // ray is then row 2 of the camera, (sin, 0, cos).
         ExpectVec(ScreenPointToRayDir(Matrix44::Transpose(camera), {400, 300}, 1, 1, 800, 600),
                   std::sin(0.7f), 0, std::cos(0.7f));
     }},
};

TEST(Math, Operations) {
    for (const Case& c : kCases) {
        // Without the case name, failures inside the shared helpers would not show which case
        // called them.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

}  // namespace
}  // namespace vk2
