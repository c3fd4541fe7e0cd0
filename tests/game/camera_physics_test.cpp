// The camera sweeps and the collision pull-in over static bodies of a real
// physics world.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/cameras/cameras.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "physics/physics_world.h"

namespace vk2 {
namespace {

uint32_t Kinds(int group) { return group == 2 ? QueryKinds::kStatic : QueryKinds::kAll; }

// The cameras' traces answered by the physics world.
class PhysicsCameraWorld : public CameraWorld {
public:
    bool SweepSphere(const Vec3& start, const Vec3& d, float r, int group, uint32_t, EntityId,
                     float* fraction) const override {
        struct Closest : RayHitCallback {
            float best = 2.0f;
            void Report(const RayHit* hit) override { best = std::min(best, hit->distance); }
        } closest;
        PhysicsWorld::SweepSphereTest(start, d, r, closest, Kinds(group), ~0u);
        if (closest.best > 1.0f) return false;
        *fraction = closest.best;
        return true;
    }
    bool TraceLine(const Vec3& a, const Vec3& b, int group, uint32_t, EntityId, Vec3* point,
                   float* distance) const override {
        RayHit hit;
        if (!PhysicsWorld::RayTest(a, b, hit, Kinds(group), ~0u)) return false;
        *point = hit.point;
        *distance = hit.distance;
        return true;
    }
    bool TestSphere(const Vec3& c, float r, int group, uint32_t) const override {
        struct Any : OverlapCallback {
            bool found = false;
            void Report(PhysicsObject*) override { found = true; }
        } any;
        PhysicsWorld::QuerySphere(c, any, r, Kinds(group), ~0u, true);
        return any.found;
    }
};

class CameraPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GetLogger()) CreateLogger();
        PhysicsWorld::Init();
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        // A wall 2 thick across x = 4..6.
        Matrix44 at;
        at.SetTranslation({5, 0, 0});
        ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 5, 5}, at, 0), nullptr);
        SetCameraWorld(&m_world);
    }
    void TearDown() override {
        SetCameraWorld(nullptr);
        PhysicsWorld::DestroyWorld();
        PhysicsWorld::Shutdown();
    }
    PhysicsCameraWorld m_world;
    Cameras m_cams;
};

TEST_F(CameraPhysicsTest, SweepStopsAtTheWall) {
    Vec3 end{0.005f, 0, 0};
    EXPECT_FALSE(m_cams.SweepCamera({0, 0, 0}, &end, 0.5f, true, kNoEntityId));
    end = {2, 0, 0};
    EXPECT_FALSE(m_cams.SweepCamera({0, 0, 0}, &end, 0.5f, true, kNoEntityId));
    EXPECT_EQ(end.x, 2.0f);
    end = {10, 0, 0};
    ASSERT_TRUE(m_cams.SweepCamera({0, 0, 0}, &end, 0.5f, true, kNoEntityId));
    EXPECT_NEAR(end.x, 3.5f, 0.06f);
    EXPECT_NEAR(end.y, 0.0f, 1e-4f);
}

TEST_F(CameraPhysicsTest, CollisionPullsTheCameraIn) {
    struct {
        Vec3 position;
        float radius;
        Vec3 expected;
    } cases[] = {
        {{10, 0, 0}, 0.5f, {3.5f, 0, 0}},  // radius short of the hit
        {{3, 0, 0}, 0.5f, {3, 0, 0}},      // free already
        {{10, 0, 0}, 5.0f, {0, 0, 0}},     // the radius reaches the hit: at the target
    };
    for (auto& c : cases) {
        Vec3 p = c.position;
        m_cams.CollideCamera({0, 0, 0}, &p, c.radius, true, kNoEntityId);
        EXPECT_NEAR(p.x, c.expected.x, 0.06f) << c.position.x << " r " << c.radius;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    }
}

}  // namespace
}  // namespace vk2
