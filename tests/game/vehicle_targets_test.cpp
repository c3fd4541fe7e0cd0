// The actor tools' vehicle half: the AI manager's listed vehicles, found by
// handle or name, and veh_drive's goal given to the vehicle's AI.
#include <gtest/gtest.h>

#include "ai/ai_manager.h"
#include "app/clock/game_clock.h"
#include "entity/entity_fixture.h"
#include "game/monster_targets.h"
#include "vehicles/vehicle.h"

namespace vk2::ai::test {
namespace {

// Spawns two vehicles from a one-entry def table and checks how the actor tools look them up and
// send one to a goal. Lookups by name or handle give an index in spawn order, or -1, and that
// index is what VehicleName and DriveTo take.
class VehicleTargetsTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        RegisterVehicleClasses();
        AIManager::Create();
        // A fatal failure here makes gtest skip the test body, so no spawn runs without the def.
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'Vehicle' } }"));
    }
    void TearDown() override {
        // Empties the container while the AI manager still exists, so no vehicle outlives it.
        m_container->Clear();
        AIManager::Destroy();
        EntityTest::TearDown();
    }
};

TEST_F(VehicleTargetsTest, VehiclesByHandleAndNameAndTheirGoal) {
    Vehicle* first = Vehicle::Cast(m_container->SpawnEntityByDefName("car", "bot1"));
    Vehicle* second = Vehicle::Cast(m_container->SpawnEntityByDefName("car", "bot2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    MonsterActorTargets& targets = GetMonsterActorTargets();
    ASSERT_EQ(targets.VehicleCount(), 2);
    EXPECT_EQ(targets.FindVehicleByName("bot2"), 1);
    EXPECT_EQ(targets.FindVehicleByName("nobody"), -1);
    EXPECT_EQ(targets.FindVehicleByName(nullptr), -1);
    EXPECT_EQ(targets.FindVehicleById(first->GetHandle()), 0);
    EXPECT_EQ(targets.FindVehicleById(12345), -1);
    EXPECT_STREQ(targets.VehicleName(1), "bot2");
    EXPECT_EQ(targets.VehicleName(2), nullptr);
    // Fixes the clock, so the repathTime expected below is 7 + 1 = 8.
    GameClock::gameTime = 7.0f;
    // Set beforehand so that the later check proves DriveTo releases it.
    second->brake = true;
    targets.DriveTo(1, Vec3(4.0f, 2.0f, -3.0f), 1);
    EXPECT_EQ(second->goalPoint.x, 4.0f);
    EXPECT_EQ(second->goalPoint.y, 2.0f);
    EXPECT_TRUE(second->goalFlag);
    EXPECT_TRUE(second->IsAiEnabled());
    EXPECT_FALSE(second->brake);
    EXPECT_FLOAT_EQ(second->repathTime, 8.0f);
    // Only indexes 0 and 1 exist; the call just has to return.
    targets.DriveTo(5, Vec3(), 1);  // no such vehicle: nothing
}

}  // namespace
}  // namespace vk2::ai::test
