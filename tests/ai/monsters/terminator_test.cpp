// The Terminator: the lethal-hit rule and the kneel, its gun (spawn, spin
// timeout, aim), the swings by yaw and the death reaction.
#include <cmath>

#include "actors/weapons/firearms.h"
#include "close_kinds_fixture.h"
#include "entity/entity_render.h"
#include "render/material/technique.h"

namespace vk2::ai::test {
namespace {

class TerminatorTest : public CloseKindsTest {
protected:
    void SetUp() override {
        CloseKindsTest::SetUp();
        // The cvar is shared by the whole process, so TearDown puts it back to 0 before the base
        // fixture goes, and other suites do not inherit it.
        cvars::npc_ignoreDormant.SetInt(1);
    }
    void TearDown() override {
        cvars::npc_ignoreDormant.SetInt(0);
        CloseKindsTest::TearDown();
    }
};

TEST_F(TerminatorTest, LethalHitsLeaveOnePointUntilAnExplosionFinishesItDown) {
    PlayerCharacter* player = PlayerAt({0, 0, -5});
    struct Case {
        const char* name;
        float health;
        bool down;
        uint32_t type;
        float amount;
        // Compared only while the terminator lives; in the rows that end in death the value is not
        // read.
        float after;
        bool dead;
    };
    const Case cases[] = {
        {"a huge bullet hit", 100, false, DamageType::kBullet, 1000, 1, false},
        {"an explosion while standing", 100, false, DamageType::kExplosion, 1000, 1, false},
        {"a bullet while down", 1, true, DamageType::kBullet, 40, 1, false},
        {"an explosion while down", 1, true, DamageType::kExplosion, 40, 0, true},
        {"a gibbing explosive bullet", 100, false, DamageType::kExplosiveBullet | DamageType::kAlwaysGib, 1000, 0, true},
        // Below one point a cut never heals.
        {"a bullet below one point", 0.5f, true, DamageType::kBullet, 10, 0.5f, false},
        {"a small hit", 100, false, DamageType::kBullet, 10, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
        ASSERT_NE(t, nullptr);
        t->SetHealth(c.health);
        // Here m_pain is the down state. Setting it by hand starts a row already down, without
        // playing the hit that would have led there.
        t->m_pain = c.down;
        t->TakeDamage(Hit(c.amount, c.type, player));
        EXPECT_EQ(t->IsDead(), c.dead);
        if (!c.dead) {
            EXPECT_FLOAT_EQ(t->GetHealth(), c.after);
            // A hit puts the terminator down when it would leave one point or less: 1000 >= 99
            // does, 10 >= 99 does not. One that was already down stays down.
            EXPECT_EQ(t->m_pain, c.down || c.amount >= c.health - 1.0f);
        }
        // Every row spawns at the same place, so the last terminator is removed and deleted before
        // the next appears.
        t->Remove();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(TerminatorTest, KneelsAfterAHugeHitAndRisesWithTheRestoredHealth) {
    Floor();
    PlayerCharacter* player = PlayerAt({0, 0, -20});
    Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
    ASSERT_NE(t, nullptr);
    t->TakeDamage(Hit(1000, DamageType::kBullet, player));
    ASSERT_TRUE(t->m_pain);
    t->SetState(MonsterState::kCombat, true);
    std::vector<int> seen;
    const bool rose = RunUntil(t, 5.0f, [&] {
        const int a = t->GetCurrentActivity();
        // An activity is recorded only when it changes, so the list holds the sequence and not one
        // entry for every step.
        if (seen.empty() || seen.back() != a) seen.push_back(a);
        return a == TerminatorActivity::kKneeHurtUp;
    });
    ASSERT_TRUE(rose);
    const std::vector<int> kneel = {TerminatorActivity::kKneeHurtDown, TerminatorActivity::kKneeHurt,
                                    TerminatorActivity::kKneeHurtUp};
    std::vector<int> order;
    // Other activities in between are filtered out, but a repeat or a wrong order among the three
    // kneeling ones still breaks the comparison.
    for (int a : seen)
        if (a == kneel[0] || a == kneel[1] || a == kneel[2]) order.push_back(a);
    EXPECT_EQ(order, kneel);
    // The pain state has to be over by the time the rise begins, not only when it is finished.
    EXPECT_FALSE(t->m_pain);
    // "restore_health" 150 is above the maximum of 100: the maximum rises.
    EXPECT_FLOAT_EQ(t->GetHealth(), 150.0f);
    EXPECT_FLOAT_EQ(t->GetMaxHealth(), 150.0f);
}

TEST_F(TerminatorTest, WithoutAGunItLogsAndLivesOn) {
    // The failure is logged during the spawn, so the capture has to be in place before it.
    LogCapture log;
    Terminator* t = Kind<Terminator>("bare_terminator", {0, 0, 0}, "t800");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetGun(), nullptr);
    bool logged = false;
    for (const auto& line : log.Entries()) logged = logged || line.text.find("'t800': Can't spawn weapon") != std::string::npos;
    EXPECT_TRUE(logged);
    // Both calls normally reach for the gun and must get through without one. The timeout staying
    // at 0 shows that no spin was started.
    t->SpinGun();
    t->SelectActivity();
    EXPECT_FLOAT_EQ(t->m_prepareFireTimeout, 0.0f);
}

TEST_F(TerminatorTest, AGunSpunUpButNeverFiredStopsThreeToFiveSecondsLater) {
    // The delay is drawn at random, so fixed seeds make the runs repeatable while still trying
    // more than one draw.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
        ASSERT_NE(t, nullptr);
        WeaponChainGun* gun = t->GetGun();
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->GetParent(), t);
        t->SpinGun();
        EXPECT_FALSE(t->m_isFiring);
        const float timeout = t->m_prepareFireTimeout;
        EXPECT_GE(timeout, 3.0f);
        EXPECT_LE(timeout, 5.0f);
        GameClock::delta = 0.05f;
        float elapsed = 0.0f;
        // The limit of 6 s lies above the longest allowed delay of 5 s, so a gun that never stops
        // fails the test instead of hanging it.
        while (!t->m_isFiring && elapsed < 6.0f) {
            t->Update();
            elapsed += GameClock::delta;
        }
        EXPECT_TRUE(t->m_isFiring);
        // Time is counted in steps of 0.05 s, so the end may be noticed up to one step late; the
        // tolerance is just above that.
        EXPECT_NEAR(elapsed, timeout, 0.06f);
        EXPECT_EQ(gun->m_state, ChainGunState::kIdle);
        t->Remove();
    }
}

TEST_F(TerminatorTest, TheSwingTurnsBackBeyondNinetyDegrees) {
    struct Case {
        float yaw;
        int activity;
    };
    // The sign of the yaw picks the side and its size picks the plain or the backward swing.
    // Exactly -90 still gives the plain one, so the limit itself does not count as behind.
    const Case cases[] = {{-30, TerminatorActivity::kAttackRotLeft},
                          {30, TerminatorActivity::kAttackRotRight},
                          {-120, TerminatorActivity::kAttackRotBackLeft},
                          {120, TerminatorActivity::kAttackRotBackRight},
                          {-90, TerminatorActivity::kAttackRotLeft}};
    Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        t->m_yawToEnemy = c.yaw;
        // A fresh stage for each case makes the state start its swing anew on the one terminator
        // they all share.
        int stage = 0;
        t->StateMeleeAttack(stage);
        EXPECT_EQ(t->GetCurrentActivity(), c.activity) << c.yaw;
    }
}

TEST_F(TerminatorTest, TheTorsoTurnsAtSixtyDegreesASecondUpToFortyFive) {
    Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
    ASSERT_NE(t, nullptr);
    // An enemy straight to the right, level with the gun.
    PlayerCharacter* player = PlayerAt({20, 0, 0});
    t->m_enemy = player->GetHandle();
    t->m_enemyLastKnownPos = player->GetPos();
    GameClock::delta = 0.1f;
    float last = 0.0f;
    // At 60 degrees a second a step of 0.1 s may turn the torso by 6 degrees. Twelve steps would
    // allow 72, so the 45 degree limit, reached in the eighth, has to stop it although the enemy
    // stands at 90.
    for (int i = 0; i < 12; ++i) {
        t->SelectActivity();
        const float yaw = t->m_poseParameters[4];
        EXPECT_LE(std::fabs(yaw - last), 6.0f + 1e-3f) << i;
        EXPECT_LE(std::fabs(yaw), 45.0f + 1e-4f) << i;
        last = yaw;
    }
    // Only the size is checked, so the test does not fix which sign stands for the right-hand
    // side.
    EXPECT_NEAR(std::fabs(last), 45.0f, 1e-3f);
}

TEST_F(TerminatorTest, DeathBurstsUnlessLowViolenceOrAFatalityWhichDissolve) {
    PlayerCharacter* player = PlayerAt({0, 0, -1});
    struct Case {
        bool low;
        bool fatality;
        bool dissolves;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(c.low * 2 + c.fatality);
        cvars::lowViolence.SetInt(c.low ? 1 : 0);
        Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
        ASSERT_NE(t, nullptr);
        if (c.fatality) {
            // The fatality is tried on a terminator that is already down with one point left, the
            // same condition the explosion below needs to kill it.
            t->m_pain = true;
            t->SetHealth(1);
            t->OnFatalityStart(player);
            EXPECT_EQ(t->GetCurrentActivity(), TerminatorActivity::kFatality);
            t->OnFatalityEnd(player);
        } else {
            t->SetHealth(1);
            t->m_pain = true;
            // Only an explosion finishes a terminator that is down; a bullet would leave it at one
            // point and the death reaction would never start.
            t->TakeDamage(Hit(50, DamageType::kExplosion, player));
        }
        ASSERT_TRUE(t->IsDead());
        if (c.dissolves) {
            EXPECT_FALSE(t->IsRemoved());
            EXPECT_EQ(t->GetCurrentStateId(), MonsterState::kDissolve);
            // The dissolve takes a second.
            Run(t, 0.9f);
            EXPECT_FALSE(t->IsRemoved());
            Run(t, 0.2f);
        }
        EXPECT_TRUE(t->IsRemoved());
        m_container->DeleteRemovedEntities();
    }
    // The cvar outlives the test, so the level set by the last cases is taken back here.
    cvars::lowViolence.SetInt(0);
}

struct DissolveLog {
    std::vector<std::pair<int, uint32_t>> pins;
    std::vector<std::pair<int, float>> params;
    // One shared log for the whole process, so that the hooks, whose lambdas capture nothing, can
    // reach it. The test clears it at its start.
    static DissolveLog& Get() {
        static DissolveLog log;
        return log;
    }
};

TEST_F(TerminatorTest, TheDissolveSetsThePinAndRampsTheParameterOverASecond) {
    // The hooks are global; the ones in place are kept here and put back at the end.
    const EntityRenderHooks saved = GetEntityRenderHooks();
    DissolveLog::Get() = DissolveLog{};
    EntityRenderHooks hooks;
    // The render instance is only a handle here. A heap-allocated int gives each one its own
    // address, and release deletes what create made, so the two must stay a pair.
    hooks.create = []() -> void* { return new int(0); };
    hooks.release = [](void* p) { delete static_cast<int*>(p); };
    hooks.setPin = [](void*, int pin, uint32_t value) { DissolveLog::Get().pins.emplace_back(pin, value); };
    hooks.setMaterialParam = [](void*, int slot, float value) { DissolveLog::Get().params.emplace_back(slot, value); };
    // Installed before the terminator spawns, so that its render instance and its gun's are made
    // by these hooks and not by the saved ones.
    SetEntityRenderHooks(hooks);
    cvars::lowViolence.SetInt(1);
    PlayerCharacter* player = PlayerAt({0, 0, -1});
    Terminator* t = Kind<Terminator>("terminator", {0, 0, 0});
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetGun(), nullptr);
    t->m_pain = true;
    t->SetHealth(1);
    t->TakeDamage(Hit(50, DamageType::kExplosion, player));
    Run(t, 0.5f);
    const DissolveLog& log = DissolveLog::Get();
    // Pin 13 at 1 on the monster and on its gun.
    int pins = 0;
    for (const auto& [pin, value] : log.pins) pins += pin == rend::kPinUser2 && value == 1u ? 1 : 0;
    EXPECT_EQ(pins, 2);
    std::vector<float> ramp;
    for (const auto& [slot, value] : log.params)
        if (slot == 1) ramp.push_back(value);
    ASSERT_GE(ramp.size(), 4u);
    // The monster and its gun each write the parameter, so the entries come in pairs and both
    // begin at -0.1.
    EXPECT_FLOAT_EQ(ramp[0], -0.1f);
    EXPECT_FLOAT_EQ(ramp[1], -0.1f);
    // Comparing with the entry two places back keeps each comparison on the same one of the two,
    // and the value may only rise.
    for (size_t i = 3; i < ramp.size(); ++i) EXPECT_GE(ramp[i], ramp[i - 2] - 1e-5f);
    // Half a second into a dissolve of one second the parameter should be near 0.5; the tolerance
    // covers the length of a step.
    EXPECT_NEAR(ramp.back(), 0.5f, 0.06f);
    Run(t, 0.6f);
    EXPECT_TRUE(t->IsRemoved());
    cvars::lowViolence.SetInt(0);
    // The entities have to go before the saved hooks return, because their render instances were
    // made by this test's create and must be freed by its release.
    m_container->Clear();
    SetEntityRenderHooks(saved);
}

}  // namespace
}  // namespace vk2::ai::test
