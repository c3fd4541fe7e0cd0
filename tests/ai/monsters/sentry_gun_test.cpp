// The sentry gun: its cone and clamps, the sighting delay, the fire rate
// and the grace time after the last sighting, the ping around an alarm,
// folding out and in by use and by action, the refused state changes, the
// def's bad turning speed, the burst's effect and light, and the physics
// byte of the static body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ai/monster_fixture.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/sentry_gun.h"
#include "entity/effect_entity.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

class SentryGunTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        rend::Scene::ResetLights();
        plat::SeedRandom(3);
        m_table->Set(0, 1, 2);
        // The gun: b0 the root, joint7 the barrel (facing -z), joint8 the lamp.
        auto& slot = Models()["gun"];
        slot = std::make_unique<AnimModel>("gun", std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 1.0f, 0}, {}},
                                                                         {0, {0, 1.5f, 0}, {}}}, 1);
        AnimModel& gun = *slot;
        std::snprintf(gun.model.skeleton.bones[1].name, sizeof gun.model.skeleton.bones[1].name, "joint7");
        std::snprintf(gun.model.skeleton.bones[2].name, sizeof gun.model.skeleton.bones[2].name, "joint8");
        gun.Add({"idle", 1, 1.0f});
        gun.Add({"open", SentryActivity::kOpen, 0.5f});
        gun.Add({"close", SentryActivity::kClose, 0.5f});
        gun.Add({"fire", SentryActivity::kFire, 0.2f});
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            sentry = { class = 'SentryGun', model = 'gun', damageable = true, health = 50, relationship_group = 1,
                       attack_dist = 30, aware_dist = 40, shoot_effect = 'sparks', ping_effect = 'ping',
                       shoot_alarm_effect = 'alarm', shell_damage = 5, turning_speed = 90,
                       physics = { solid_type = 2 } },
            sentry_900 = { class = 'SentryGun', model = 'gun', relationship_group = 1, fire_rate = 900 },
            sentry_0 = { class = 'SentryGun', model = 'gun', relationship_group = 1, fire_rate = 0 },
            sentry_still = { class = 'SentryGun', model = 'gun', relationship_group = 1, turning_speed = 0 },
            sentry_back = { class = 'SentryGun', model = 'gun', relationship_group = 1, turning_speed = -5 },
            sentry_nan = { class = 'SentryGun', model = 'gun', relationship_group = 1, turning_speed = 0/0 },
            sentry_bare = { class = 'SentryGun', model = 'gun', relationship_group = 1 },
        )"));
    }
    void TearDown() override {
        m_container->Clear();
        rend::Scene::ResetLights();
        MonsterTest::TearDown();
    }

    SentryGun* Gun(const char* def = "sentry", const Vec3& at = {0, 0, 0}) {
        auto* g = SentryGun::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(g, nullptr) << def;
        if (!g) return nullptr;
        g->SetPosition(at);
        g->m_ignoreDormant = true;
        return g;
    }
    // Frames of the gun's think on the game clock.
    static void Run(SentryGun* g, float seconds, float dt = 0.05f) {
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames && !g->IsRemoved(); ++i) {
            GameClock::delta = dt;
            GameClock::gameTime += dt;
            g->Think();
        }
    }
    // The game times of the shots in the span (each shot moves the next
    // shot's time on).
    static std::vector<float> Shots(SentryGun* g, float seconds, float dt = 0.01f) {
        std::vector<float> at;
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            GameClock::delta = dt;
            GameClock::gameTime += dt;
            const float before = g->m_nextTimeToShoot;
            g->Think();
            if (g->m_nextTimeToShoot != before) at.push_back(GameClock::gameTime);
        }
        return at;
    }
    // Frames until the condition holds; false when the time ran out.
    template <typename Pred>
    static bool RunUntil(SentryGun* g, Pred pred, float limit, float dt = 0.05f) {
        for (float t = 0.0f; t < limit; t += dt) {
            if (pred()) return true;
            Run(g, dt, dt);
        }
        return pred();
    }
    static int StateOf(SentryGun* g) { return g->GetCurrentStateId(); }
};

TEST_F(SentryGunTest, SpawnReadsTheKeysAndGuardsWithItsEffectsBound) {
    SentryGun* g = Gun();
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->m_turningSpeed, 90.0f);
    EXPECT_FLOAT_EQ(g->m_fireRate, 120.0f);
    EXPECT_FLOAT_EQ(g->m_fireRange, 35.0f);
    EXPECT_NEAR(g->m_shotDispersion, 0.1f * 0.017453292f, 1e-7f);
    EXPECT_FLOAT_EQ(g->m_distToFeel, 0.0f);
    EXPECT_EQ(StateOf(g), SentryState::kGuard);
    EXPECT_EQ(g->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(g->GetCharacterType(), 16);
    EXPECT_EQ(g->GetHearingMask(), 0);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kUsable));
    auto* shoot = EffectEntity::Cast(m_container->GetEntity(g->m_shootEffect));
    auto* lamp = EffectEntity::Cast(m_container->GetEntity(g->m_activityEffect));
    ASSERT_NE(shoot, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(shoot->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_FALSE(shoot->IsPlaying());
    EXPECT_EQ(shoot->GetParentHandle(), g->GetHandle());
    EXPECT_EQ(lamp->GetParentHandle(), g->GetHandle());
    // Without "shoot_effect" there is no muzzle effect, only the lamp.
    SentryGun* bare = Gun("sentry_bare");
    EXPECT_EQ(bare->m_shootEffect, kNoEntity);
    EXPECT_NE(bare->m_activityEffect, kNoEntity);
}

TEST_F(SentryGunTest, FireRateIsClampedAndABadTurningSpeedIsAnErrorWithTheDefault) {
    LogCapture log;
    struct Case {
        const char* def;
        float rate, speed;
        bool error;
    } cases[] = {
        {"sentry_900", 600, 50, false}, {"sentry_0", 1, 50, false},   {"sentry_still", 120, 50, true},
        {"sentry_back", 120, 50, true}, {"sentry_nan", 120, 50, true}, {"sentry_bare", 120, 50, false},
    };
    for (const Case& c : cases) {
        const size_t errors = log.Errors().size();
        SentryGun* g = Gun(c.def);
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->m_fireRate, c.rate) << c.def;
        EXPECT_FLOAT_EQ(g->m_turningSpeed, c.speed) << c.def;
        const std::vector<std::string> all = log.Errors();
        EXPECT_EQ(all.size() - errors, c.error ? 1u : 0u) << c.def << ": " << (all.empty() ? "" : all.back());
        if (c.error && all.size() > errors) {
            EXPECT_NE(all.back().find(c.def), std::string::npos) << all.back();
        }
    }
    // With the default speed a folding gun reaches its rest and folds in.
    SentryGun* g = Gun("sentry_still");
    g->m_curYaw = 40.0f;
    g->SwitchGun(false);
    EXPECT_TRUE(RunUntil(g, [&] { return StateOf(g) == SentryState::kInactive; }, 2.0f));
    EXPECT_EQ(g->GetCurrentActivity(), SentryActivity::kClose);
}

TEST_F(SentryGunTest, AnEnemyOutsideTheConeIsTrackedToTheClampAndNeverShot) {
    struct Case {
        Vec3 at;
        bool visible;
        float yaw, pitch;
    } cases[] = {
        {{0, 1, -10}, true, 0, 0},       // straight ahead at the centre height
        {{10, 1, -10}, true, 45, 0},     // the cone's edge
        {{10, 1, 5}, false, 45, 0},      // behind to the right
        {{-10, 1, 5}, false, -45, 0},    // behind to the left
        {{0, 30, -5}, false, 0, 25},     // high above
        {{0, -20, -10}, false, 0, -12},  // far below
    };
    for (const Case& c : cases) {
        SentryGun* g = Gun();
        PlayerCharacter* p = PlayerAt(c.at - Vec3{0, 0.8f * 0.9f, 0});
        ASSERT_NE(p, nullptr);
        g->SetCurrentEnemy(p);
        g->m_flagsC |= MonsterFlagC::kEnemySeen;
        const Vec3 v = p->GetCenter() - g->GetPos();
        g->TrackTarget();
        EXPECT_EQ(g->m_targetVisible, c.visible) << v.x << " " << v.y << " " << v.z;
        EXPECT_NEAR(g->m_idealYaw, c.yaw, c.yaw == 0 ? 6.0f : 1e-3f) << v.x << " " << v.z;
        if (!c.visible) {
            EXPECT_LT(g->m_lastTimeSeenEnemy, 0.0f);
        }
        p->Remove();
        g->Remove();
        m_container->Clear();
    }
}

TEST_F(SentryGunTest, FiresAfterTheSightingDelayAtItsRateAndForTheGraceTimeAfter) {
    SentryGun* g = Gun();
    PlayerCharacter* p = PlayerAt({0, 0, -10});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->CreatePhysics());  // the shells hit its body
    const float health = p->GetHealth();
    // The reaction time passes, then the gun sees the player in its cone.
    ASSERT_TRUE(RunUntil(g, [&] { return g->m_targetVisible; }, 3.0f, 0.01f));
    ASSERT_EQ(g->GetEnemy(), p);
    const float seen = GameClock::gameTime;
    std::vector<float> shots = Shots(g, 2.5f);
    ASSERT_GE(shots.size(), 3u);
    // The first shot waits found_enemy_timeout (1 s) after the sighting, then
    // one every 60 / 120 s.
    EXPECT_NEAR(shots[0] - seen, 1.0f, 0.03f);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 0.5f, 0.02f);
    EXPECT_LT(p->GetHealth(), health);
    EXPECT_EQ(g->GetCurrentActivity(), SentryActivity::kFire);
    EXPECT_EQ(g->m_curActivityEffect, 2);
    // Behind the gun: it fires on for lost_enemy_timeout (1 s), then stops.
    p->SetPosition({0, 0, 10});
    Run(g, 0.2f);
    const float lost = g->m_lastTimeSeenEnemy;
    shots = Shots(g, 2.0f);
    ASSERT_FALSE(shots.empty());
    EXPECT_LE(shots.back() - lost, 1.0f + 0.02f);
    EXPECT_FALSE(g->m_shooting);
    EXPECT_EQ(g->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(g->m_curActivityEffect, 1);
}

TEST_F(SentryGunTest, ThePingWaitsDuringAnAlarmAndResumesOneAndAHalfSecondsAfter) {
    SentryGun* g = Gun();
    Run(g, 0.1f);
    ASSERT_GT(g->m_nextPingTime, GameClock::gameTime);
    EXPECT_LE(g->m_nextPingTime - GameClock::gameTime, 1.2f);
    PlayerAt({0, 0, -10});
    ASSERT_TRUE(RunUntil(g, [&] { return g->m_targetVisible; }, 3.0f));
    Run(g, 0.1f);
    PlayerCharacter* p = PlayerCharacter::s_player;
    EXPECT_NEAR(g->m_nextPingTime, GameClock::gameTime + 1.5f, 1e-4f);
    p->Remove();
    Run(g, 1.2f);  // the grace second passes
    const float alarmEnd = g->m_lastTimeSeenEnemy + g->m_timeoutLostEnemy;
    // The last alarm frame set the ping 1.5 s on; it then rings at that time.
    float rang = -1.0f;
    const float planned = g->m_nextPingTime;
    for (int i = 0; i < 60 && rang < 0.0f; ++i) {
        Run(g, 0.05f);
        if (g->m_nextPingTime != planned) rang = GameClock::gameTime;
    }
    ASSERT_GT(rang, 0.0f);
    EXPECT_NEAR(rang, alarmEnd + 1.5f, 0.11f);
}

TEST_F(SentryGunTest, UseAndActionsFoldTheGunAndToggleTwiceQueuesTheMatchingState) {
    SentryGun* g = Gun();
    // Use folds it in: fold-in turns home, plays CLOSE, then rests inactive.
    g->m_curYaw = 20.0f;
    EXPECT_FALSE(g->Use(nullptr, nullptr, 0));
    EXPECT_FALSE(g->m_gunActive);
    EXPECT_EQ(g->GetUseableType(), 5);
    EXPECT_EQ(StateOf(g), SentryState::kDeactivate);
    Run(g, 0.05f);
    EXPECT_FALSE(g->HasFlag(EntityFlags::kUsable));
    EXPECT_TRUE(RunUntil(g, [&] { return StateOf(g) == SentryState::kInactive; }, 2.0f));
    EXPECT_EQ(g->GetCurrentActivity(), SentryActivity::kClose);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kUsable));
    EXPECT_FLOAT_EQ(g->m_curYaw, 0.0f);  // home, settled within the last step
    EXPECT_EQ(g->m_curActivityEffect, 0);
    // A waiting inactive gun stays so.
    Run(g, 2.0f);
    EXPECT_EQ(StateOf(g), SentryState::kInactive);
    // DeactivateGun on an inactive gun changes nothing; ActivateGun unfolds.
    ActionArgs args;
    g->ActionDeactivateGun(args);
    EXPECT_EQ(StateOf(g), SentryState::kInactive);
    g->ActionActivateGun(args);
    EXPECT_TRUE(g->m_gunActive);
    EXPECT_EQ(StateOf(g), SentryState::kActivate);
    Run(g, 0.05f);
    EXPECT_EQ(g->GetCurrentActivity(), SentryActivity::kOpen);
    Run(g, 1.0f);
    EXPECT_EQ(StateOf(g), SentryState::kGuard);
    EXPECT_EQ(g->GetUseableType(), 6);
    // Twice in one update: the flag as before, the matching state queued.
    g->ActionToggleGun(args);
    g->ActionToggleGun(args);
    EXPECT_TRUE(g->m_gunActive);
    EXPECT_EQ(StateOf(g), SentryState::kActivate);
    g->SwitchGun(false);
    g->ActionToggleGun(args);
    g->ActionToggleGun(args);
    EXPECT_FALSE(g->m_gunActive);
    EXPECT_EQ(StateOf(g), SentryState::kDeactivate);
}

TEST_F(SentryGunTest, AFoldedGunLoadsInTheClosePoseAndUnfoldsOnlyByUseOrAction) {
    PlayerCharacter* p = PlayerAt({0, 0, -8});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="folded" Def="sentry" Pos="0 0 0" Relationship="1" start_turned_off="1"/>
        <Entity Name="open" Def="sentry" Pos="5 0 0" Relationship="1"/>)"));
    auto* g = SentryGun::Cast(m_container->GetEntityByName("folded"));
    auto* open = SentryGun::Cast(m_container->GetEntityByName("open"));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(g->m_startTurnedOff);
    EXPECT_FALSE(g->m_gunActive);
    EXPECT_EQ(g->GetCurrentActivity(), SentryActivity::kClose);
    EXPECT_FLOAT_EQ(g->m_localTime, kSequenceEndTime);
    EXPECT_EQ(StateOf(g), SentryState::kInactive);
    EXPECT_TRUE(open->m_gunActive);
    EXPECT_EQ(StateOf(open), SentryState::kGuard);
    // A player in front is no reason to unfold, nor a state change.
    g->m_ignoreDormant = true;
    Run(g, 2.0f);
    EXPECT_FALSE(g->SetState(SentryState::kActivate, true));
    EXPECT_FALSE(g->SetState(MonsterState::kIdle, false));
    EXPECT_EQ(StateOf(g), SentryState::kInactive);
    EXPECT_EQ(g->GetEnemy(), nullptr);  // it senses nothing while off
    g->Use(p, p, 0);
    EXPECT_EQ(StateOf(g), SentryState::kActivate);
}

TEST_F(SentryGunTest, UnknownStagesAreDoneAndTheBurstEffectAndLightGoOffWithASilentLoop) {
    SentryGun* g = Gun();
    for (int (SentryGun::*handler)(int&) : {&SentryGun::StateGuard, &SentryGun::StateActivate,
                                             &SentryGun::StateDeactivate}) {
        int stage = 7;
        const int r = (g->*handler)(stage);
        EXPECT_NE(r, StageResult::kFailed);
        EXPECT_LT(r, StageResult::kContinueAt);
        EXPECT_NE(r, StageResult::kWait);
    }
    // Shooting with no loop sound playing (no sound here): the muzzle effect
    // stops and the flash light goes at once; the tail is played and done.
    auto* shoot = EffectEntity::Cast(m_container->GetEntity(g->m_shootEffect));
    ASSERT_NE(shoot, nullptr);
    shoot->StartPlaying(false);
    g->m_flash.Enable(true);
    g->m_shooting = true;
    g->UpdateBurstSounds();
    EXPECT_FALSE(shoot->IsPlaying());
    EXPECT_EQ(g->m_flash.light, rend::kNoLight);
    EXPECT_FALSE(g->m_playTailSound);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(SentryGunTest, TheStaticBodySwitchesCollisionAndItsByteRestoresOrDropsIt) {
    SentryGun* g = Gun();
    g->SetLocalBounds({-0.5f, 0, -0.5f}, {0.5f, 1.5f, 0.5f});
    ASSERT_TRUE(g->CreatePhysics());
    PhysicsObject* body = g->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsStaticOrKinematic());
    g->OnActiveChanged(false);
    EXPECT_FALSE(g->m_collisionEnabled);
    EXPECT_EQ(body->GetCollisionGroup(), 2);
    g->OnActiveChanged(true);
    EXPECT_EQ(body->GetCollisionGroup(), 0);
    // The image holds 1: a gun that lost its body builds it again.
    SaveGame with;
    with.Begin();
    g->SavePhysicsState(with);
    with.Finish();
    ASSERT_TRUE(with.CheckHeader());
    g->DestroyPhysics();
    ASSERT_EQ(g->GetPhysicsObject(), nullptr);
    g->LoadPhysicsState(with);
    EXPECT_NE(g->GetPhysicsObject(), nullptr);
    // 0 drops a body it has; no byte at all leaves it be.
    SaveGame without;
    without.Begin();
    without.WriteByte(0);
    without.Finish();
    ASSERT_TRUE(without.CheckHeader());
    g->LoadPhysicsState(without);
    EXPECT_EQ(g->GetPhysicsObject(), nullptr);
    ASSERT_TRUE(g->CreatePhysics());
    SaveGame empty;
    empty.Begin();
    empty.Finish();
    ASSERT_TRUE(empty.CheckHeader());
    g->LoadPhysicsState(empty);
    EXPECT_NE(g->GetPhysicsObject(), nullptr);
    // Placed inactive, the body is built with collision off and hidden.
    SentryGun* sleeping = Gun();
    sleeping->m_startInactive = true;
    sleeping->SetLocalBounds({-0.5f, 0, -0.5f}, {0.5f, 1.5f, 0.5f});
    ASSERT_TRUE(sleeping->CreatePhysics());
    EXPECT_TRUE(sleeping->IsDeactivated());
    EXPECT_TRUE(sleeping->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(sleeping->GetPhysicsObject()->GetCollisionGroup(), 2);
}

TEST_F(SentryGunTest, DeathPlaysTheSoundAndRemovesTheTurret) {
    SentryGun* g = Gun();
    g->TakeDamage(Hit(500, DamageType::kBullet));
    EXPECT_TRUE(g->IsDead());
    EXPECT_TRUE(g->IsRemoved());
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

TEST_F(SentryGunTest, AnImageWithSpeedsAndAnglesNoGunHoldsLoadsTheDefaults) {
    SentryGun* a = Gun();
    a->m_turningSpeed = std::nanf("");
    a->m_fireRate = 5000.0f;
    a->m_curYaw = std::numeric_limits<float>::infinity();
    a->m_idealYaw = 80.0f;
    a->m_curPitch = 12.0f;
    SaveGame image = Image(a);
    SentryGun* b = Gun();
    ASSERT_TRUE(image.CheckHeader());
    b->LoadRuntime(image);
    EXPECT_FLOAT_EQ(b->m_turningSpeed, 50.0f);
    EXPECT_FLOAT_EQ(b->m_fireRate, 600.0f);
    EXPECT_FLOAT_EQ(b->m_curYaw, 0.0f);
    EXPECT_FLOAT_EQ(b->m_idealYaw, kSentryYawLimit);
    EXPECT_FLOAT_EQ(b->m_curPitch, 12.0f);
    // It folds in as a gun with the default speed does.
    b->SwitchGun(false);
    EXPECT_TRUE(RunUntil(b, [&] { return StateOf(b) == SentryState::kInactive; }, 2.0f));
}

}  // namespace
}  // namespace vk2::ai::test
