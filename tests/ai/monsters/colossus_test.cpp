// The colossus: its frame commands, damage intake, attacked-enemy list and
// save image, and the behaviour modes' reach, enemy choice and state choice.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "ai/monsters/colossus.h"
#include "ai/monsters/monster_kinds.h"
#include "app/cameras/player_view.h"
#include "entity/action_events.h"
#include "entity/save_game.h"
#include "platform/random.h"
#include "render/model/sequence.h"
#include "ai/monster_fixture.h"

namespace vk2::ai::test {
namespace {

// A recording monster of a class under the kamikadze's record.
class StandInKamikadze : public RecordingMonster {
public:
    // A record of its own, so that its parent can be pointed at the kamikadze's without touching
    // the recording monster's.
    static ClassInfo s_info;
    StandInKamikadze() { SetClassInfo(&s_info); }
};
// The parent stays null here because this runs at static initialisation; SetUp fills it in once
// the kamikadze's record can be found.
ClassInfo StandInKamikadze::s_info("StandInKamikadze", sizeof(StandInKamikadze),
                                   &CreateClassInstance<StandInKamikadze>, &DestroyClassInstance, nullptr);

// Puts a colossus with a small known skeleton into the monster tests' world. The tests mostly call
// its methods directly and set the distances, angles and flags by hand, so each choice or contact
// can be checked without running whole fights.
class ColossusTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        StandInKamikadze::s_info.parent = FindClassInfo("Kamikadze");
        RegisterClassInfo(StandInKamikadze::s_info);
        // b0 root, b1 the first arm, b2 the second, b3 and b4 the feet, b5 the fire bone.
        MakeModel({{-1, {}, {}}, {0, {1, 4, -2}, {}}, {0, {-1, 4, -2}, {}}, {0, {1, 0, 0}, {}},
                   {0, {-1, 0, 0}, {}}, {0, {0, 6, -1}, {}}},
                  "giant")
            .Add({"idle", 1, 1.0f, {Slide(1, {1, 4, -2}, {1, 4, -2})}});
        // The numbers are small so that a few blows cross them: two explosions of 60 pass the 100
        // that builds pain, and one bullet of 60 takes the health from 150 to 90. No swing damage
        // or boxes are given, so those are the class's defaults.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            colossus = { class = 'Colossus', model = 'giant', damageable = true, health = 150, relationship_group = 1,
                         attack_dist = 10, hit_bone1 = 'b1', hit_bone2 = 'b2', foot_bone1 = 'b3',
                         foot_bone2 = 'b4', fire_bone = 'b5', damage_before_pain = 100 },
            kami = { class = 'StandInKamikadze', model = 'beast', damageable = true, health = 100,
                     relationship_group = 2 },
            marker = { class = 'BaseEntity' },
        )"));
        plat::SeedRandom(7);
        // The view is global, so shakes from an earlier test would still be in its list.
        GetPlayerView().Reset();
    }
    void TearDown() override {
        GetPlayerView().Reset();
        MonsterTest::TearDown();
    }
    // Every call spawns another colossus. The checked cast gives null when the def's class is not
    // Colossus, and callers assert on it before use.
    Colossus* Giant(const Vec3& at = {0, 0, 0}) {
        auto* c = Colossus::Cast(m_container->SpawnEntityByDefName("colossus", nullptr));
        EXPECT_NE(c, nullptr);
        if (c) c->SetPosition(at);
        return c;
    }
    // Reads the yaw in degrees from the world matrix, so it shows where the body really faces and
    // not what a state intends. 57.29578 turns radians into degrees; the result lies between -180
    // and 180.
    static float MatrixYawOf(BaseEntity* e) {
        const Matrix44& w = e->GetWorldTransform();
        return std::atan2(-w.m[2][0], w.m[2][2]) * 57.29578f;
    }
    // Builds a command as an animation frame would send it. A null text stands for a command
    // without a parameter.
    static rend::FrameCommand Command(const char* name, const char* text) {
        rend::FrameCommand c;
        c.command = static_cast<uint32_t>(rend::GetFrameCommandId(name));
        c.text = text;
        return c;
    }
};

TEST_F(ColossusTest, DefKeysAndDefaultsGiveTheBonesBoxesAndHull) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_hullType, 6);
    EXPECT_TRUE(c->m_ignoreDormant);
    EXPECT_EQ(c->m_hitBone1, 1);
    EXPECT_EQ(c->m_hitBone2, 2);
    EXPECT_EQ(c->m_footBone1, 3);
    EXPECT_EQ(c->m_fireBone, 5);
    // The def gives no box keys, so these corners are the defaults. The fixture's swing tests
    // place the player to suit them.
    EXPECT_TRUE(NearVec(c->m_meleeAttack1.boxMin, {-1, -1, -7}));
    EXPECT_TRUE(NearVec(c->m_rootMelee.boxMax, {10, 15, 2}));
    // Comparing with the whole mask demands both flags; a plain nonzero test would pass with one
    // of them.
    EXPECT_EQ(c->m_meleeAttack1.flags & (MeleeFlags::kQueryStatic | MeleeFlags::kPush),
              MeleeFlags::kQueryStatic | MeleeFlags::kPush);
    // Here zero demands that neither flag is set.
    EXPECT_EQ(c->m_footMelee1.flags & (MeleeFlags::kImpactEffect | MeleeFlags::kSubStep), 0);
    EXPECT_EQ(c->GetCharacterType(), 32);
    EXPECT_EQ(c->GetHearingMask(), 0);
    EXPECT_FLOAT_EQ(c->GetVisibilityScale(), 3.0f);
}

// Only the text "2" picks the second swing. "1", no text and a text that is no number all fall to
// the first, so a badly written command still swings an arm.
TEST_F(ColossusTest, AttackStartCommandPicksTheSwingByItsParameter) {
    struct Case {
        const char* text;
        bool second;
    } cases[] = {{"2", true}, {"1", false}, {nullptr, false}, {"x", false}};
    for (const Case& k : cases) {
        Colossus* c = Giant();
        ASSERT_NE(c, nullptr);
        c->HandleFrameCommand(Command("ai_attack1_start", k.text), 0.0f);
        EXPECT_EQ(c->m_meleeAttack2.IsActive(), k.second) << (k.text ? k.text : "none");
        EXPECT_EQ(c->m_meleeAttack1.IsActive(), !k.second) << (k.text ? k.text : "none");
        c->HandleFrameCommand(Command("ai_attack1_stop", k.text), 0.0f);
        // Both are checked after the stop, so a swing left running on either arm would show.
        EXPECT_FALSE(c->m_meleeAttack1.IsActive());
        EXPECT_FALSE(c->m_meleeAttack2.IsActive());
        c->Remove();
    }
}

// Both feet use the colossus's handle as the shake's id, so the second step takes over the first
// one's entry and quick steps do not pile up in the view's list.
TEST_F(ColossusTest, FootstepsShakeTheViewAsOneShakeOfItsId) {
    Colossus* c = Giant({3, 0, 0});
    ASSERT_NE(c, nullptr);
    c->HandleFrameCommand(Command("footstep_left", nullptr), 0.0f);
    c->HandleFrameCommand(Command("footstep_right", nullptr), 0.0f);
    const PlayerView& view = GetPlayerView();
    int ours = 0;
    // Counts by id, so a shake from another source would not disturb the result.
    for (int i = 0; i < view.shakeCount; ++i)
        if (view.shakes[i].id == static_cast<int32_t>(c->GetHandle())) ++ours;
    EXPECT_EQ(ours, 1);
}

TEST_F(ColossusTest, FeetSweepOutsideTheStandModeAndTheBodyBoxOnlyInPursuit) {
    struct Case {
        int mode;
        bool feet;
    } cases[] = {{ColossusMode::kPursuit, true},
                 {ColossusMode::kPausePursuit, true},
                 {ColossusMode::kStand, false},
                 {ColossusMode::kFinalBattle, true}};
    for (const Case& k : cases) {
        Colossus* c = Giant();
        ASSERT_NE(c, nullptr);
        c->m_behavior = k.mode;
        // A value other than zero, so that the clearing in stand mode can be seen after
        // SelectActivity.
        c->m_poseParameters[10] = 3.0f;
        c->PostThink();
        EXPECT_EQ(c->m_footMelee1.IsActive(), k.feet) << k.mode;
        EXPECT_EQ(c->m_footMelee2.IsActive(), k.feet) << k.mode;
        // The body box acts for one frame only.
        EXPECT_FALSE(c->m_rootMelee.IsActive()) << k.mode;
        // In stand mode this call sets pose parameter 10 back to zero. The other modes make no
        // promise about it here.
        c->SelectActivity();
        if (!k.feet) {
            EXPECT_FLOAT_EQ(c->m_poseParameters[10], 0.0f);
        }
        c->Remove();
    }
}

// Follows the damage sum toward the def's 100. The bullet's 150 adds nothing; explosions add 60,
// then 120, which passes the limit, raises the pain flag and empties the sum.
TEST_F(ColossusTest, OnlyExplosionsAndKamikadzeAttackersBuildPain) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    // With no fatal health and a large health, neither death nor the fatal event can interfere
    // with the sums.
    c->m_fatalHealth = 0.0f;
    c->SetHealth(10000.0f);
    c->TakeDamage(Hit(150.0f, DamageType::kBullet));
    EXPECT_FALSE(c->m_needPain);
    EXPECT_FLOAT_EQ(c->m_commulativeDamage, 0.0f);
    c->TakeDamage(Hit(60.0f, DamageType::kExplosion));
    EXPECT_FALSE(c->m_needPain);
    c->TakeDamage(Hit(60.0f, DamageType::kExplosion));
    EXPECT_TRUE(c->m_needPain);
    EXPECT_FLOAT_EQ(c->m_commulativeDamage, 0.0f);
    // The window restarts after quiet time.
    c->m_needPain = false;
    c->TakeDamage(Hit(60.0f, DamageType::kExplosion));
    // Six quiet seconds outlast the window, so the next 60 starts a new sum. Had the old one been
    // kept, 60 + 60 would have raised the flag.
    Advance(6.0f);
    c->TakeDamage(Hit(60.0f, DamageType::kExplosion));
    EXPECT_FALSE(c->m_needPain);
    EXPECT_FLOAT_EQ(c->m_commulativeDamage, 60.0f);
    // A kamikadze's blow counts whatever its type.
    RecordingMonster* kami = Monster({0, 0, -30}, "kami");
    ASSERT_NE(kami, nullptr);
    // Guards the fixture's parent link: without it the blow below would count as a stranger's and
    // fail for the wrong reason.
    ASSERT_TRUE(kami->IsKindOf(*FindClassInfo("Kamikadze")));
    // The generic type alone would not count. Added for its attacker, 60 + 50 = 110 passes the
    // limit.
    c->TakeDamage(Hit(50.0f, DamageType::kGeneric, kami));
    EXPECT_TRUE(c->m_needPain);
}

TEST_F(ColossusTest, DamageInPainCountsFiveTimesAndNotTowardPain) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    c->m_fatalHealth = 0.0f;
    c->SetHealth(1000.0f);
    // Damage is scaled by the stun, so the pain state must really be entered; the pain flag alone
    // would not do.
    ASSERT_TRUE(c->SetState(MonsterState::kPain, true));
    ASSERT_TRUE(c->IsStunned());
    // 10 counts as 50, so 1000 falls to 950. The sum stays at zero although it is an explosion, so
    // pain cannot feed the next pain.
    c->TakeDamage(Hit(10.0f, DamageType::kExplosion));
    EXPECT_FLOAT_EQ(c->GetHealth(), 950.0f);
    EXPECT_FLOAT_EQ(c->m_commulativeDamage, 0.0f);
    // The flag switches the factor of five off: the plain 10 leaves 940.
    c->TakeDamage(Hit(10.0f, DamageType::kExplosion | DamageType::kIgnoreDamageScale));
    EXPECT_FLOAT_EQ(c->GetHealth(), 940.0f);
}

TEST_F(ColossusTest, FatalHealthFiresOnceWhenHealthFallsBelowIt) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    // The action is only looked for in the queue and never has to reach its target, so no entity
    // called probe is needed.
    FireAction* a = c->m_fatalHealthEvent.PushFront();
    a->target = "probe";
    a->action = "FatalProbe";
    // Counts the queued actions by name. The queue is not run between the counts, so a fired
    // action is still there to be found.
    auto fired = [] {
        int n = 0;
        ActionEventQueue* q = GetActionEventQueue();
        for (int i = 0; q && i < q->Count(); ++i)
            if (std::string(static_cast<const char*>(q->At(i)->actionName)) == "FatalProbe") ++n;
        return n;
    };
    // The check is on the growth, so entries already in the queue do not matter.
    const int before = fired();
    c->TakeDamage(Hit(60.0f, DamageType::kBullet));
    EXPECT_FLOAT_EQ(c->GetHealth(), 90.0f);
    EXPECT_EQ(fired(), before + 1);
    // Health falls on to 50, still below the limit. The count does not grow, so the event belongs
    // to the crossing and not to each later blow.
    c->TakeDamage(Hit(40.0f, DamageType::kBullet));
    EXPECT_EQ(fired(), before + 1);
}

TEST_F(ColossusTest, AttackedEnemyListKeepsSixteenAndSavesThem) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    std::vector<RecordingMonster*> enemies;
    // One more enemy than the list holds, so the last addition has to push out the oldest,
    // enemies[0].
    for (int i = 0; i < 17; ++i) {
        RecordingMonster* m = Monster({20.0f + i, 0, 0}, "stranger");
        ASSERT_NE(m, nullptr);
        enemies.push_back(m);
        c->SetCurrentEnemy(m);
        // Set after SetCurrentEnemy, which starts the count at zero for a new enemy. Three is the
        // least that gets an enemy listed.
        c->m_numHitsToEnemy = 3;
        c->NoteAttackedEnemy();
    }
    ASSERT_EQ(c->AttackedEnemyCount(), 16u);
    EXPECT_FALSE(c->IsAttackedEnemy(enemies[0]));
    EXPECT_TRUE(c->IsAttackedEnemy(enemies[1]));
    EXPECT_TRUE(c->IsAttackedEnemy(enemies[16]));
    // Fewer than three starts, or the player: not listed.
    PlayerCharacter* player = PlayerAt({0, 0, 30});
    ASSERT_NE(player, nullptr);
    c->SetCurrentEnemy(player);
    // Five would be enough for a monster, so it is being the player that keeps this enemy off the
    // list.
    c->m_numHitsToEnemy = 5;
    c->NoteAttackedEnemy();
    EXPECT_FALSE(c->IsAttackedEnemy(player));

    SaveGame save;
    save.Begin();
    c->SaveRuntime(save);
    save.Finish();
    // A fresh colossus starts with an empty list, so whatever it holds after loading came from the
    // image.
    Colossus* b = Giant();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(save.CheckHeader());
    b->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    ASSERT_EQ(b->AttackedEnemyCount(), 16u);
    // The order survives as well, oldest first: entry 0 is enemies[1] and entry 15 is enemies[16].
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b->AttackedEnemy(i), enemies[i + 1]->GetHandle());
}

TEST_F(ColossusTest, AnImageWithMoreThanSixteenAttackedEnemiesIsRefused) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    SaveGame base;
    base.Begin();
    // Written by hand in the order that LoadRuntime reads: the base monster's part, the count,
    // then the handles.
    c->BaseMonster::SaveRuntime(base);
    base.WriteUInt(17);
    // All 17 handles are really there, so the refusal comes from the count and not from data
    // running out.
    for (int i = 0; i < 17; ++i) base.WriteUInt(static_cast<uint32_t>(c->GetHandle()));
    base.Finish();
    Colossus* b = Giant();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(base.CheckHeader());
    b->LoadRuntime(base);
    EXPECT_TRUE(base.Refused());
    // A refused image leaves no part of its list behind.
    EXPECT_EQ(b->AttackedEnemyCount(), 0u);
}

// --- Modes.

TEST_F(ColossusTest, ReachOfAnEnemySixAboveDependsOnTheMode) {
    Colossus* c = Giant();
    // Three ahead and six up: near enough on the ground in both modes, so only the height can tell
    // them apart. The final battle answers with a shot, pursuit with a blow.
    RecordingMonster* e = Monster({0, 6, -3}, "stranger");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(e, nullptr);
    struct Case {
        int mode;
        bool reach;
        bool range;
    } cases[] = {{ColossusMode::kFinalBattle, false, true}, {ColossusMode::kPursuit, true, false}};
    for (const Case& k : cases) {
        c->SetCurrentEnemy(e);
        c->m_behavior = k.mode;
        c->m_distToAttack = 10.0f;
        c->m_distToAttackNear = 5.0f;
        // UpdateAttackFlags takes the distance, the yaw and the last known position as they stand,
        // so the test sets them itself.
        c->m_distToEnemy2d = 3.0f;
        c->m_yawToEnemy = 0.0f;
        c->m_enemyLastKnownPos = {0, 6, -3};
        c->UpdateAttackFlags();
        EXPECT_EQ((c->m_flagsC & MonsterFlagC::kInAttackReach) != 0, k.reach) << k.mode;
        EXPECT_EQ((c->m_flagsC & MonsterFlagC::kCanRangeAttack) != 0, k.range) << k.mode;
    }
    // Straight ahead: no sideways offset; 4 to the right of a -z facer is positive.
    EXPECT_NEAR(c->m_offsetToEnemy, 0.0f, 1e-4f);
    // Only the remembered position moves; the enemy stays where it was. The offset follows, so it
    // is measured to the last known place.
    c->m_enemyLastKnownPos = {4, 0, 0};
    c->UpdateAttackFlags();
    EXPECT_NEAR(std::fabs(c->m_offsetToEnemy), 4.0f, 1e-4f);
}

TEST_F(ColossusTest, CombatChoiceByMode) {
    Colossus* c = Giant();
    RecordingMonster* e = Monster({0, 0, -20}, "stranger");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(e, nullptr);
    c->SetCurrentEnemy(e);
    // With no reach and no shot flagged, the choices below rest on the mode, the distances and the
    // pain flag.
    c->m_flagsC = 0;
    c->m_yawToEnemy = 0.0f;
    // Too close: pursuit kicks, stand never does.
    c->m_distToEnemy2d = 3.0f;
    c->m_behavior = ColossusMode::kPursuit;
    EXPECT_EQ(c->SelectCombatState(), ColossusState::kThrowAway);
    c->m_behavior = ColossusMode::kStand;
    // The choice may draw at random, so one call could pass by luck; fifty make a stray kick show.
    for (int i = 0; i < 50; ++i) EXPECT_NE(c->SelectCombatState(), ColossusState::kThrowAway);
    // Pain in stand mode whatever the distance.
    c->m_needPain = true;
    EXPECT_EQ(c->SelectCombatState(), MonsterState::kPain);
    c->m_needPain = false;
    // Final battle: 8.5 aside strafes.
    c->m_behavior = ColossusMode::kFinalBattle;
    c->m_distToEnemy2d = 20.0f;
    // Past the limit for strafing, yet less than the nine that breaks off an attack already
    // running.
    c->m_offsetToEnemy = 8.5f;
    EXPECT_EQ(c->SelectCombatState(), ColossusState::kStrafe);
    // Pursuit far away approaches, unless the spot failed recently.
    c->m_behavior = ColossusMode::kPursuit;
    c->m_offsetToEnemy = 0.0f;
    c->m_enemyLastKnownPos = e->GetPos();
    EXPECT_EQ(c->SelectCombatState(), MonsterState::kApproaching);
    // The spot is remembered as failed for a while. The enemy has not moved from it, so
    // approaching again is ruled out until the entry runs out, within the six seconds below.
    c->m_failedTargets.Add(e->GetPos(), e);
    for (int i = 0; i < 30; ++i) EXPECT_NE(c->SelectCombatState(), MonsterState::kApproaching);
    Advance(6.0f);
    EXPECT_EQ(c->SelectCombatState(), MonsterState::kApproaching);
    // Unknown modes wait in the hub.
    c->m_behavior = 7;
    EXPECT_EQ(c->SelectCombatState(), MonsterState::kCombat);
}

TEST_F(ColossusTest, RunningAttacksInTheFinalBattleAreCutOnlyBeyondNineAside) {
    Colossus* c = Giant();
    RecordingMonster* e = Monster({0, 0, -20}, "stranger");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(e, nullptr);
    c->SetCurrentEnemy(e);
    c->m_behavior = ColossusMode::kFinalBattle;
    c->m_distToEnemy2d = 20.0f;
    c->PlayActivity(kActivityIdle, true);
    // Starts directly in the running stage of the attack, which waits on while its sequence plays
    // and nothing cuts it.
    int stage = 1;
    // From the hub this offset would choose a strafe. A running attack has the wider limit of
    // nine, so an enemy near the edge does not make the colossus start and drop attacks in turn.
    c->m_offsetToEnemy = 8.5f;
    EXPECT_EQ(c->StateLowAttack(stage), StageResult::kWait);
    c->m_offsetToEnemy = 9.5f;
    c->StateLowAttack(stage);
    EXPECT_EQ(c->GetCurrentStateId(), MonsterState::kCombat);
}

TEST_F(ColossusTest, ThreeAttacksOnAMonsterPreferAnotherButNeverListThePlayer) {
    Colossus* c = Giant();
    RecordingMonster* a = Monster({0, 0, -10}, "stranger");
    RecordingMonster* b = Monster({0, 0, -12}, "stranger");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Neither is on the attacked list, so there is no preference and the answer is null.
    EXPECT_EQ(c->ChooseEnemy(a, b), nullptr);
    c->SetCurrentEnemy(a);
    c->m_numHitsToEnemy = 3;
    c->NoteAttackedEnemy();
    EXPECT_EQ(c->ChooseEnemy(a, b), b);
    // The same answer with the arguments swapped: the list decides, not the order in which the two
    // are offered.
    EXPECT_EQ(c->ChooseEnemy(b, a), b);
    // A new enemy starts the count again.
    c->SetCurrentEnemy(b);
    EXPECT_EQ(c->m_numHitsToEnemy, 0);
}

TEST_F(ColossusTest, IdleWaitLastsHalfASecondToTwoAndUnknownStagesFail) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    // Each seed gives another draw, so the two bounds are tried over 39 waits.
    for (int seed = 1; seed < 40; ++seed) {
        plat::SeedRandom(static_cast<uint32_t>(seed));
        int stage = 0;
        c->StateIdleWait(stage);
        // The timer holds a moment on the game clock, not a length, so the clock is taken off to
        // get the wait.
        const float wait = c->m_stateTimer - GameClock::gameTime;
        EXPECT_GE(wait, 0.5f);
        EXPECT_LE(wait, 2.0f);
    }
    // Stage 3 lies past the stages these three states know. They must answer with a failure, as a
    // wait would hold the thread there for good.
    int stage = 3;
    EXPECT_EQ(c->StateIdleWait(stage), StageResult::kFailed);
    EXPECT_EQ(c->StateStrafe(stage), StageResult::kFailed);
    EXPECT_EQ(c->StateAttack(stage), StageResult::kFailed);
}

TEST_F(ColossusTest, BehaviourActionsSetTheModeAndForceTheHub) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    struct Case {
        void (Colossus::*action)(const ActionArgs&);
        int mode;
    } cases[] = {{&Colossus::ActionSetStandBehavior, ColossusMode::kStand},
                 {&Colossus::ActionSetFinalBattleBehavior, ColossusMode::kFinalBattle},
                 {&Colossus::ActionSetPausePursuitBehavior, ColossusMode::kPausePursuit},
                 {&Colossus::ActionSetPursuitBehavior, ColossusMode::kPursuit}};
    for (const Case& k : cases) {
        // The monster is marked as scripted and given the idle state first, so each action has to
        // override both to reach the hub.
        c->m_flagsA |= MonsterFlagA::kScripted;
        c->m_stateThread.ClearStates();
        c->m_stateThread.QueueState(MonsterState::kIdle, 0.0f);
        (c->*k.action)(ActionArgs{});
        EXPECT_EQ(c->m_behavior, k.mode);
        EXPECT_EQ(c->GetCurrentStateId(), MonsterState::kCombat);
    }
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// --- Contacts: the body box, the feet and the crush, against the player's body.

TEST_F(ColossusTest, InPursuitThePlayerInTheBodyBoxDiesThatFrame) {
    Colossus* c = Giant();
    PlayerCharacter* player = PlayerAt({0, 0, -1.5f});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(player, nullptr);
    // The boxes strike bodies, so without physics the player could not be hit and the first check
    // would prove nothing.
    ASSERT_TRUE(player->CreatePhysics());
    // The harmless mode comes first, since the player does not survive the second. Nothing moves
    // between the two, so the mode alone makes the difference.
    c->m_behavior = ColossusMode::kPausePursuit;
    c->PostThink();
    EXPECT_FLOAT_EQ(player->GetHealth(), 100.0f);
    c->m_behavior = ColossusMode::kPursuit;
    c->PostThink();
    EXPECT_LE(player->GetHealth(), 0.0f);
}

TEST_F(ColossusTest, AFootThrowsThePlayerBackUnharmed) {
    Colossus* c = Giant();
    PlayerCharacter* player = PlayerAt({1.0f, 0, 0.5f});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->CreatePhysics());
    // In this mode the feet sweep but the body box does not, which would kill the player standing
    // this close.
    c->m_behavior = ColossusMode::kPausePursuit;
    c->PostThink();  // the sweeps start
    c->SetPosition({0.3f, 0, 0});  // a foot strikes only while it moves
    c->PostThink();
    EXPECT_TRUE(c->m_footMelee1.WasHit(player));
    EXPECT_FLOAT_EQ(player->GetHealth(), 100.0f);
}

TEST_F(ColossusTest, ACharacterBelowItIsCrushedOneAboveIsNot) {
    Colossus* c = Giant();
    PlayerCharacter* player = PlayerAt({0, 2.5f, -3});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(player, nullptr);
    // The bump is the same both times and only the height differs: with the colossus at 0, a
    // player at 2.5 is spared and one at 1.0 is crushed.
    c->OnBumpEntity(player, {0, 0, -4});
    EXPECT_FLOAT_EQ(player->GetHealth(), 100.0f);
    player->SetPosition({0, 1.0f, -3});
    c->OnBumpEntity(player, {0, 0, -4});
    EXPECT_LE(player->GetHealth(), 0.0f);
}

TEST_F(ColossusTest, ItTurnsInPlaceBeforeWalkingToAWaypointAside) {
    Colossus* c = Giant();
    ASSERT_NE(c, nullptr);
    const float yaw = MatrixYawOf(c);
    c->m_route.Clear();
    // Seen from a start facing -z, this point lies 45 degrees to the right and the next one 90, so
    // either calls for a turn before a step.
    c->m_route.AddPoint({20, 0, -20}, -1, 0.0f, 0);
    c->m_route.AddPoint({6, 0, 0}, -1, 14.0f, 0);
    c->m_goal.activity = MonsterActivity::kRun;
    // A pending route would not be followed yet; clearing the flag makes the hand-made one count
    // as ready.
    c->m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending);
    const Vec3 at = c->GetPos();
    c->NavigationStep();
    // No steering along the route: it turns toward the waypoint at 10 degrees a second.
    EXPECT_NEAR(std::fabs(MatrixYawOf(c) - yaw), 10.0f * GameClock::delta, 1e-3f);
    // While it turns it neither plays the run nor leaves its place, so it cannot walk a curve away
    // from the route.
    EXPECT_NE(c->GetCurrentActivity(), MonsterActivity::kRun);
    EXPECT_TRUE(NearVec(c->GetPos(), at));
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// The player standing in the box of a moving swing takes the record's damage.
TEST_F(ColossusTest, TheFirstSwingStrikesThePlayerInItsBoxWithItsDamage) {
    Colossus* c = Giant();
    PlayerCharacter* player = PlayerAt({1.0f, 3.0f, -5.0f});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->CreatePhysics());
    // Standing, the feet and the body box are off, so any damage comes from the swing alone.
    c->m_behavior = ColossusMode::kStand;
    c->HandleFrameCommand(Command("ai_attack1_start", "1"), 0.0f);
    // The swing strikes along the path its arm has moved. Shifting the whole body carries the arm
    // 0.3 sideways, as its animation would; the player is three ahead of the arm bone, inside a
    // box that reaches seven.
    c->SetPosition({0.3f, 0, 0});
    c->PostThink();
    EXPECT_TRUE(c->m_meleeAttack1.WasHit(player));
    EXPECT_FLOAT_EQ(player->GetHealth(), 90.0f);
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// --- Placed inactive, woken later.

// Placed inactive it thinks not at all (a player in its body box stays
// whole); activated, it is back in the fight: the player in its reach gets
// an attack from the choice and its swing's damage.
TEST_F(ColossusTest, PlacedInactiveItWaitsThenOnceActivatedStrikesThePlayerInReach) {
    Colossus* c = Giant();
    PlayerCharacter* player = PlayerAt({0, 0, -1.5f});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->CreatePhysics());
    // Must be set before CreatePhysics, which reads it and puts the monster to sleep.
    c->m_startInactive = true;
    c->CreatePhysics();
    ASSERT_TRUE(c->IsDeactivated());
    for (int i = 0; i < 5; ++i) c->Think();
    EXPECT_FLOAT_EQ(player->GetHealth(), 100.0f);

    c->ActionActivateMonster(ActionArgs{});
    EXPECT_FALSE(c->IsDeactivated());
    EXPECT_FALSE(c->m_startInactive);
    // Before it, 6 units off: within the near reach, beyond too close.
    player->SetPosition({1.0f, 3.0f, -5.0f});
    // Brings the player's body to the new place; the sweep below tests the body, not the entity's
    // position.
    player->TeleportPhysics();
    c->SetCurrentEnemy(player);
    c->m_distToAttackNear = 8.0f;
    c->m_tooCloseDist = 5.0f;
    // Between the two limits: above the 5 that counts as too close and below the near reach of 8,
    // so the choice is a blow and not a kick.
    c->m_distToEnemy2d = 6.0f;
    c->m_yawToEnemy = 0.0f;
    c->m_enemyLastKnownPos = player->GetPos();
    c->UpdateAttackFlags();
    EXPECT_EQ(c->SelectCombatState(), MonsterState::kMeleeAttack);
    // The test's model has only an idle sequence, so no animation would send this command; it is
    // given by hand.
    c->HandleFrameCommand(Command("ai_attack1_start", "1"), 0.0f);
    c->SetPosition({0.3f, 0, 0});
    c->PostThink();
    EXPECT_TRUE(c->m_meleeAttack1.WasHit(player));
    EXPECT_FLOAT_EQ(player->GetHealth(), 90.0f);
}

// The bundled definition's body box fits the model: in pursuit a player
// just before the giant is trampled, one 8 units beside it is not.
TEST_F(ColossusTest, TheBundledBodyBoxTramplesBeforeItButNotEightUnitsAside) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/gamedata/def/monsters.lua");
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened reads as empty text, so this stops the test before it blames
    // the box.
    ASSERT_FALSE(text.str().empty());
    ASSERT_TRUE(LoadDefs(text.str()));
    struct Case {
        Vec3 at;
        bool trampled;
    } cases[] = {{{8.0f, 0, 0}, false}, {{-8.0f, 0, -1}, false}, {{0, 0, -1.5f}, true}};
    for (const Case& k : cases) {
        // The capital letter matters: this is the bundled def, while the fixture's own is called
        // colossus.
        auto* c = Colossus::Cast(m_container->SpawnEntityByDefName("Colossus", nullptr));
        PlayerCharacter* player = PlayerAt(k.at);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->CreatePhysics());
        c->m_behavior = ColossusMode::kPursuit;
        c->PostThink();
        EXPECT_EQ(player->GetHealth() <= 0.0f, k.trampled) << k.at.x << " " << k.at.z;
        // Both are removed and deleted before the next case, so an earlier giant cannot trample
        // the next player.
        c->Remove();
        player->Remove();
        m_container->DeleteRemovedEntities();
    }
}

}  // namespace
}  // namespace vk2::ai::test
