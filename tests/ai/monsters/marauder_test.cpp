// The marauder: its swing opened and closed by the attack animation's
// events, the pause between attacks, the hidden weapon, and a marauder
// without a weapon.
#include <gtest/gtest.h>

#include "../monster_fixture.h"
#include "actors/weapons/melee_weapon.h"
#include "ai/monsters/marauder.h"
#include "ai/monsters/monster_kinds.h"
#include "entity/traces.h"
#include "render/model/sequence.h"

namespace vk2::ai::test {
namespace {

// Drives a marauder by hand through its swing, its attack pause and its weapon's life. Command
// passes frame commands straight to the monster, and the state methods are called with a chosen
// stage, so no test has to wait for an animation to reach an event. Time moves through Advance or
// by writing GameClock::gameTime. The records made in SetUp differ in one respect each, such as a
// missing hand bone or a weapon of the wrong class, and Spawn turns them into marauders at the
// origin.
class MarauderTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        // b0 root, b1 the chest, b2 the right hand's weapon bone.
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1.2f, 0}, {}}, {1, {0.3f, -0.2f, -0.4f}, {}}}, "raider");
        m.Add({"idle", 1, 1.0f});
        m.Add({"attack", kMarauderAttackActivity, 1.0f});
        // The hit bone b1 sits 0.6 ahead of the grip, so the striking point is away from the hand.
        MakeModel({{-1, {}, {}}, {0, {0, 0, -0.6f}, {}}}, "blade");
        // "bare" names a weapon but no bone to hold it; "odd" has the bone, but its weapon's class
        // is no melee weapon. "bodied" adds a physics table.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            blade = { class = 'MeleeWeaponBase', model = 'blade', hit_bone = 'b1', damage = 40 },
            not_a_blade = { class = 'BaseEntity' },
            marauder = { class = 'Marauder', model = 'raider', health = 100, damageable = true,
                         relationship_group = 1, melee_weapon = 'blade', melee_weapon_lp = 'b2',
                         time_between_attacks = 7, dist_to_walk_after_run = 3 },
            bodied = { class = 'Marauder', model = 'raider', health = 100, damageable = true, relationship_group = 1,
                       physics = { solid_type = 2, kinematic = true } },
            bare = { class = 'Marauder', model = 'raider', health = 100, relationship_group = 1, melee_weapon = 'blade' },
            odd = { class = 'Marauder', model = 'raider', health = 100, relationship_group = 1,
                    melee_weapon = 'not_a_blade', melee_weapon_lp = 'b2' },
        )"));
    }
    // Records a failure and returns null for a wrong class, so callers assert the result before
    // using it.
    Marauder* Spawn(const char* def) {
        Marauder* m = Marauder::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(m, nullptr) << def;
        if (m) m->SetPosition({0, 0, 0});
        return m;
    }
    // The command takes effect whether or not an attack sequence is playing.
    static void Command(Marauder* m, int kind) {
        rend::FrameCommand c;
        c.command = static_cast<uint32_t>(kind);
        m->HandleFrameCommand(c, 0.0f);
    }
};

// The 7 and the 3 come from the record. The weapon must be owned by the marauder as well as
// attached to it, at the bone that melee_weapon_lp names.
TEST_F(MarauderTest, SpawnsItsWeaponInTheHandAndReadsItsTimes) {
    Marauder* m = Spawn("marauder");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCharacterType(), 8);
    EXPECT_EQ(m->m_hullType, 0);
    EXPECT_FLOAT_EQ(m->m_timeBetweenAttacks, 7.0f);
    EXPECT_FLOAT_EQ(m->m_distToWalkAfterRun, 3.0f);
    MeleeWeaponBase* weapon = m->GetWeapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->GetOwner(), m);
    EXPECT_EQ(weapon->GetParent(), m);
    EXPECT_EQ(weapon->GetBoneIndex(), m->FindBone("b2"));
    EXPECT_TRUE(weapon->HasFlag(EntityFlags::kSpawnedByParent));
}

TEST_F(MarauderTest, ItsBodyTakesTheShots) {
    // Its model has no hit-box table: one box of a standing figure on the root.
    Marauder* m = Spawn("bodied");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->CreatePhysics());
    ASSERT_EQ(m->GetHitBoxCount(), 1u);
    // Even with a physics table in the record there is no body of its own; the hit box alone takes
    // traces.
    EXPECT_EQ(m->GetPhysicsObject(), nullptr);
    EXPECT_TRUE(m->CreatePhysics());
    EXPECT_EQ(m->GetHitBoxCount(), 1u) << "a second call builds no second set";
    StepPhysics(1);
    TraceResult hit;
    // The ray runs along z at height 1 through x = 0, where the marauder stands.
    TraceLine(nullptr, {0, 1.0f, -5}, {0, 1.0f, 5}, hit, 3, 0x10B3);
    EXPECT_EQ(hit.entity, m);
    EXPECT_EQ(hit.object, m->GetHitBox(0).body);
    // Moving the marauder and the ray to x = 3 together shows that the box follows its entity.
    m->SetPosition({3, 0, 0});
    StepPhysics(1);
    TraceLine(nullptr, {3, 1.0f, -5}, {3, 1.0f, 5}, hit, 3, 0x10B3);
    EXPECT_EQ(hit.entity, m);
    // The corpse gives its boxes up.
    m->TakeDamage(Hit(500.0f, DamageType::kBullet));
    ASSERT_TRUE(m->IsDead());
    EXPECT_EQ(m->GetHitBoxCount(), 0u);
    StepPhysics(1);
    TraceLine(nullptr, {3, 1.0f, -5}, {3, 1.0f, 5}, hit, 3, 0x10B3);
    EXPECT_NE(hit.entity, m);
    // Without the def's physics table the shared boxes all the same.
    Marauder* plain = Spawn("marauder");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->CreatePhysics());
    EXPECT_EQ(plain->GetHitBoxCount(), 1u);
}

// The victim's centre lies 0.3 from the blade's tip toward +x. The marauder moves that way in
// steps of 0.1, up to 0.4, so the open swing is carried into it.
TEST_F(MarauderTest, TheAttackEventsOpenAndCloseTheSwingAndItsHitsHurt) {
    Marauder* m = Spawn("marauder");
    ASSERT_NE(m, nullptr);
    MeleeWeaponBase* weapon = m->GetWeapon();
    ASSERT_NE(weapon, nullptr);
    const Vec3 tip = weapon->GetBoneTransform(1).GetTranslation();
    BaseEntity* victim = Place("target", tip + Vec3{0.3f, 0, 0}, {0.4f, 0.4f, 0.4f});
    ASSERT_NE(victim, nullptr);
    const float before = victim->GetHealth();
    // Closed until the start command arrives, so the damage below can be put down to the event.
    EXPECT_FALSE(weapon->Attack().IsActive());
    Command(m, kFrameCommandAttackStart);
    EXPECT_TRUE(weapon->Attack().IsActive());
    // Each step needs Update after the move for the swing to be checked, and the loop stops at the
    // first loss of health.
    for (int i = 0; i < 4 && victim->GetHealth() >= before; ++i) {
        m->SetPosition({0.1f * float(i + 1), 0, 0});
        m->Update();
    }
    EXPECT_LT(victim->GetHealth(), before);
    Command(m, kFrameCommandAttackStop);
    EXPECT_FALSE(weapon->Attack().IsActive());
}

// The pause counts from the end of the animation, not its start. While the sequence plays, stage 1
// keeps moving m_nextAttackTime to now plus 7.
TEST_F(MarauderTest, ASecondAttackWaitsTheTimeBetweenAttacksAfterTheFirstEnded) {
    Marauder* m = Spawn("marauder");
    ASSERT_NE(m, nullptr);
    int stage = 0;
    // Stage 0 starts the animation and asks to go on at stage 1. The test sets the stage itself,
    // as no state thread runs the method here.
    EXPECT_EQ(m->StateMarauderAttack(stage), StageResult::kContinueAt + 1);
    EXPECT_EQ(m->GetCurrentActivity(), kMarauderAttackActivity);
    stage = 1;
    Advance(0.5f);
    EXPECT_EQ(m->StateMarauderAttack(stage), StageResult::kWait);
    EXPECT_FLOAT_EQ(m->m_nextAttackTime, GameClock::gameTime + 7.0f);
    // The animation ends: back through the sideways state to combat.
    m->PlayActivity(kActivityNone, false);
    const float ended = GameClock::gameTime;
    EXPECT_EQ(m->StateMarauderAttack(stage), StageResult::kQueued);
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kSideways);

    // 6.9 is short of the 7 seconds, so stage 0 turns away to the sideways state without starting
    // the attack; 7.1 below is past them. The 0.1 margins keep rounding out of it.
    GameClock::gameTime = ended + 6.9f;
    stage = 0;
    EXPECT_EQ(m->StateMarauderAttack(stage), StageResult::kQueued);
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kSideways);
    EXPECT_NE(m->GetCurrentActivity(), kMarauderAttackActivity);

    GameClock::gameTime = ended + 7.1f;
    stage = 0;
    EXPECT_EQ(m->StateMarauderAttack(stage), StageResult::kContinueAt + 1);
    EXPECT_EQ(m->GetCurrentActivity(), kMarauderAttackActivity);
}

// The wait of 5 seconds is set so that its removal shows: stage 0 zeroes the time and queues
// combat. A stage the state does not have, such as 3, gives kFailed.
TEST_F(MarauderTest, TheDestroyStateAttacksAgainAtOnceAndReturnsToCombat) {
    Marauder* m = Spawn("marauder");
    ASSERT_NE(m, nullptr);
    m->m_nextAttackTime = GameClock::gameTime + 5.0f;
    int stage = 0;
    EXPECT_EQ(m->StateDestroy(stage), StageResult::kQueued);
    EXPECT_FLOAT_EQ(m->m_nextAttackTime, 0.0f);
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kCombat);
    int other = 3;
    EXPECT_EQ(m->StateDestroy(other), StageResult::kFailed);
}

// The weapon is an entity of its own, so the marauder has to pass its active state on, in both
// directions.
TEST_F(MarauderTest, DeactivationHidesTheWeapon) {
    Marauder* m = Spawn("marauder");
    ASSERT_NE(m, nullptr);
    MeleeWeaponBase* weapon = m->GetWeapon();
    ASSERT_NE(weapon, nullptr);
    m->SetActiveState(false);
    EXPECT_TRUE(weapon->HasFlag(EntityFlags::kHidden));
    m->SetActiveState(true);
    EXPECT_FALSE(weapon->HasFlag(EntityFlags::kHidden));
}

TEST_F(MarauderTest, WithoutAMeleeWeaponItSwingsAndHurtsNothing) {
    // Opened before the spawns because the message is logged while "odd" is being spawned.
    LogCapture log;
    Marauder* bare = Spawn("bare");
    Marauder* odd = Spawn("odd");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(bare->GetWeapon(), nullptr);
    EXPECT_EQ(odd->GetWeapon(), nullptr);
    EXPECT_TRUE(log.Contains("is no melee weapon"));
    // The entity of the wrong class must be removed again, not left loose in the world.
    EXPECT_TRUE(OfDef("not_a_blade").empty());
    // Centred on the bare marauder's hand, 1.2 less 0.2 high and 0.4 ahead, where a held weapon
    // would be.
    BaseEntity* victim = Place("target", {0.3f, 1.0f, -0.4f}, {0.6f, 0.6f, 0.6f});
    ASSERT_NE(victim, nullptr);
    const float before = victim->GetHealth();
    Command(bare, kFrameCommandAttackStart);
    int stage = 0;
    // The attack state runs as usual without a weapon; only the harm is missing.
    EXPECT_EQ(bare->StateMarauderAttack(stage), StageResult::kContinueAt + 1);
    EXPECT_EQ(bare->GetCurrentActivity(), kMarauderAttackActivity);
    for (int i = 0; i < 3; ++i) {
        bare->SetPosition({0.1f * float(i + 1), 0, 0});
        bare->Update();
    }
    Command(bare, kFrameCommandAttackStop);
    EXPECT_FLOAT_EQ(victim->GetHealth(), before);
}

}  // namespace
}  // namespace vk2::ai::test
