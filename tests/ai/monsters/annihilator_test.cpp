// The annihilator: the ends of a charge (a wall stuns it, the player struck
// runs on a second and flees, the enemy passed slows it down), the hip's
// and the gallop's push on the player, the stamp's reach, the combat
// choice with a certain shot, the flight's end, the damage display and the
// aimed bolt.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/disrupter_projectile.h"
#include "ai/monster_fixture.h"
#include "ai/monsters/annihilator.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monster_math.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

int Act(const char* name) { return rend::GetActivityId(name); }

class AnnihilatorTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        rend::Scene::ResetLights();
        plat::SeedRandom(11);
        m_table->Set(0, 1, 2);
        // Root (b0), Hip at the middle, Fire_01 ahead on the head.
        auto& slot = Models()["rammer"];
        slot = std::make_unique<AnimModel>(
            "rammer", std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 1.2f, 0}, {}}, {0, {0, 2.0f, -2.0f}, {}}}, 1);
        std::snprintf(slot->model.skeleton.bones[0].name, sizeof slot->model.skeleton.bones[0].name, "Root");
        std::snprintf(slot->model.skeleton.bones[1].name, sizeof slot->model.skeleton.bones[1].name, "Hip");
        std::snprintf(slot->model.skeleton.bones[2].name, sizeof slot->model.skeleton.bones[2].name, "Fire_01");
        for (const char* act : {"IDLE", "WALK", "RUN", "GALLOP", "ROT_LEFT", "ROT_RIGHT", "STAND_FIRE",
                                "STAND_ATTACK", "THREAT", "STUN"})
            slot->Add({act, Act(act), 0.4f});
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            annihilator = { class = 'Annihilator', model = 'rammer', damageable = true, health = 100,
                            relationship_group = 1, aware_dist = 30 },
            sure_shot = { class = 'Annihilator', model = 'rammer', damageable = true, health = 100,
                          relationship_group = 1, fire_probability = 1 },
            AnnihilatorProjectile = { class = 'DisrupterProjectile', speed = 30 },
            wall = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },
        )"));
    }
    void TearDown() override {
        m_container->Clear();
        rend::Scene::ResetLights();
        MonsterTest::TearDown();
    }

    Annihilator* Rammer(const char* def = "annihilator") {
        auto* a = Annihilator::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(a, nullptr) << def;
        return a;
    }
    // One frame of the animation and the states (the senses left as set).
    static void Step(Annihilator* a, float dt = 0.05f) {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        a->AnimatedEntity::Think();
        a->m_stateThread.RunStates();
    }
    // Starts a charge and runs it until the gallop.
    static void Charge(Annihilator* a) {
        a->m_stateThread.ClearStates();
        a->m_stateThread.QueueState(AnnihilatorState::kRamAttack);
        for (int i = 0; i < 40 && a->GetCurrentActivity() != Act("GALLOP"); ++i) Step(a);
    }
};

TEST_F(AnnihilatorTest, AChargeEndsStunnedOnAWallFleesAfterThePlayerAndSlowsPastTheEnemy) {
    enum class End { kWall, kPlayer, kPassed };
    struct Case {
        End end;
        int state;
        float after;  // seconds from the event to the state
    } cases[] = {{End::kWall, AnnihilatorState::kPain, 0.0f},
                 {End::kPlayer, AnnihilatorState::kFlee, 1.0f},
                 {End::kPassed, MonsterState::kCombat, 1.5f}};
    for (const Case& c : cases) {
        Annihilator* a = Rammer();
        PlayerCharacter* p = PlayerAt({0, 0, -20});
        a->SetCurrentEnemy(p);
        a->m_enemyLastKnownPos = p->GetPos();
        a->m_distToEnemy = 20.0f;
        Charge(a);
        ASSERT_EQ(a->GetCurrentActivity(), Act("GALLOP"));
        for (int i = 0; i < 10; ++i) Step(a);
        EXPECT_GT(a->m_speedFactor, 1.05f);  // the gallop speeds up
        BaseEntity* wall = nullptr;
        switch (c.end) {
            case End::kWall:
                wall = Place("wall", {0, 1, -3}, {2, 2, 0.5f});
                a->StrikeWithRam(wall);
                EXPECT_TRUE(a->m_staticHited);
                break;
            case End::kPlayer: a->m_ramAttack.playerStruck = true; break;
            case End::kPassed: a->m_yawToEnemy = 120.0f; break;
        }
        // The charge's own stages from here, so that the state it leaves to
        // is seen before that state runs.
        const float start = GameClock::gameTime;
        int stage = 2, r = StageResult::kWait;
        for (; GameClock::gameTime < start + 3.0f; GameClock::gameTime += 0.05f) {
            r = a->StateRamAttack(stage);
            if (r >= StageResult::kContinueAt) stage = r - StageResult::kContinueAt;
            else if (r != StageResult::kWait) break;
        }
        EXPECT_EQ(a->GetCurrentStateId(), c.state);
        EXPECT_NEAR(GameClock::gameTime - start, c.after, 0.051f);
        EXPECT_FLOAT_EQ(a->m_speedFactor, 1.0f);
        if (c.end == End::kWall) {
            a->m_stateThread.RunStates();
            EXPECT_EQ(a->GetCurrentActivity(), Act("STUN"));
            EXPECT_TRUE(a->IsStunned());
        }
        m_container->Clear();
    }
}

TEST_F(AnnihilatorTest, AGallopingRamSweepsIntoAWallAndMarksTheStaticHit) {
    Annihilator* a = Rammer();
    Place("wall", {0, 1.5f, -5}, {3, 2, 0.3f});
    a->PlayActivity(Act("GALLOP"), true);
    a->UpdateSwings(0.05f);  // the swing starts on the head's place
    EXPECT_TRUE(a->m_ramAttack.IsActive());
    for (int i = 0; i < 20 && !a->m_staticHited; ++i) {
        a->SetPosition(a->GetPos() + Vec3{0, 0, -0.2f});
        a->UpdateSwings(0.05f);
        if (!a->m_ramAttack.IsActive()) a->UpdateSwings(0.05f);
    }
    EXPECT_TRUE(a->m_staticHited);
    // Standing, only the hip sweeps: the ram is off.
    a->PlayActivity(Act("IDLE"), true);
    a->UpdateSwings(0.05f);
    EXPECT_FALSE(a->m_ramAttack.IsActive());
    EXPECT_TRUE(a->m_hipAttack.IsActive());
}

TEST_F(AnnihilatorTest, TheHipPushesThePlayerUnharmedAndAGallopThrowsHimFortyFiveDegreesAside) {
    using monster_math::Heading;
    Annihilator* a = Rammer();
    PlayerCharacter* p = PlayerAt({2, 0, -2});
    const float health = p->GetHealth();
    a->PlayActivity(Act("ROT_LEFT"), true);
    a->StrikeWithHip(p);
    EXPECT_FLOAT_EQ(p->GetHealth(), health);
    EXPECT_NEAR(Heading(p->m_castedAwayDir), 45.0f, 0.5f);  // straight away from the hip
    // A walking ram leaves the player be; a galloping one throws him aside.
    a->m_ramAttack.sweepDirection = {0, 0, -1};
    p->m_castedAwayDir = {};
    a->PlayActivity(Act("WALK"), true);
    a->StrikeWithRam(p);
    EXPECT_EQ(p->m_castedAwayDir, Vec3{});
    for (float side : {1.0f, -1.0f}) {
        p->SetPosition({2 * side, 0, -2});
        a->PlayActivity(Act("GALLOP"), true);
        a->StrikeWithRam(p);
        EXPECT_FLOAT_EQ(p->GetHealth(), health);
        EXPECT_NEAR(Heading(p->m_castedAwayDir), 45.0f * side, 0.5f) << side;
    }
    // A rammed monster takes its whole health.
    RecordingMonster* victim = Monster({-2, 0, -2}, "stranger");
    a->StrikeWithRam(victim);
    EXPECT_TRUE(victim->IsDead());
}

TEST_F(AnnihilatorTest, TheStampReachNeedsSightAndACertainShotNeverRams) {
    Annihilator* a = Rammer();
    PlayerCharacter* p = PlayerAt({0, 0, -3});
    a->SetCurrentEnemy(p);
    a->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySeen);
    a->UpdateAttackFlags();
    EXPECT_FALSE(a->m_flagsC & MonsterFlagC::kInAttackReach);
    a->m_flagsC |= MonsterFlagC::kEnemySeen;
    a->UpdateAttackFlags();
    EXPECT_TRUE(a->m_flagsC & MonsterFlagC::kInAttackReach);
    EXPECT_EQ(a->SelectCombatState(), AnnihilatorState::kStampAttack);
    // Farther: flight below 8, facing beyond 25 degrees, then the draw.
    p->SetPosition({0, 0, -6});
    a->m_flagsC = MonsterFlagC::kEnemySeen;
    a->m_distToEnemy = 6.0f;
    EXPECT_EQ(a->SelectCombatState(), AnnihilatorState::kFlee);
    a->m_distToEnemy = 12.0f;
    a->m_yawToEnemy = 30.0f;
    EXPECT_EQ(a->SelectCombatState(), MonsterState::kFaceEnemy);
    a->m_yawToEnemy = 0.0f;
    Annihilator* sure = Rammer("sure_shot");
    sure->SetCurrentEnemy(p);
    sure->m_distToEnemy = 12.0f;
    sure->m_flagsC = MonsterFlagC::kEnemySeen | MonsterFlagC::kCanRangeAttack;
    a->m_flagsC = sure->m_flagsC;
    int ranged = 0, rams = 0, others = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(sure->SelectCombatState(), AnnihilatorState::kRangeAttack);
        const int s = a->SelectCombatState();
        ranged += s == AnnihilatorState::kRangeAttack;
        rams += s == AnnihilatorState::kRamAttack;
        others += s != AnnihilatorState::kRangeAttack && s != AnnihilatorState::kRamAttack;
    }
    EXPECT_GT(ranged, rams);  // 0.8 of the draws fire
    EXPECT_GT(rams, 0);
    EXPECT_EQ(others, 0);
    // Without a shot the draw is a threat or a search for one.
    a->m_flagsC = MonsterFlagC::kEnemySeen;
    for (int i = 0; i < 20; ++i) {
        const int s = a->SelectCombatState();
        EXPECT_TRUE(s == AnnihilatorState::kThreat || s == AnnihilatorState::kEstablishLineOfFire) << s;
    }
}

TEST_F(AnnihilatorTest, FlightEndsAfterFourSecondsOrOnceTheEnemyIsFar) {
    Annihilator* a = Rammer();
    PlayerCharacter* p = PlayerAt({0, 0, -10});
    a->SetCurrentEnemy(p);
    a->m_distToEnemy = 10.0f;
    int stage = 0;
    a->StateFlee(stage);  // no graph here: the wander fails and it leaves
    EXPECT_NEAR(a->m_stateTimer, GameClock::gameTime + 4.0f, 1e-4f);
    EXPECT_EQ(a->GetCurrentStateId(), MonsterState::kCombat);
    stage = 2;
    a->m_flagsB = 0;
    EXPECT_EQ(a->StateFlee(stage), StageResult::kWait);
    a->m_flagsB = MonsterFlagB::kGoalReached;
    EXPECT_EQ(a->StateFlee(stage), StageResult::kContinueAt + 1);  // a new wander
    a->m_flagsB = 0;
    Advance(4.0f);
    a->StateFlee(stage);
    EXPECT_EQ(a->GetCurrentStateId(), MonsterState::kCombat);
    // Beyond 0.8 of the aware distance (30) the flight is over at once.
    a->m_stateTimer = GameClock::gameTime + 4.0f;
    a->m_distToEnemy = 24.5f;
    a->m_stateThread.ClearStates();
    a->StateFlee(stage);
    EXPECT_EQ(a->GetCurrentStateId(), MonsterState::kCombat);
}

TEST_F(AnnihilatorTest, PainShowsTheDamageLevelAndTheBoltIsAimedWithinTenDegrees) {
    Annihilator* a = Rammer();
    EXPECT_EQ(a->GetCharacterType(), 32);
    EXPECT_TRUE(a->ShouldGib(Hit(1, DamageType::kBullet), false));
    a->TakeDamage(Hit(25, DamageType::kBullet));
    EXPECT_FLOAT_EQ(a->m_damageLevel, (1.0f - 75.0f / 100.0f) * 4.0f);
    // An aiming point just off the bone's axis: the bolt flies at it.
    const Vec3 muzzle = a->GetBoneTransform(a->m_fireBone).GetTranslation();
    // The model cannot turn its head: the aim's tracked yaw turns the gun's
    // axis. A point 26.6 degrees to the right is shot at once the aim has
    // turned there (within ten degrees), not while it still looks ahead.
    struct Case {
        float offset, aimYaw;
        bool aimed;
    };
    for (const Case& c : {Case{0.5f, 0, true}, Case{5.0f, 0, false}, Case{5.0f, -20, true}, Case{5.0f, -10, false},
                          Case{-5.0f, -20, false}}) {
        const float offset = c.offset;
        const bool aimed = c.aimed;
        a->m_poseParameters[4] = c.aimYaw;
        a->m_curAimingPoint = muzzle + Vec3{offset, 0, -10};
        a->FireProjectile();
        std::vector<BaseEntity*> bolts = OfDef("AnnihilatorProjectile");
        ASSERT_EQ(bolts.size(), 1u);
        auto* b = DisrupterProjectile::Cast(bolts[0]);
        EXPECT_EQ(b->GetOwner(), a);
        const Vec3 want = aimed ? (a->m_curAimingPoint - muzzle).GetNormalized() : Vec3{0, 0, -1};
        EXPECT_GT(b->GetDirection().Dot(want), 0.9999f) << offset << " " << c.aimYaw;
        b->Remove();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(AnnihilatorTest, TheStampHurtsTheNonFriendlyCharactersWithinItsReach) {
    Annihilator* a = Rammer();
    PlayerCharacter* p = PlayerAt({0, 0, -3});
    RecordingMonster* mate = Monster({2, 0, 0});             // group 1: a friend
    RecordingMonster* near = Monster({-3, 0, 0}, "stranger");  // group 2: neutral, not friendly
    RecordingMonster* far = Monster({0, 0, 6}, "stranger");
    const float health = p->GetHealth();
    a->Stamp();
    EXPECT_FLOAT_EQ(p->GetHealth(), health - 100.0f < 0 ? 0.0f : health - 100.0f);
    EXPECT_FLOAT_EQ(mate->GetHealth(), 100.0f);
    EXPECT_TRUE(near->IsDead());
    EXPECT_FLOAT_EQ(far->GetHealth(), 100.0f);
}

}  // namespace
}  // namespace vk2::ai::test
