// View volumes against boxes, and portal polygons.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/math/frustum.h"

namespace vk2 {
namespace {

// The smaller coordinates come first; nothing here sorts them.
BoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {{x0, y0, z0}, {x1, y1, z1}};
}

// 90 degrees, square, near 1, far 100, at the origin looking along +Z.
Frustum Camera() {
    Frustum f;
    // The half angle is 45 degrees with tangent 1, so at depth z the sides lie at -z and +z. The
    // box cases below rely on this.
    f.SetPerspective({0, 0, 0}, Matrix44{}, kPi / 2, 1.0f, 1.0f, 100.0f);
    return f;
}

void ExpectVec(const Vec3& v, float x, float y, float z, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The result of AddPoint is dropped, so a list must stay within the 16 points a polygon holds.
Polygon Poly(std::initializer_list<Vec3> pts) {
    Polygon p;
    for (const Vec3& v : pts) p.AddPoint(v);
    return p;
}

struct Case {
    const char* name;
    std::function<void()> check;
};

const Case kCases[] = {
    {"perspective planes and corners",
     [] {
         const Frustum f = Camera();
         // The planes face outward: a positive distance is outside. The near plane lies at z = 1,
         // so a point at z = 0.5 is 0.5 outside it.
         EXPECT_NEAR(f.planes[kPlaneNear].SignedDistance({0, 0, 0.5f}), 0.5f, 1e-6f);
         EXPECT_NEAR(f.planes[kPlaneFar].SignedDistance({0, 0, 101}), 1.0f, 1e-4f);
         EXPECT_GT(f.planes[kPlaneLeft].SignedDistance({-11, 0, 10}), 0.0f);
         EXPECT_LT(f.planes[kPlaneTop].SignedDistance({0, 9, 10}), 0.0f);
         ExpectVec(f.corners[kFarTopRight], 100, 100, 100, 1e-2f);
         ExpectVec(f.corners[kNearBottomLeft], -1, -1, 1);
         EXPECT_EQ(f.planeMask, 0xFFFFFFFFu);
         // Left normal (-, 0, -): farthest along takes y max, against takes x max and z max.
         EXPECT_EQ(f.cornerBytes[kPlaneLeft][0], 2);
         // Corner numbers are bit sets: 1 for x max, 2 for y max, 4 for z max. So 5 is x max with
         // z max, the opposite of corner 2.
         EXPECT_EQ(f.cornerBytes[kPlaneLeft][1], 5);
     }},
    {"perspective box classes",
     [] {
         const Frustum f = Camera();
         EXPECT_EQ(f.ClassifyBox(Box(-1, -1, 9, 1, 1, 11)), kBoxInside);
         // The left side runs from x = -9 to x = -11 over this depth, and the box spans -12 to -8
         // across it.
         EXPECT_EQ(f.ClassifyBox(Box(-12, -1, 9, -8, 1, 11)), kBoxIntersecting);
         EXPECT_EQ(f.ClassifyBox(Box(-1, -1, 90, 1, 1, 110)), kBoxIntersecting);
         EXPECT_EQ(f.ClassifyBox(Box(-30, -1, 9, -20, 1, 11)), kBoxOutside);
         EXPECT_EQ(f.ClassifyBox(Box(-1, -1, -11, 1, 1, -9)), kBoxOutside);
         // Between the apex and the near plane: only the near plane rejects it.
         EXPECT_EQ(f.ClassifyBox(Box(-0.1f, -0.1f, 0.2f, 0.1f, 0.1f, 0.5f)), kBoxOutside);
         // Enclosing the whole volume: no face crossing lies on the volume,
         // the edge test finds it.
         EXPECT_EQ(f.ClassifyBox(Box(-1000, -1000, -1000, 1000, 1000, 1000)), kBoxIntersecting);
     }},
    {"narrowing mask drops planes the box is wholly inside",
     [] {
         Frustum f = Camera();
         // Inside far, left, right and top; straddling bottom, the last plane
         // tested (the first straddled face crossing ends the test).
         EXPECT_EQ(f.ClassifyBoxNarrow(Box(-1, -15, 9, 1, -5, 11)), kBoxIntersecting);
         // The low six bits stand for the six planes. The near bit stays set although the box, at
         // z 9 to 11, lies wholly beyond the near plane at 1.
         EXPECT_EQ(f.planeMask & 0x3Fu, (1u << kPlaneNear) | (1u << kPlaneBottom));
         // A box right of the volume is no longer tested against the right plane.
         const BoundingBox right = Box(20, -1, 9, 30, 1, 11);
         // ClassifyBox ignores planeMask and still rejects the box. The narrowed mask holds only
         // for boxes within the one that narrowed it, so elsewhere the dropped right plane lets
         // this one through.
         EXPECT_EQ(f.ClassifyBox(right), kBoxOutside);
         EXPECT_NE(f.ClassifyBoxNarrow(right), kBoxOutside);
         f = Camera();
         EXPECT_EQ(f.planeMask, 0xFFFFFFFFu);
     }},
    {"masked classification skips unmasked planes in the straddle stage only",
     [] {
         Frustum f = Camera();
         const BoundingBox straddleLeft = Box(-12, -1, 9, -8, 1, 11);
         // The box crosses nothing but the left plane, so with that bit cleared it counts as
         // inside.
         f.planeMask = ~(1u << kPlaneLeft);
         EXPECT_EQ(f.ClassifyBoxMasked(straddleLeft), kBoxInside);
         // Even an empty mask leaves the rejection stage at work, so a box wholly outside is still
         // found.
         f.planeMask = 0;
         EXPECT_EQ(f.ClassifyBoxMasked(Box(-30, -1, 9, -20, 1, 11)), kBoxOutside);
     }},
    {"rotated and moved camera",
     [] {
         // At (10, 0, 0) looking along world +X; right is world -Z.
         Matrix44 camera;
         // The rows are the camera's right, up and forward axes in world space.
         camera.SetAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
         camera.SetTranslation({10, 0, 0});
         Frustum f;
         // The matrix argument maps world to camera, hence the inverse. The position is passed
         // separately and must agree with it.
         f.SetPerspective({10, 0, 0}, Matrix44::InvertRigid(camera), kPi / 2, 1.0f, 1.0f, 100.0f);
         // From x = 10, 100 forward gives 110, 100 up gives y = 100, and 100 to the right gives z
         // = -100.
         ExpectVec(f.corners[kFarTopRight], 110, 100, -100, 1e-2f);
         EXPECT_EQ(f.ClassifyBox(Box(29, -1, -1, 31, 1, 1)), kBoxInside);
         EXPECT_EQ(f.ClassifyBox(Box(-31, -1, -1, -29, 1, 1)), kBoxOutside);
         // The box is 20 ahead, where the right side lies near z = -20, inside its range of -21 to
         // -19.
         EXPECT_EQ(f.ClassifyBox(Box(29, -1, -21, 31, 1, -19)), kBoxIntersecting);
     }},
    {"orthographic volume",
     [] {
         Frustum f;
         // Width 20 and height 10 are full sizes, so the sides lie at 10 and 5 from the axis at
         // any depth.
         f.SetOrthographic({0, 0, 0}, Matrix44{}, 20, 10, 1, 100);
         // The apex sits far behind the view instead of at the origin. Floats of this size are 1
         // apart, hence the tolerance.
         ExpectVec(f.apex, 0, 0, -10000000.0f, 1.0f);
         ExpectVec(f.corners[kFarTopLeft], -10, 5, 100);
         EXPECT_EQ(f.ClassifyBox(Box(-5, -2, 10, 5, 2, 20)), kBoxInside);
         EXPECT_EQ(f.ClassifyBox(Box(8, -1, 10, 12, 1, 20)), kBoxIntersecting);
         EXPECT_EQ(f.ClassifyBox(Box(20, -1, 10, 30, 1, 20)), kBoxOutside);
         EXPECT_EQ(f.ClassifyBox(Box(-1, -1, -5, 1, 1, -2)), kBoxOutside);
     }},
    {"portal volume",
     [] {
         // The points are offsets at depth 1: 0.5 becomes 50 at the far distance of 100.
         const Vec2 quad[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
         Frustum f;
         f.SetPortal({0, 0, 0}, Matrix44{}, quad, 1.0f, 100.0f, Plane{{0, 0, 1}, 1});
         // The near plane is the given portal plane turned round, with normal and distance both
         // negated so that it faces outward.
         EXPECT_EQ(f.planes[kPlaneNear].normal, Vec3(0, 0, -1));
         EXPECT_EQ(f.planes[kPlaneNear].distance, -1.0f);
         ExpectVec(f.corners[kFarTopRight], 50, 50, 100);
         ExpectVec(f.corners[kNearTopRight], 0.5f, 0.5f, 1);
         ExpectVec(f.corners[kNearBottomLeft], -0.5f, -0.5f, 1);
         EXPECT_EQ(f.ClassifyBox(Box(-4, -4, 9, 4, 4, 11)), kBoxInside);
         // At z = 11 the side is at 5.5, short of the box's nearest x of 6.
         EXPECT_EQ(f.ClassifyBox(Box(6, -1, 9, 7, 1, 11)), kBoxOutside);
         EXPECT_EQ(f.ClassifyBox(Box(4, -1, 9, 6, 1, 11)), kBoxIntersecting);
         EXPECT_EQ(f.ClassifyBox(Box(-0.1f, -0.1f, 0.2f, 0.1f, 0.1f, 0.5f)), kBoxOutside);
     }},
    {"polygon plane, centroid and radius",
     [] {
         Polygon sq = Poly({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}});
         sq.ComputePlane();
         // Points that run counterclockwise as seen from +Z give a normal along -Z, so the order
         // of the points decides which side is the front.
         ExpectVec(sq.normal, 0, 0, -1, 1e-5f);
         EXPECT_NEAR(sq.distance, -3.0f, 1e-5f);
         // Along -Z the farthest box corner is 3 (x and y max, z min), and the opposite one is 4;
         // together they make 7.
         EXPECT_EQ(sq.positiveBits, 3);
         EXPECT_EQ(sq.negativeBits, 4);
         ExpectVec(sq.GetCentroid(), 0.5f, 0.5f, 3);
         EXPECT_FLOAT_EQ(sq.GetRadius({0, 0, 3}), std::sqrt(2.0f));
         // Two points span no plane. The stale normal and distance are set first to show that
         // ComputePlane clears them.
         Polygon two = Poly({{1, 2, 3}, {4, 5, 6}});
         two.normal = {1, 1, 1};
         two.distance = 7;
         two.ComputePlane();
         EXPECT_EQ(two.normal, Vec3(0, 0, 0));
         EXPECT_EQ(two.distance, 0.0f);
     }},
    {"polygon clipping results",
     [] {
         const Plane x5{{1, 0, 0}, 5};
         Polygon back = Poly({{5, 0, 0}, {0, 0, 0}, {0, 1, 0}});  // touches at one vertex
         // Result 1 means nothing lies in front, 2 that all points are on the plane, 0 that all
         // are in front and kept, and 3 that the plane cuts the polygon.
         EXPECT_EQ(back.ClipByPlane(x5, 0.01f), 1);
         Polygon on = Poly({{5, 0, 0}, {5, 1, 0}, {5, 1, 1}});
         EXPECT_EQ(on.ClipByPlane(x5, 0.01f), 2);
         Polygon front = Poly({{6, 0, 0}, {7, 0, 0}, {7, 1, 0}});
         EXPECT_EQ(front.ClipByPlane(x5, 0.01f), 0);
         EXPECT_EQ(front.count, 3u);

         // Crossing points land exactly on an axis plane.
         Polygon sq = Poly({{0.1f, 0, 0}, {10.3f, 0, 0}, {10.3f, 7, 0}, {0.1f, 7, 0}});
         EXPECT_EQ(sq.ClipByPlane(x5, 0.01f), 3);
         // A failed ASSERT leaves only this lambda, so the remaining cases still run.
         ASSERT_EQ(sq.count, 4u);
         for (uint32_t i = 0; i < sq.count; ++i) EXPECT_GE(sq.points[i].x, 5.0f);
         int onPlane = 0;
         for (uint32_t i = 0; i < sq.count; ++i) onPlane += sq.points[i].x == 5.0f;
         EXPECT_EQ(onPlane, 2);

         // Cutting one corner adds a vertex.
         Polygon corner = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
         // The plane is x + y = 2.83, which removes only the vertex at the origin: 4 - 1 + 2 = 5.
         EXPECT_EQ(corner.ClipByPlane(Plane{Vec3(1, 1, 0).GetNormalized(), 2.0f}, 0.01f), 3);
         EXPECT_EQ(corner.count, 5u);
     }},
    {"a full polygon that would need a 17th vertex is left as it was",
     [] {
         Polygon p;
         for (int i = 0; i < 16; ++i) {
             const float a = 2 * kPi * static_cast<float>(i) / 16;
             p.AddPoint({std::cos(a), std::sin(a), 0});
         }
         EXPECT_FALSE(p.AddPoint({0, 0, 0}));
         // The plane keeps x up to 0.95. Vertex 0 at x = 1 falls outside, while its neighbours at
         // cos 22.5 degrees = 0.924 stay.
         const Polygon before = p;
         // Cuts off one vertex between two others: 16 - 1 + 2 = 17 needed.
         EXPECT_EQ(p.ClipByPlane(Plane{{-1, 0, 0}, -0.95f}, 0.001f), 3);
         // The result is 3 here too, so 3 alone does not tell a caller that the points changed.
         EXPECT_EQ(p.count, 16u);
         for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(p.points[i], before.points[i]);
     }},
};

TEST(Frustum, ViewVolumesAndPortals) {
    for (const Case& c : kCases) {
        // The trace adds the case name to failures raised inside the lambda, whose own lines would
        // not name it.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

}  // namespace
}  // namespace vk2
