// BaseMonster's attack slots and squad queries: slots against the current
// enemy, given up on every state switch, enemy change, removal and death,
// and the answers of a monster without a squad.
#include <gtest/gtest.h>

#include "ai/monster_world_fixture.h"

namespace vk2::ai::test {
namespace {

// Builds a squad named "pack" and one shared enemy for each test, then spawns monsters into that
// squad through Member. Each slot check has two sides: m_squadSlot on the monster, and the bit
// that Mask reads from the squad's entry for the enemy. The two must agree after each claim or
// release.
class MonsterSquadTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        ASSERT_TRUE(MonsterDefs());
        m_squad = static_cast<TestSquad*>(Named("squad", "pack", {0, 0, 0}));
        m_enemy = Named("target", "enemy", {0, 0, -20});
        ASSERT_TRUE(m_squad && m_enemy);
    }
    // The squad name is assigned before PostSpawn, after which GetSquad must already answer the
    // fixture's squad. The enemy is written straight into m_enemy, so members start with the same
    // enemy and compete for one mask. The result can be null, so callers assert it before use.
    TestMonster* Member(const char* name, const Vec3& at) {
        auto* m = static_cast<TestMonster*>(m_container->SpawnEntityByDefName("monster", name));
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        m->SetPosition(at);
        m->m_squadName.Assign("pack");
        m->PostSpawn();
        EXPECT_EQ(m->GetSquad(), static_cast<SquadLink*>(m_squad));
        m->m_enemy = m_enemy->GetHandle();
        return m;
    }
    uint32_t Mask() { return m_squad->GetEnemySlotMask(m_enemy->GetHandle()); }

    TestSquad* m_squad = nullptr;
    BaseEntity* m_enemy = nullptr;
};

TEST_F(MonsterSquadTest, MembersTakeTheLowestFreeSlotOfARangeAndAHeldSlotInRangeIsKept) {
    TestMonster* a = Member("a", {1, 0, 0});
    TestMonster* b = Member("b", {2, 0, 0});
    TestMonster* c = Member("c", {3, 0, 0});
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->OccupySquadSlotRange(0, 1));
    EXPECT_EQ(a->m_squadSlot, 0);
    EXPECT_TRUE(b->OccupySquadSlotRange(0, 1));
    EXPECT_EQ(b->m_squadSlot, 1);
    // Slots 0 and 1 are both held, so the range has nothing left, and the refusal must leave c at
    // -1.
    EXPECT_FALSE(c->OccupySquadSlotRange(0, 1));
    EXPECT_EQ(c->m_squadSlot, -1);
    EXPECT_TRUE(a->IsSquadSlotTaken(1));
    EXPECT_FALSE(a->IsSquadSlotTaken(2));

    // Slot 1 asking for (0, 3) keeps 1; a single slot elsewhere moves it.
    EXPECT_TRUE(b->OccupySquadSlotRange(0, 3));
    EXPECT_EQ(b->m_squadSlot, 1);
    EXPECT_EQ(Mask(), 0x3u);
    // Moving from slot 1 to slot 5 gives back bit 1: the mask goes from 0x3 (bits 0 and 1) to 0x21
    // (bits 0 and 5).
    EXPECT_TRUE(b->OccupySquadSlot(5));
    EXPECT_EQ(b->m_squadSlot, 5);
    EXPECT_EQ(Mask(), 0x21u);
    // The same request failed for c above; it succeeds now because b's move freed slot 1.
    EXPECT_TRUE(c->OccupySquadSlotRange(0, 1));
    EXPECT_EQ(c->m_squadSlot, 1);
}

TEST_F(MonsterSquadTest, StateSwitchesEnemyChangesRemovalAndDeathFreeTheSlot) {
    TestMonster* a = Member("a", {1, 0, 0});
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->OccupySquadSlot(2));
    EXPECT_EQ(Mask(), 0x4u);
    EXPECT_TRUE(a->SetState(MonsterState::kThreat, false));
    EXPECT_EQ(a->m_squadSlot, -1);
    EXPECT_EQ(Mask(), 0u);

    EXPECT_TRUE(a->OccupySquadSlot(2));
    BaseEntity* other = Named("target", "other", {5, 0, -20});
    a->SetCurrentEnemy(other);
    EXPECT_EQ(a->m_enemy, other->GetHandle());
    EXPECT_EQ(a->m_squadSlot, -1);
    EXPECT_EQ(Mask(), 0u);  // the old enemy's bit is free again

    // Mask reads the entry of m_enemy, so the monster has to return to that enemy before the slot
    // freed by Remove can be checked.
    a->SetCurrentEnemy(m_enemy);
    EXPECT_TRUE(a->OccupySquadSlot(3));
    a->Remove();
    EXPECT_EQ(Mask(), 0u);
    ASSERT_EQ(m_squad->removals.size(), 1u);
    EXPECT_FALSE(m_squad->removals[0]);  // left, not as a death
    EXPECT_EQ(a->m_squad, kNoEntity);

    TestMonster* b = Member("b", {2, 0, 0});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->OccupySquadSlot(0));
    b->OnDied(nullptr);
    EXPECT_EQ(Mask(), 0u);
    ASSERT_EQ(m_squad->removals.size(), 2u);
    EXPECT_TRUE(m_squad->removals[1]);
}

TEST_F(MonsterSquadTest, TheNearestMemberAndTheActiveCountComeFromTheSquad) {
    TestMonster* a = Member("a", {1, 0, 0});
    TestMonster* b = Member("b", {8, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsNearestSquadMember({0, 0, 0}, false));
    EXPECT_FALSE(b->IsNearestSquadMember({0, 0, 0}, true));
    EXPECT_TRUE(b->IsNearestSquadMember({9, 0, 0}, false));
    EXPECT_EQ(a->GetActiveSquadMemberCount(), 2);
}

TEST_F(MonsterSquadTest, AMonsterWithoutASquadMayAlwaysAttack) {
    TestMonster* lone = Monster({0, 0, 0}, "lone");
    ASSERT_NE(lone, nullptr);
    lone->m_enemy = m_enemy->GetHandle();
    EXPECT_TRUE(lone->OccupySquadSlot(0));
    EXPECT_TRUE(lone->OccupySquadSlotRange(0, 0));
    EXPECT_EQ(lone->m_squadSlot, -1);
    EXPECT_FALSE(lone->IsSquadSlotTaken(0));
    // The lone monster stands at the origin, yet 50 units away gives true and its own spot gives
    // false: without a squad the answer is the passed flag, not a distance.
    EXPECT_TRUE(lone->IsNearestSquadMember({50, 0, 0}, true));
    EXPECT_FALSE(lone->IsNearestSquadMember({0, 0, 0}, false));
    EXPECT_EQ(lone->GetActiveSquadMemberCount(), 1);
    cvars::npc_think.SetInt(0);
    EXPECT_EQ(lone->GetActiveSquadMemberCount(), 0);
    // Thinking is switched back on first, so that the zero below comes from the inactive state
    // alone.
    cvars::npc_think.SetInt(1);
    lone->SetActiveState(false);
    EXPECT_EQ(lone->GetActiveSquadMemberCount(), 0);
}

TEST_F(MonsterSquadTest, ASquadKeepingSixteenEnemiesGivesNoSlotAgainstAnother) {
    TestMonster* a = Member("a", {1, 0, 0});
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < SquadLink::kMaxEnemies; ++i) {
        // Writing m_enemy directly goes round SetCurrentEnemy, which would free the slot and leave
        // its entry open for reuse.
        a->m_enemy = Named("target", nullptr, {float(i), 0, -30})->GetHandle();
        a->m_squadSlot = -1;  // each slot stays taken against its enemy
        ASSERT_TRUE(a->OccupySquadSlot(0)) << i;
    }
    a->m_enemy = Named("target", "seventeenth", {0, 0, -40})->GetHandle();
    a->m_squadSlot = -1;
    EXPECT_FALSE(a->OccupySquadSlot(0));
    EXPECT_EQ(a->m_squadSlot, -1);
    // Slot 0 was refused although it is not taken, so the refusal comes from the full enemy list
    // and not from a held bit.
    EXPECT_FALSE(a->IsSquadSlotTaken(0));
}

}  // namespace
}  // namespace vk2::ai::test
