// The player's damage: undying, the pain effect's three seconds, the
// knock-back by a blast, rage's damage scale, poison, a refused NaN, the
// bodies it jumps into, the ringing ears, and death with its messages,
// script calls, event and removal.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "entity/damage_info.h"
#include "platform/random.h"
#include "player_combat_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Swaps the script's PostEffects for counting stubs, so that a test can read through Calls how
// often the player reached into Lua, and builds its blows with Hit. The expected healths below all
// start from 100.
class PlayerDamageTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The calls table is made anew in every SetUp, so no count carries over from another test.
        // StartPain also keeps its argument as strength, and PlayerDeath answers true to its
        // caller.
        ASSERT_TRUE(Run(R"(
            calls = {}
            PostEffects = {
                StartPain = function(s) calls.StartPain = (calls.StartPain or 0) + 1 calls.strength = s end,
                PlayerDeath = function() calls.PlayerDeath = (calls.PlayerDeath or 0) + 1 return true end,
            }
        )"));
        Frames(1);
    }
    // A function that was never called leaves nil in the table, which "or 0" turns into 0. Because
    // atoi cuts off fractions, strength has to be read through Show: its 0.5 would come back as 0
    // here.
    int Calls(const char* name) { return std::atoi(Show(std::string("calls.") + name + " or 0").c_str()); }
    static DamageInfo Hit(float amount, uint32_t type, const Vec3& point = {}, const Vec3& direction = {0, 0, 1}) {
        DamageInfo d;
        d.InitWithDirection(direction, point, amount, nullptr, nullptr, type);
        return d;
    }
};

// 1000 points against 100 health would end at -900, but undying holds the health at 1. The blow
// still counts as pain, so the time is stamped and the effect runs.
TEST_F(PlayerDamageTest, UndyingKeepsOneHealthAndHurts) {
    m_player->undying = true;
    m_player->TakeDamage(Hit(1000.0f, DamageType::kClub));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 1.0f);
    EXPECT_FALSE(m_player->IsDead());
    EXPECT_FLOAT_EQ(m_player->m_lastPainTime, GameClock::gameTime);
    EXPECT_EQ(Calls("StartPain"), 1);
}

TEST_F(PlayerDamageTest, ThePainEffectStartsOnceInThreeSecondsAndNotForPoison) {
    m_player->TakeDamage(Hit(15.0f, DamageType::kBullet));
    EXPECT_EQ(Calls("StartPain"), 1);
    EXPECT_EQ(Show("calls.strength"), "0.5");
    // One second later is inside the three-second window: the count stays at 1, yet m_lastPainTime
    // moves on to the second hit.
    GameClock::gameTime += 1.0f;
    m_player->TakeDamage(Hit(15.0f, DamageType::kBullet));
    EXPECT_EQ(Calls("StartPain"), 1);
    EXPECT_FLOAT_EQ(m_player->m_lastPainTime, GameClock::gameTime);
    // Five more seconds put the next hit well outside the window, so the unchanged count can only
    // come from the poison type.
    GameClock::gameTime += 5.0f;
    m_player->TakeDamage(Hit(5.0f, DamageType::kPoison));
    EXPECT_EQ(Calls("StartPain"), 1) << "poison hurts without the effect";
    EXPECT_FLOAT_EQ(m_player->m_lastPainTime, GameClock::gameTime);
    // 100 - 15 - 15 - 5 = 65: a suppressed effect does not soften the damage.
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 65.0f);
}

TEST_F(PlayerDamageTest, ABigBlastKnocksBackExceptOnATurret) {
    // The rows 21 and 19 bracket the blast strength that throws the player. The 5-point club shows
    // that kCastTargetAway throws him at an amount far below that, and the last row that a turret
    // holds him even against 30.
    struct Case {
        float amount;
        uint32_t type;
        bool turret, knocked;
    };
    CombatMonster* seat = Monster({5, 0, 5});
    for (const Case& c : {Case{21, DamageType::kExplosion, false, true}, Case{19, DamageType::kExplosion, false, false},
                          Case{5, DamageType::kClub | DamageType::kCastTargetAway, false, true},
                          Case{30, DamageType::kExplosion, true, false}}) {
        // One player serves all four rows, so health, state and turret are set again before each
        // hit.
        m_player->SetHealth(100.0f);
        m_player->m_stateThread.SwitchState(PlayerState::kIdle);
        m_player->m_turret = c.turret ? seat->GetHandle() : kNoEntity;
        Frames(1);
        // The blast lies 30 units along +z but its direction is +x. Expecting (1, 0, 0) below
        // therefore proves that the flight follows the direction of the damage and not the offset
        // from its point.
        m_player->TakeDamage(Hit(c.amount, c.type, m_player->GetPos() + Vec3{0, 0, 30}, {1, 0, 0}));
        // The turret is let go before the next frame, so a refused knock-back must have been
        // decided inside TakeDamage.
        m_player->m_turret = kNoEntity;
        Frames(1);
        EXPECT_EQ(State() == PlayerState::kCastedAway, c.knocked) << c.amount << " " << c.type;
        if (c.knocked) {
            EXPECT_TRUE(NearVec(m_player->m_castedAwayDir, {1, 0, 0}));
        }
        // Without this the row after a thrown one would begin in kCastedAway and pass or fail for
        // the wrong reason.
        m_player->m_stateThread.SwitchState(PlayerState::kIdle);
        m_player->m_isCastedAway = false;
    }
}

TEST_F(PlayerDamageTest, RageTakesNoBladeOrBulletDamageAtScaleZeroButBlastsStillHurt) {
    m_player->rageMode = true;
    m_player->m_rageObtainedDamageScale = 0.0f;
    // Five hits of 10 would leave 50 if the scale were ignored. The explosive bullet is scaled
    // like the others, while the plain explosion below takes its full 10.
    for (uint32_t type : {DamageType::kSword, DamageType::kBullet, DamageType::kClub, DamageType::kPlasma,
                          DamageType::kExplosiveBullet})
        m_player->TakeDamage(Hit(10.0f, type));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
    m_player->TakeDamage(Hit(10.0f, DamageType::kExplosion));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 90.0f);
    m_player->rageMode = false;
}

TEST_F(PlayerDamageTest, ANanDamageIsRefusedAndLogged) {
    LogCapture log;
    // Every comparison with a NaN is false, so once in the health it would slip past checks such
    // as "below zero" and stay there through each later subtraction.
    m_player->TakeDamage(Hit(std::numeric_limits<float>::quiet_NaN(), DamageType::kBullet));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
    // Checked before the infinite hit, so the logged line belongs to the NaN.
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "no finite amount"));
    m_player->TakeDamage(Hit(std::numeric_limits<float>::infinity(), DamageType::kBullet));
    EXPECT_FLOAT_EQ(m_player->GetHealth(), 100.0f);
    EXPECT_FALSE(m_player->IsDead());
}

TEST_F(PlayerDamageTest, JumpingIntoAMonsterHurtsItAlongTheJump) {
    CombatMonster* monster = Monster({0, 0, -1});
    ASSERT_NE(monster, nullptr);
    // Stage 0 is the player not jumping: the same bump that hurts at stage 3 does nothing here.
    m_player->m_jumpStage = 0;
    m_player->OnBumpEntity(monster, {0, 0, -6});
    EXPECT_TRUE(monster->damage.empty());
    m_player->m_jumpStage = 3;
    m_player->OnBumpEntity(monster, {0, 0, -6});
    ASSERT_EQ(monster->damage.size(), 1u);
    const DamageInfo& d = monster->damage[0];
    // The amount is the length of the vector passed in, 6 for (0, 0, -6), and the direction is
    // that vector normalised. The type carries kCastTargetAway, the flag that throws the player
    // himself in the knock-back test.
    EXPECT_FLOAT_EQ(d.amount, 6.0f);
    EXPECT_EQ(d.type, DamageType::kPhysics | DamageType::kCastTargetAway);
    EXPECT_TRUE(NearVec(d.direction, {0, 0, -1}));
    EXPECT_EQ(d.attacker, m_player);
    // Straight down: along the offset to the monster.
    m_player->m_jumpStage = 2;
    m_player->OnBumpEntity(monster, {0, -6, 0});
    ASSERT_EQ(monster->damage.size(), 2u);
    EXPECT_TRUE(NearVec(monster->damage[1].direction, (monster->GetPos() - m_player->GetPos()).GetNormalized(), 1e-4f));
}

TEST_F(PlayerDamageTest, ANearBlastSometimesRingsTheEarsForTwoAndAHalfSeconds) {
    // A fixed seed makes the 400 rolls below come out the same in each run.
    plat::SeedRandom(7);
    const DamageInfo near = Hit(1.0f, DamageType::kExplosion, m_player->GetPos() + Vec3{6, 0, 0});
    const DamageInfo far = Hit(1.0f, DamageType::kExplosion, m_player->GetPos() + Vec3{11, 0, 0});
    int rang = 0;
    for (int i = 0; i < 400; ++i) {
        // Cleared in every round, so that the far blast is judged on its own and each near ring is
        // counted once.
        m_player->m_explosionRing = false;
        m_player->CheckExplosionRing(far);
        EXPECT_FALSE(m_player->m_explosionRing);
        m_player->CheckExplosionRing(near);
        rang += m_player->m_explosionRing ? 1 : 0;
    }
    // 21 in 100.
    EXPECT_GT(rang, 40);
    EXPECT_LT(rang, 130);
    m_player->m_explosionRing = false;
    const DamageInfo stunless = Hit(1.0f, DamageType::kExplosion | DamageType::kBlastNoStun, near.point);
    // At 21 in 100, fifty rolls would all miss less than once in 100000 runs, so silence here
    // means that kBlastNoStun suppressed the ring.
    for (int i = 0; i < 50; ++i) m_player->CheckExplosionRing(stunless);
    EXPECT_FALSE(m_player->m_explosionRing);
    m_player->m_explosionRing = true;
    m_player->m_explosionRingStarted = GameClock::gameTime;
    // 2.4 s is just short of the 2.5 s limit, and the further 0.2 s makes 2.6 and passes it.
    GameClock::gameTime += 2.4f;
    m_player->UpdateExplosionRing();
    EXPECT_TRUE(m_player->m_explosionRing);
    GameClock::gameTime += 0.2f;
    m_player->UpdateExplosionRing();
    EXPECT_FALSE(m_player->m_explosionRing);
    EXPECT_FLOAT_EQ(m_player->m_explosionRingStarted, -1.0f);
}

TEST_F(PlayerDamageTest, DeathTellsEveryoneAndRemovesThePlayer) {
    for (int32_t id : {50016, 50019}) ASSERT_TRUE(m_bus->Subscribe(m_probeSlot, id));
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="counter" Def="counter" Pos="0 0 0"/>
        <Entity Name="state" Def="EnvPlayerState" Pos="0 0 0">
          <ActionList Name="m_onPlayerKilled"><FireAction Target="counter" Action="Killed" TimesToFire="-1"/></ActionList>
        </Entity>)"));
    ASSERT_FALSE(m_player->IsDead());
    ASSERT_FALSE(m_player->IsRemoved());
    // Both are switched on so that the checks below can see death switch them off.
    m_player->rageMode = true;
    m_player->m_wantFire = true;
    m_player->TakeDamage(Hit(150.0f, DamageType::kFall));
    // 50016 was sent at once, 50019 waits for the next frame.
    EXPECT_EQ(m_probe.Of(50016).size(), 1u);
    // This has to come before Posted, which dispatches the queue and then empties the probe.
    EXPECT_TRUE(m_probe.Of(50019).empty());
    const auto use = Posted(50019);
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(use[0].a, -1);
    EXPECT_TRUE(m_player->IsDead());
    EXPECT_TRUE(m_player->IsRemoved());
    // 100 - 150 = -50: the health is not cut off at zero.
    EXPECT_FLOAT_EQ(m_player->GetHealth(), -50.0f);
    EXPECT_FALSE(m_player->rageMode);
    EXPECT_FALSE(m_player->m_wantFire);
    EXPECT_EQ(m_player->GetCurrentActivity(), kActivityNone);
    EXPECT_EQ(Calls("PlayerDeath"), 1);
    // The action list only queues its event; the counter receives "Killed" once the queue is run.
    Deliver();
    auto* counter = static_cast<EventCounter*>(m_container->GetEntityByName("counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->actions, std::vector<std::string>{"Killed"});
    // A dead player takes no second death; the health stops at -9999.
    m_player->TakeDamage(Hit(1e9f, DamageType::kBullet));
    EXPECT_EQ(Calls("PlayerDeath"), 1);
    EXPECT_FLOAT_EQ(m_player->GetHealth(), -9999.0f);
}

}  // namespace
}  // namespace vk2::ai::test
