// The camera sweeps and the collision pull-in of the game's camera world
// over the bodies of a real physics world.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/cameras/cameras.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "game/game_camera_world.h"
#include "physics/physics_world.h"

namespace vk2 {
namespace {

class CameraPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GetLogger()) CreateLogger();
        PhysicsWorld::Init();
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        // A wall 2 thick across x = 4..6, in the scene geometry's group.
        Matrix44 at;
        at.SetTranslation({5, 0, 0});
        ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 5, 5}, at, 1), nullptr);
        SetCameraWorld(&GetGameCameraWorld());
    }
    void TearDown() override {
        SetCameraWorld(nullptr);
        PhysicsWorld::DestroyWorld();
        PhysicsWorld::Shutdown();
    }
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

TEST_F(CameraPhysicsTest, OnlyTheFullSweepMeetsBodiesOutsideTheSceneGeometry) {
    // A post at x = -5 in group 0: not scene geometry, but a camera sweep
    // over every body meets it.
    Matrix44 at;
    at.SetTranslation({-5, 0, 0});
    ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 5, 5}, at, 0), nullptr);
    Vec3 end{-10, 0, 0};
    EXPECT_FALSE(m_cams.SweepCamera({0, 0, 0}, &end, 0.5f, true, kNoEntityId));
    ASSERT_TRUE(m_cams.SweepCamera({0, 0, 0}, &end, 0.5f, false, kNoEntityId));
    EXPECT_NEAR(end.x, -3.5f, 0.06f);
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
