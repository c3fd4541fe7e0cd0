// The ray test of the pick against drawn triangles: both faces count, the
// distance is along the ray, and rays past an edge, parallel to the face or
// with the face behind them miss.
#include <gtest/gtest.h>

#include "game/render_pick.h"

namespace vk2 {
namespace {

TEST(RenderPickTest, RaysHitTrianglesFromEitherSideAndMissOtherwise)
{
    const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4};
    struct Case {
        Vec3 origin, direction;
        float distance;  // negative: a miss
    } cases[] = {
        {{1, 5, 1}, {0, -1, 0}, 5.0f},    // from above
        {{1, -2, 1}, {0, 1, 0}, 2.0f},    // from below (the back face)
        {{3, 5, 3}, {0, -1, 0}, -1.0f},   // past the long edge
        {{1, 5, 1}, {1, 0, 0}, -1.0f},    // parallel to the face
        {{1, -2, 1}, {0, -1, 0}, -1.0f},  // the face behind the ray
    };
    for (const Case& k : cases) {
        const float d = RayTriangle(k.origin, k.direction, a, b, c);
        if (k.distance < 0)
            EXPECT_LT(d, 0.0f) << k.origin.x << " " << k.origin.y << " " << k.origin.z;
        else
            EXPECT_NEAR(d, k.distance, 1e-5f) << k.origin.x << " " << k.origin.y << " " << k.origin.z;
    }
}

TEST(RenderPickTest, NothingIsPickedWithoutAScene)
{
    RenderPickHit hit;
    EXPECT_FALSE(PickRenderGeometry({0, 10, 0}, {0, -1, 0}, 100.0f, true, &hit));
}

}  // namespace
}  // namespace vk2
