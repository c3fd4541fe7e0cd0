// The player's per-frame update: the skipped frame, its own time under slow
// motion, the one-frame jump request, the relax count and the head look.
#include "player_fixture.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai::test {
namespace {

class PlayerThinkTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(PlayerDefs());
        Floor(0.0f);
        m_player = SpawnPlayer();
        ASSERT_NE(m_player, nullptr);
        m_player->SetPosition({0, 0.05f, 0});
        ASSERT_TRUE(m_player->CreatePhysics());
        GameClock::timeFactor = 1.0f;
    }
    void TearDown() override {
        rend::PublishActiveCamera(nullptr);
        GameClock::timeFactor = 1.0f;
        PlayerTest::TearDown();
    }
    PlayerCharacter* m_player = nullptr;
};

TEST_F(PlayerThinkTest, ATinyFrameIsSkipped) {
    m_player->m_stateTimer = 1.0f;
    m_player->m_wantJump = true;
    GameClock::delta = 0.0000005f;
    m_player->Think();
    EXPECT_EQ(m_player->m_stateTimer, 1.0f);
    EXPECT_TRUE(m_player->m_wantJump);
}

TEST_F(PlayerThinkTest, SlowMotionInRageRunsThePlayerFasterAndRestoresTheWorldsTime) {
    struct Case {
        bool rage, swarm, dead;
        float expected;  // the player's step of a 0.05 s world step (0.1 s real at 0.5)
    };
    for (const Case& c : {Case{true, false, false, 0.075f}, Case{false, true, false, 0.075f},
                          Case{false, false, false, 0.05f}, Case{true, false, true, 0.075f}}) {
        GameClock::timeFactor = 0.5f;
        GameClock::delta = 0.05f;
        m_player->rageMode = c.rage;
        m_player->m_doSwarmIsolate = c.swarm;
        m_player->SetFlag(EntityFlags::kDead, c.dead);
        m_player->m_stateTimer = 1.0f;
        m_player->Think();
        EXPECT_NEAR(m_player->m_stateTimer, 1.0f - c.expected, 1e-6f) << c.rage << c.swarm << c.dead;
        EXPECT_EQ(GameClock::delta, 0.05f);
    }
    // Without slow motion the factor does not apply.
    GameClock::timeFactor = 1.0f;
    m_player->SetFlag(EntityFlags::kDead, false);
    m_player->rageMode = true;
    m_player->m_stateTimer = 1.0f;
    m_player->Think();
    EXPECT_NEAR(m_player->m_stateTimer, 0.95f, 1e-6f);
}

TEST_F(PlayerThinkTest, AJumpRequestLastsItsFrameAndTheGroundKeepsTheFallTimer) {
    GameClock::delta = 0.05f;
    m_player->RequestJump();
    m_player->Think();
    EXPECT_FALSE(m_player->m_wantJump);
    // On the floor the fall timer stays at 0.3; off it, it runs down.
    for (int i = 0; i < 3; ++i) m_player->Think();
    EXPECT_TRUE(m_player->m_standingOnCollision);
    EXPECT_FLOAT_EQ(m_player->m_fallTime, 0.3f);
    m_player->SetPosition({0, 30, 0});
    m_player->TeleportPhysics();
    m_player->Think();
    EXPECT_FALSE(m_player->m_standingOnCollision);
    EXPECT_NEAR(m_player->m_fallTime, 0.25f, 1e-5f);
}

TEST_F(PlayerThinkTest, TheRelaxCountRunsInIdleAndATurnRestartsIt) {
    GameClock::delta = 0.5f;
    m_player->ResetRelaxTimer();
    EXPECT_FLOAT_EQ(m_player->m_relaxTimer, 10.0f);
    for (int i = 0; i < 4; ++i) m_player->Think();
    EXPECT_NEAR(m_player->m_relaxTimer, 8.0f, 1e-5f);
    m_player->m_rotDir = 1;
    rend::PublishActiveCamera(nullptr);
    m_player->Think();
    EXPECT_FLOAT_EQ(m_player->m_relaxTimer, 10.0f);
}

TEST_F(PlayerThinkTest, TheCameraSteersAndBehindItTheHeadTurnsAtHalfSpeed) {
    rend::Camera camera;
    GameClock::delta = 0.05f;
    // A camera behind the player (which faces -z), looking the same way.
    camera.position = {0, 1.5f, 4};
    camera.target = {0, 1.5f, -4};
    rend::PublishActiveCamera(&camera);
    m_player->UpdateCameraInput(camera.position, camera.GetViewDirection());
    EXPECT_TRUE(NearVec(m_player->m_cameraDir, {0, 0, -1}, 1e-4f));
    EXPECT_NEAR(m_player->m_desiredAimYaw, 0.0f, 1e-4f);
    EXPECT_EQ(m_player->m_rotDir, 0);
    // Turned 90 degrees to the right: past the start angle, a turn to the right.
    camera.target = {8, 1.5f, 4};
    m_player->UpdateCameraInput(camera.position, camera.GetViewDirection());
    EXPECT_NEAR(m_player->m_desiredAimYaw, 90.0f, 1e-3f);
    EXPECT_NEAR(m_player->m_cameraDeltaYaw, 90.0f, 1e-3f);
    EXPECT_EQ(m_player->m_rotDir, 2);
    // Straight down: the last horizontal direction stays.
    camera.target = {0, -10, 4};
    m_player->UpdateCameraInput(camera.position, camera.GetViewDirection());
    EXPECT_TRUE(NearVec(m_player->m_cameraDir, {1, 0, 0}, 1e-3f));

    // The head looks at 90 degrees right: speed 8 x 0.05 = 0.4 of the way.
    camera.target = {8, 1.5f, 4};
    m_player->m_poseParameters[6] = 0.0f;
    m_player->UpdateHeadLook();
    const float front = m_player->m_poseParameters[6];
    EXPECT_NEAR(std::fabs(front), 0.4f * 90.0f, 1e-2f);
    // The camera behind, looking along the facing: the head turns toward
    // the facing at half speed.
    camera.position = {0, 1.5f, 4};
    camera.target = {0, 1.5f, -4};
    m_player->m_poseParameters[6] = 20.0f;
    m_player->UpdateHeadLook();
    EXPECT_NEAR(m_player->m_poseParameters[6], 20.0f - 0.2f * 20.0f, 1e-3f);
    // Eye on the target: nothing changes, no NaN.
    camera.target = camera.position;
    m_player->UpdateHeadLook();
    EXPECT_NEAR(m_player->m_poseParameters[6], 16.0f, 1e-3f);
}

}  // namespace
}  // namespace vk2::ai::test
