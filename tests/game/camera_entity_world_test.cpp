// The game's camera world tells level camera entities apart and gives their
// field of view in radians.
#include <gtest/gtest.h>

#include "game/game_camera_world.h"
#include "level/camera_entity.h"
#include "level/logic_fixture.h"

namespace vk2::ai::test {
namespace {

using CameraEntityWorldTest = LogicPathsFixture;

TEST_F(CameraEntityWorldTest, OnlyCameraEntitiesAnswerWithTheirFov) {
    auto* cam = SpawnAs<CameraEntity>("CameraEntity", "levelCam");
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->SetProperty("fov", "90"));
    const GameCameraWorld& world = GetGameCameraWorld();
    float fov = 0.0f;
    EXPECT_TRUE(world.IsCameraEntity(cam->GetHandle()));
    ASSERT_TRUE(world.GetCameraEntityFov(cam->GetHandle(), &fov));
    EXPECT_NEAR(fov, 1.5707964f, 1e-6f);
    EXPECT_FALSE(world.IsCameraEntity(m_recorder->GetHandle()));
    EXPECT_FALSE(world.GetCameraEntityFov(m_recorder->GetHandle(), &fov));
    EXPECT_FALSE(world.IsCameraEntity(kNoEntityId));
}

}  // namespace
}  // namespace vk2::ai::test
