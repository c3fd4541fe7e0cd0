// The actor tools on the AI manager's monsters: npc_go, npc_teleport,
// npc_deactivateAll and npc_activateAll through the targets the game
// installs.
#include <gtest/gtest.h>

#include "ai/monster_world_fixture.h"
#include "core/console/console_commands.h"
#include "entity/navigation_hulls.h"
#include "game/game_commands.h"
#include "game/monster_targets.h"

namespace vk2::ai::test {
namespace {

// Ignores the ray arguments and reports a hit at one fixed point, so the expected positions below
// can be exact. The entity output is left unwritten.
bool PickAhead(uint32_t, float, Vec3* hit, BaseEntity**) {
    *hit = Vec3{4, 0, -6};
    return true;
}

class MonsterTargetsTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        ClearCommands();
        ASSERT_TRUE(RegisterGameCommands());
        // The actor targets and the cursor pick are set globally, outside the fixture, so TearDown
        // puts both back to null before the base class takes the monster world down.
        SetActorTargets(&GetMonsterActorTargets());
        SetCursorPick(PickAhead);
    }
    void TearDown() override {
        SetActorTargets(nullptr);
        SetCursorPick(nullptr);
        ClearCommands();
        MonsterWorldTest::TearDown();
    }
};

TEST_F(MonsterTargetsTest, TheToolsSendMovePutAndSwitchTheManagersMonsters) {
    ASSERT_TRUE(MonsterDefs());
    // The order of creation matters: grunt takes index 0 and scout index 1, which the lookups by
    // name, handle and index below rely on.
    TestMonster* grunt = Monster({0, 0, 0}, "grunt");
    TestMonster* scout = Monster({5, 0, 0}, "scout");
    ASSERT_TRUE(grunt && scout);
    MonsterActorTargets& targets = GetMonsterActorTargets();
    EXPECT_EQ(targets.MonsterCount(), 2);
    EXPECT_EQ(targets.FindMonsterByName("scout"), 1);
    EXPECT_EQ(targets.FindMonsterById(grunt->GetHandle()), 0);
    EXPECT_EQ(targets.FindMonsterByName("nobody"), -1);
    EXPECT_STREQ(targets.MonsterName(1), "scout");
    // With two monsters, index 2 is the first one out of range and gives null, not an empty name.
    EXPECT_EQ(targets.MonsterName(2), nullptr);
    // The hull's own offset is negative; negated, it is the height added to a picked point. The
    // pick's y is 0, so the expected y is 0 + offset.
    const float offset = -GetNavigationHull(0).offset;
    EXPECT_GT(offset, 0.0f);
    EXPECT_FLOAT_EQ(targets.HullHeightOffset(0), offset);

    ExecuteCommandLine("npc_go scout");
    EXPECT_TRUE(scout->IsScripted());
    EXPECT_EQ(scout->GetCurrentStateId(), MonsterState::kScriptRunTo);
    EXPECT_EQ(scout->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_EQ(scout->m_goal.point, (Vec3{4, offset, -6}));
    ExecuteCommandLine("npc_teleport grunt");
    EXPECT_EQ(grunt->GetPos(), (Vec3{4, offset, -6}));

    ExecuteCommandLine("npc_deactivateAll");
    EXPECT_TRUE(grunt->IsDeactivated());
    EXPECT_TRUE(scout->IsDeactivated());
    EXPECT_FALSE(targets.IsActive(0));
    // Switching a monster off also raises its no-target flag, and switching it on must lower it
    // again.
    EXPECT_TRUE(targets.StateFlags(0) & EntityFlags::kNoTarget);
    ExecuteCommandLine("npc_activateAll");
    EXPECT_FALSE(grunt->IsDeactivated());
    EXPECT_FALSE(targets.StateFlags(0) & EntityFlags::kNoTarget);
    EXPECT_EQ(grunt->m_perceptionTimer, 0.0f);
}

}  // namespace
}  // namespace vk2::ai::test
