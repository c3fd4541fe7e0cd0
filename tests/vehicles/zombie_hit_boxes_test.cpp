// A zombie's hit boxes: built by its physics creation, followed after its
// think, switched with SetActive, gone at its death and back at its respawn.
#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "vehicle_fixture.h"
#include "vehicles/zombie.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

// Follows one zombie's hit box through its life by sending a ray across the place where it stands.
// Walker spawns the zombie and creates its physics, Run lets it think and then steps the physics,
// and Across reports which entity the ray meets. A trace says something about the latest state
// only after a Run.
class ZombieHitBoxTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        auto model = std::make_unique<AnimModel>("walker", std::vector<BoneShape>{BoneShape{}}, 0);
        // Lower corner, then upper corner: the box is 0.6 wide and 1.7 tall, so a ray at height 1
        // passes through it.
        const float box[6] = {-0.3f, 0.0f, -0.3f, 0.3f, 1.7f, 0.3f};
        std::memcpy(model->model.bounds, box, sizeof box);
        model->Add({"idle", kActivityIdle, 2.0f});
        Models()["walker"] = std::move(model);
        AddDefs("Def = Def or {}\nDef.walker = { class = 'BaseZombie', model = 'walker', health = 10, "
                "damageable = true }\n");
        // The console variable is shared by the whole process, so its value is kept here and put
        // back in TearDown.
        m_respawn = cvars::game_zombieRespawnTimer.GetFloat();
        // A timer of 1 second lets the 3 second run at the end of the test reach the respawn.
        cvars::game_zombieRespawnTimer.SetFloat(1.0f);
        // A zombie comes back only while nobody is near enough to see it, hence the distant
        // camera.
        rend::GetSceneState().ownCamera.position = Vec3(1000, 0, 1000);
    }
    void TearDown() override {
        cvars::game_zombieRespawnTimer.SetFloat(m_respawn);
        rend::GetSceneState().ownCamera.position = Vec3();
        VehicleWorldTest::TearDown();
    }
    BaseZombie* Walker(const Vec3& at) {
        BaseZombie* z = BaseZombie::Cast(m_container->SpawnEntityByDefName("walker", nullptr));
        if (!z) return nullptr;
        z->SetPosition(at);
        EXPECT_TRUE(z->PostSpawn());
        EXPECT_TRUE(z->CreatePhysics());
        return z;
    }
    void Run(float seconds, float dt = 0.05f) {
        for (float t = 0; t < seconds; t += dt) {
            GameClock::delta = dt;
            GameClock::gameTime += dt;
            ++GameClock::frameCount;
            m_container->Think(dt);
            m_container->DeleteRemovedEntities();
        }
        // The boxes are moved after the think, so the physics is stepped and its result fetched
        // last. Otherwise a trace could still meet the earlier state.
        PhysicsWorld::Step(PhysicsWorld::kSubStep);
        PhysicsWorld::FetchResult();
    }
    static BaseEntity* Across(const Vec3& at) {
        TraceResult hit;
        // The ray runs 10 units along z, centred on the given point and 1 unit above it.
        TraceLine(nullptr, at + Vec3{0, 1.0f, -5}, at + Vec3{0, 1.0f, 5}, hit, 3, 0x10B3);
        return hit.entity;
    }
    float m_respawn = 30.0f;
};

TEST_F(ZombieHitBoxTest, ItsBoxIsStruckSwitchedWithSetActiveGoneAtDeathAndBackAtTheRespawn) {
    const Vec3 spawn{4, 0, 2};
    BaseZombie* z = Walker(spawn);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->GetHitBoxCount(), 1u);
    Run(0.1f);
    EXPECT_EQ(Across(spawn), z);
    z->SetActive(false);
    Run(0.1f);
    EXPECT_EQ(Across(spawn), nullptr);
    z->SetActive(true);
    Run(0.1f);
    EXPECT_EQ(Across(spawn), z);

    DamageInfo info;
    info.InitWithDirection(Vec3(0, 0, -1), spawn + Vec3(0, 1, 0), 100.0f, nullptr, nullptr, DamageType::kBullet);
    // 100 damage against a health of 10 kills in one hit, and the boxes are gone at once, before
    // any further think.
    z->TakeDamage(info);
    ASSERT_TRUE(z->HasFlag(EntityFlags::kDead));
    EXPECT_EQ(z->GetHitBoxCount(), 0u);
    Run(0.1f);
    EXPECT_EQ(Across(spawn), nullptr);
    // Far from the camera it respawns after the timer, its box with it.
    Run(3.0f);
    ASSERT_FALSE(z->HasFlag(EntityFlags::kDead));
    EXPECT_EQ(z->GetHitBoxCount(), 1u);
    EXPECT_EQ(Across(spawn), z);
}

}  // namespace
}  // namespace vk2::ai::test
