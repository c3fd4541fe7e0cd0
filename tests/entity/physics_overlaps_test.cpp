// Game overlap queries: the 128-slot collector, the copies of a query across
// the looping world's borders, their debug drawing, and the vehicle box.
#include <vector>

#include <gtest/gtest.h>

#include "../physics/physics_test_support.h"
#include "core/console/cvar_table.h"
#include "entity/physics_overlaps.h"
#include "render/commands/render_commands.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

using vk2::test::PhysicsTest;

// The tests place small static and moving bodies in a physics world and run overlap queries on
// them, then check both the collected objects and the debug shapes the queries recorded. The
// fixture shrinks the looping world to 100 by 100 units, so a query near one border has to be
// repeated at the opposite one. Tests first set ai_visualizeOverlaps, then query, then call
// TakeDrawn, which hands out only the commands recorded since its previous call. A shape's place
// in that list matters: the queried volume comes first and its copies follow.
struct Drawn {
    uint32_t opcode;
    uint32_t colour;
    Vec3 at;
};

class OverlapTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        rend::InitRenderCommandLists();
        rend::SwapRenderCommandLists();
        rend::SwapRenderCommandLists();
        rend::SceneState& s = rend::GetSceneState();
        // Copied before the borders change, because the scene state is shared and TearDown has to
        // put these fields back for later tests.
        m_saved = s;
        s.wrapMinX = -50.0f;
        s.wrapMaxX = 50.0f;
        s.wrapMinZ = -50.0f;
        s.wrapMaxZ = 50.0f;
        s.worldSize = {100.0f, 60.0f, 100.0f};
        // Crossing an x border also changes the height: a copy from min x to max x moves by +100
        // in x and +2 in y, the reverse by -100 and -2. Crossing a z border leaves y alone.
        s.wrapHeightStep = 2.0f;
    }
    void TearDown() override {
        // The switch is global, so leaving it on would make later tests record shapes too.
        cvars::ai_visualizeOverlaps.SetInt(0);
        rend::SceneState& s = rend::GetSceneState();
        s.wrapMinX = m_saved.wrapMinX;
        s.wrapMaxX = m_saved.wrapMaxX;
        s.wrapMinZ = m_saved.wrapMinZ;
        s.wrapMaxZ = m_saved.wrapMaxZ;
        s.worldSize = m_saved.worldSize;
        s.wrapHeightStep = m_saved.wrapHeightStep;
        rend::ShutdownRenderCommandLists();
        PhysicsTest::TearDown();
    }
    // Spheres and boxes recorded since the last call.
    std::vector<Drawn> TakeDrawn() {
        std::vector<Drawn> out;
        const rend::RenderCommand* c = rend::RecordingCommands();
        for (uint32_t i = m_seen; i < rend::RecordingCommandCount(); ++i) {
            if (c[i].opcode != rend::kOpDebugSphere && c[i].opcode != rend::kOpDebugBox) continue;
            // The command's c is an index into the recorded float4 values. For a sphere, that
            // entry's first three numbers are the centre.
            const float* v = rend::RecordingFloat4(uint32_t(c[i].c))->v;
            Vec3 at = c[i].opcode == rend::kOpDebugSphere ? Vec3{v[0], v[1], v[2]} : Vec3{};
            if (c[i].opcode == rend::kOpDebugBox) {
                // A box stores its matrix as consecutive rows starting at c, and the fourth row
                // holds the position.
                const float* row3 = rend::RecordingFloat4(uint32_t(c[i].c) + 3)->v;
                at = {row3[0], row3[1], row3[2]};
            }
            out.push_back({c[i].opcode, uint32_t(c[i].b), at});
        }
        // Moves the cursor past everything read, including skipped opcodes, so the next call
        // starts with newer commands.
        m_seen = rend::RecordingCommandCount();
        return out;
    }
    static PhysicsObject* Marker(const Vec3& at, int group = 0) {
        return PhysicsWorld::CreateStaticSphere(nullptr, 0.2f, at, group);
    }
    // Compares pointers and reads only the first count entries, as the tests reuse one collector
    // and later slots may hold older hits.
    static bool Holds(const OverlapResults& r, const PhysicsObject* o) {
        for (int i = 0; i < r.count; ++i)
            if (r.objects[i] == o) return true;
        return false;
    }

    rend::SceneState m_saved;
    uint32_t m_seen = 0;
};

TEST_F(OverlapTest, CollectorKeepsTheFirst128) {
    // The markers run from x = 0 to 1.99, all within 3 of the query centre, so 200 candidates
    // compete for 128 slots.
    for (int i = 0; i < 200; ++i) ASSERT_NE(Marker({0.01f * float(i), 0.0f, 0.0f}), nullptr);
    OverlapResults r;
    PhysicsQuerySphere({1.0f, 0.0f, 0.0f}, r, 3.0f, QueryKinds::kAll, ~0u);
    EXPECT_EQ(r.count, 128);
    // A second query starts from an empty collector.
    PhysicsQuerySphere({1.0f, 0.0f, 0.0f}, r, 3.0f, QueryKinds::kAll, ~0u);
    EXPECT_EQ(r.count, 128);
}

TEST_F(OverlapTest, SphereCopiesAcrossTheBorders) {
    // Beyond the max-x border, where the copy of a sphere near min x lands.
    PhysicsObject* farSide = Marker({50.5f, 2.0f, 0.0f});
    // Lies across both borders, so only the diagonal copy of a query near min x and max z can
    // reach it.
    PhysicsObject* corner = Marker({50.5f, 2.0f, -50.5f});
    cvars::ai_visualizeOverlaps.SetInt(2);
    struct Case {
        Vec3 centre;
        // The centre itself comes first, then the copies in drawing order: across x, across z,
        // across both. With radius 1, a centre at -49.5 reaches -50.5 and is copied, while one at
        // -49 only reaches -50 and is not.
        std::vector<Vec3> queried;
    } cases[] = {
        {{-49.5f, 0, 0}, {{-49.5f, 0, 0}, {50.5f, 2, 0}}},
        {{-49.0f, 0, 0}, {{-49.0f, 0, 0}}},  // touching the border exactly
        {{49.5f, 0, 10}, {{49.5f, 0, 10}, {-50.5f, -2, 10}}},
        {{-49.5f, 0, 49.5f}, {{-49.5f, 0, 49.5f}, {50.5f, 2, 49.5f}, {-49.5f, 0, -50.5f}, {50.5f, 2, -50.5f}}},
    };
    for (const Case& c : cases) {
        OverlapResults r;
        PhysicsQuerySphere(c.centre, r, 1.0f, QueryKinds::kAll, ~0u);
        const std::vector<Drawn> drawn = TakeDrawn();
        // Has to stop the test on a mismatch, since the loop below uses the drawn index to read
        // the expected list.
        ASSERT_EQ(drawn.size(), c.queried.size()) << c.centre.x;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].opcode, uint32_t(rend::kOpDebugSphere));
            EXPECT_TRUE(Vec3::IsNear(drawn[i].at, c.queried[i], 1e-4f)) << c.centre.x << " " << i;
            EXPECT_EQ(drawn[i].colour, i == 0 ? kOverlapVolumeColour : kOverlapCopyColour);
        }
    }
    OverlapResults r;
    PhysicsQuerySphere({-49.5f, 0, 0}, r, 1.0f, QueryKinds::kAll, ~0u);
    EXPECT_TRUE(Holds(r, farSide));
    PhysicsQuerySphere({-49.5f, 0, 49.5f}, r, 1.0f, QueryKinds::kAll, ~0u);
    EXPECT_TRUE(Holds(r, corner));
    // The same sphere without copies finds nothing, which shows that farSide was reached only
    // through the copy at x = 50.5.
    PhysicsQuerySphereNoWrap({-49.5f, 0, 0}, r, 1.0f, QueryKinds::kAll, ~0u);
    EXPECT_EQ(r.count, 0);

    // Switch 1: the copies are still queried but only the volume is drawn.
    TakeDrawn();
    cvars::ai_visualizeOverlaps.SetInt(1);
    PhysicsQuerySphere({-49.5f, 0, 0}, r, 1.0f, QueryKinds::kAll, ~0u);
    EXPECT_TRUE(Holds(r, farSide));
    EXPECT_EQ(TakeDrawn().size(), 1u);
    cvars::ai_visualizeOverlaps.SetInt(0);
    PhysicsQuerySphere({-49.5f, 0, 0}, r, 1.0f, QueryKinds::kAll, ~0u);
    EXPECT_TRUE(TakeDrawn().empty());
}

TEST_F(OverlapTest, VehiclesInABoxAreMovingBodiesOfGroup13) {
    // The car, crate and wall all overlap the first box. The crate drops out for its group and the
    // wall for being static, which leaves the car.
    PhysicsObject* car = DynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 13);
    PhysicsObject* crate = DynamicBox({0, 0, 1}, {0.5f, 0.5f, 0.5f}, 0);
    PhysicsObject* wall = StaticBox({1, 0, 0}, {0.5f, 0.5f, 0.5f}, 13);
    PhysicsObject* wrappedCar = DynamicBox({49.0f, 0.0f, 0}, {0.5f, 0.5f, 0.5f}, 13);
    PhysicsObject* farCar = DynamicBox({-50.8f, -2.0f, 0}, {0.2f, 0.2f, 0.2f}, 13);
    for (PhysicsObject* o : {car, crate, wall, wrappedCar, farCar}) ASSERT_NE(o, nullptr);
    OverlapResults r;
    PhysicsQueryVehiclesInBox(r, {{0, 0, 0}, {2, 2, 2}, Quat{}});
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.objects[0], car);
    // A box centred beyond min x is wrapped in first; its copy reaches back.
    // Boxes are drawn as the unit cube moved to their lowest corner.
    cvars::ai_visualizeOverlaps.SetInt(2);
    // The centre (-50.5, -2, 0) becomes (49.5, 0, 0). That box spans x 48.5 to 50.5 and meets
    // wrappedCar; it crosses max x, so its copy at -50.5 meets farCar.
    PhysicsQueryVehiclesInBox(r, {{-50.5f, -2.0f, 0}, {1, 1, 1}, Quat{}});
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(Holds(r, wrappedCar));
    EXPECT_TRUE(Holds(r, farCar));
    const std::vector<Drawn> drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].colour, kOverlapVolumeColour);
    // The lowest corner is the wrapped centre minus the half extents: 49.5 - 1 = 48.5, and 0 - 1 =
    // -1 in y and z.
    EXPECT_TRUE(Vec3::IsNear(drawn[0].at, {48.5f, -1.0f, -1.0f}, 1e-4f));
    EXPECT_EQ(drawn[1].colour, kOverlapBoundsColour);
    EXPECT_EQ(drawn[2].colour, kOverlapCopyColour);
    EXPECT_TRUE(Vec3::IsNear(drawn[2].at, {-51.5f, -3.0f, -1.0f}, 1e-4f));
}

TEST_F(OverlapTest, TestSphereAndBoxBounds) {
    ASSERT_NE(Marker({0, 0, 0}), nullptr);
    cvars::ai_visualizeOverlaps.SetInt(1);
    EXPECT_TRUE(PhysicsTestSphere(true, QueryKinds::kAll, ~0u, {0.5f, 0, 0}, 0.5f));
    EXPECT_FALSE(PhysicsTestSphere(true, QueryKinds::kAll, ~0u, {5, 0, 0}, 0.5f));
    // The bounds test finds the marker's box corner the exact test misses.
    EXPECT_FALSE(PhysicsTestSphere(true, QueryKinds::kAll, ~0u, {0.25f, 0.25f, 0.25f}, 0.1f));
    // The centres are about 0.43 apart, more than the radii's sum of 0.3, so the exact test fails.
    // The boxes still meet, as the query's starts at 0.15 and the marker's ends at 0.2 on each
    // axis.
    EXPECT_TRUE(PhysicsTestSphere(false, QueryKinds::kAll, ~0u, {0.25f, 0.25f, 0.25f}, 0.1f));
    const std::vector<Drawn> drawn = TakeDrawn();
    // Each of the four tests drew one shape, coloured by its result: the first was a hit, the
    // second a miss.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].colour, kOverlapHitColour);
    EXPECT_EQ(drawn[1].colour, kOverlapVolumeColour);

    const float s = std::sqrt(0.5f);
    const PhysicsAabb b = OrientedBoxBounds({{1, 2, 3}, {1, 2, 3}, Quat{0, s, 0, s}});  // 90 degrees about y
    // The quarter turn swaps the x and z half extents, so (1, 2, 3) becomes (3, 2, 1) around the
    // centre (1, 2, 3): min x is 1 - 3 = -2 and max x is 1 + 3 = 4.
    EXPECT_TRUE(Vec3::IsNear(b.min, {-2, 0, 2}, 1e-5f));
    EXPECT_TRUE(Vec3::IsNear(b.max, {4, 4, 4}, 1e-5f));
}

}  // namespace
}  // namespace vk2::ai::test
