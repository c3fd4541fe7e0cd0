// The disrupter: the clear-shot band and cone with the aim's clamps, the
// yaw turn, the guard's delays around a shot lost and found again, the
// bolts its "ai_attack2" commands launch (owned, aimed within the dot),
// the missing fire bone, low-violence death and the refused state changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/disrupter_projectile.h"
#include "ai/monster_fixture.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/monster_kinds.h"
#include "entity/entity_list.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// The models' "fire" sequence is registered under this activity number and the tests wait for the
// same number from GetCurrentActivity, so the two uses must change together.
constexpr int kActFire = 15;

// Each test drives the disrupter by hand through one of three routes. Aim sets up an enemy and
// runs the real aim code, Tick forces the reach flag and runs only the state thread, and the
// launch test steps the animation alone. What a test sees is therefore limited to the part it
// steps.
class DisrupterTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        rend::Scene::ResetLights();
        // The fixed seed makes random draws repeat from run to run.
        plat::SeedRandom(5);
        m_table->Set(0, 1, 2);
        // b0 the root, Fire_01 the muzzle ahead at chest height; FIRE
        // launches at 0.25 s of each 0.5 s loop.
        for (const char* name : {"emplacement", "blind"}) {
            // The slot is a reference into the shared model map and is refilled for every test, so
            // a skeleton changed by one test does not reach the next.
            auto& slot = Models()[name];
            slot = std::make_unique<AnimModel>(name, std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 1.0f, -0.5f}, {}}},
                                               1);
            slot->Add({"idle", 1, 1.0f});
            slot->Add({"fire", kActFire, 0.5f, {}, 0.0f, 0.0f, {}, rend::kActivityCount, rend::kActivityCount,
                       {{0.25f, static_cast<uint32_t>(kDisrupterFireCommand)}}});
        }
        // Only "emplacement" gets the bone name. "blind" has the same two bones and the same fire
        // event, so a lookup of "Fire_01" is all that fails there.
        auto& fire = Models()["emplacement"]->model.skeleton.bones[1];
        std::snprintf(fire.name, sizeof fire.name, "Fire_01");
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            disrupter = { class = 'Disrupter', model = 'emplacement', damageable = true, health = 40,
                          relationship_group = 1, attack_dist = 20, turning_speed = 40,
                          found_enemy_timeout = 0.5, lost_enemy_timeout = 1.0, physics = { solid_type = 2 } },
            blind_disrupter = { class = 'Disrupter', model = 'blind', relationship_group = 1 },
            spiky_disrupter = { class = 'Disrupter', model = 'emplacement', relationship_group = 1,
                                turning_speed = -1 },
            DisrupterProjectile = { class = 'DisrupterProjectile', speed = 20 },
        )"));
    }
    void TearDown() override {
        // The entities go first, then the fade list and the lights, which are reached through
        // globals and would otherwise carry entries into the next test. The low-violence death
        // leaves such an entry. The base teardown comes last, mirroring SetUp.
        m_container->Clear();
        GetAutoFadeRemoveList().Clear();
        rend::Scene::ResetLights();
        MonsterTest::TearDown();
    }

    // A failed spawn or cast is recorded as a non-fatal failure naming the def, and null is
    // returned.
    Disrupter* Emplacement(const char* def = "disrupter") {
        auto* d = Disrupter::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(d, nullptr) << def;
        if (d) d->m_ignoreDormant = true;
        return d;
    }
    // The player put so that its centre lies at the yaw and distance from
    // the disrupter at the origin (level with it).
    PlayerCharacter* PlayerAtYaw(float yaw, float distance) {
        PlayerCharacter* p = PlayerAt({0, 0, 0});
        if (!p) return nullptr;
        // Degrees to radians. Yaw 0 looks along -z and positive yaw turns toward +x: yaw 50 at
        // distance 10 gives x 7.66 and z -6.43.
        const float a = yaw * 0.017453292f;
        // The centre's height is measured with the player at y 0 and then subtracted, which brings
        // the centre itself to y 0. Without this the pitch would change along with the yaw and
        // distance under test.
        const float lift = p->GetCenter().y;
        p->SetPosition({std::sin(a) * distance, -lift, -std::cos(a) * distance});
        return p;
    }
    // The seen flag has to be set before UpdateAttackFlags, because an unseen enemy never gives a
    // clear shot. The update then fills in the ideal angles that the tests read.
    void Aim(Disrupter* d, BaseEntity* enemy) {
        d->SetCurrentEnemy(enemy);
        d->m_flagsC |= MonsterFlagC::kEnemySeen;
        d->UpdateAttackFlags();
    }
    std::vector<DisrupterProjectile*> Bolts() const {
        std::vector<DisrupterProjectile*> out;
        for (BaseEntity* e : OfDef("DisrupterProjectile"))
            if (auto* b = DisrupterProjectile::Cast(e)) out.push_back(b);
        return out;
    }
    // Forces the reach flag to the wanted value instead of computing it, so the guard's timing can
    // be tested without a player. The clock moves before the states run, so they already see the
    // new time.
    static void Tick(Disrupter* d, bool clear, float dt = 0.05f) {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        if (clear) d->m_flagsC |= MonsterFlagC::kInAttackReach;
        else d->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kInAttackReach);
        d->m_stateThread.RunStates();
    }
};

TEST_F(DisrupterTest, TheClearShotNeedsTheBandAndTheConeAndTheAimIsClamped) {
    Disrupter* d = Emplacement();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCharacterType(), 4);
    EXPECT_EQ(d->GetHearingMask(), 0);
    EXPECT_FLOAT_EQ(d->m_turningSpeed, 40.0f);
    struct Case {
        float yaw, distance;
        bool clear;
        // The yaw expected after the update. Too near (0.5) or beyond attack_dist 20 (25) leaves
        // the old value. Inside the band the aim follows even without a clear shot: 60 is outside
        // the cone but is still aimed at, and 80 is cut to 65.
        float idealYaw;
    } cases[] = {
        {0, 10, true, 0},     {0, 0.5f, false, 99},  {0, 25, false, 99},  {50, 10, true, 50},
        {60, 10, false, 60},  {80, 10, false, 65},   {-80, 10, false, -65}, {0, 0.85f, true, 0},
    };
    for (const Case& c : cases) {
        // 99 lies beyond the clamp of 65, so no aim can produce it; finding it afterwards proves
        // that the yaw was not written.
        d->m_idealYaw = 99.0f;  // the angles stay outside the band
        PlayerCharacter* p = PlayerAtYaw(c.yaw, c.distance);
        ASSERT_NE(p, nullptr);
        Aim(d, p);
        EXPECT_EQ(d->HasClearShot(), c.clear) << c.yaw << " at " << c.distance;
        EXPECT_NEAR(d->m_idealYaw, c.idealYaw, 0.05f) << c.yaw << " at " << c.distance;
        p->Remove();
        // This also destroys the disrupter, hence the new one on the next line. The one spawned in
        // the last round serves the checks after the loop.
        m_container->Clear();
        d = Emplacement();
    }
    // Unseen, nothing is clear.
    PlayerCharacter* p = PlayerAtYaw(0, 10);
    d->SetCurrentEnemy(p);
    d->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kEnemySeen);
    d->UpdateAttackFlags();
    EXPECT_FALSE(d->HasClearShot());
    // A steep pitch is no clear shot and the aim stops at 40.
    p->SetPosition({0, 12, -4});
    Aim(d, p);
    EXPECT_FALSE(d->HasClearShot());
    EXPECT_FLOAT_EQ(d->m_idealPitch, 40.0f);
}

// Both targets lie outside the firing cone but inside the distance band, so the turn must go on
// while no shot is possible.
TEST_F(DisrupterTest, TheAimTurnsAtItsSpeedTowardYawSixtyUnfiredAndStopsAtSixtyFive) {
    for (float target : {60.0f, 80.0f}) {
        Disrupter* d = Emplacement();
        PlayerCharacter* p = PlayerAtYaw(target, 10);
        Aim(d, p);
        EXPECT_FALSE(d->HasClearShot());
        GameClock::delta = 0.5f;
        d->SelectActivity();
        EXPECT_FLOAT_EQ(d->m_poseParameters[4], 20.0f);  // 40 degrees per second
        // With delta still 0.5 each call may add 20 degrees: 20, 40, 60, and for the 80 degree
        // target 65. The remaining calls show that the yaw settles there without overshooting.
        for (int i = 0; i < 10; ++i) d->SelectActivity();
        EXPECT_NEAR(d->m_poseParameters[4], target == 60.0f ? 60.0f : 65.0f, 0.05f);
        p->Remove();
        m_container->Clear();
    }
}

TEST_F(DisrupterTest, TheGuardFiresAfterTheDelayAndAShotLostBrieflyWaitsANewDelay) {
    Disrupter* d = Emplacement();
    Tick(d, false);
    EXPECT_EQ(d->GetCurrentActivity(), kActivityIdle);
    // Found: FIRE after found_enemy_timeout (0.5 s).
    Tick(d, true);
    // Taken after the first clear tick, which is when the delay starts. The limit of 2 s in the
    // loop turns a guard that never fires into a failed check, not a hang.
    const float found = GameClock::gameTime;
    while (d->GetCurrentActivity() != kActFire && GameClock::gameTime < found + 2.0f) Tick(d, true);
    // The tolerance is one tick of 0.05 s plus a little for rounding, as the activity can only
    // change on a tick.
    EXPECT_NEAR(GameClock::gameTime - found, 0.5f, 0.051f);
    // Lost for less than lost_enemy_timeout: idle, then found again, and the
    // fire waits a whole new delay.
    for (int i = 0; i < 6; ++i) Tick(d, false);
    EXPECT_EQ(d->GetCurrentActivity(), kActivityIdle);
    Tick(d, true);
    const float again = GameClock::gameTime;
    while (d->GetCurrentActivity() != kActFire && GameClock::gameTime < again + 2.0f) Tick(d, true);
    // A delay carried over from the first sighting would give a time near 0 here.
    EXPECT_NEAR(GameClock::gameTime - again, 0.5f, 0.051f);
    // Lost for longer: back to the plain idle watch.
    for (int i = 0; i < 30; ++i) Tick(d, false);
    EXPECT_EQ(d->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(d->GetCurrentStateId(), MonsterState::kIdle);
    // Nobody else moves it out of its guard.
    EXPECT_FALSE(d->SetState(MonsterState::kCombat, true));
    EXPECT_EQ(d->GetCurrentStateId(), MonsterState::kIdle);
}

TEST_F(DisrupterTest, FiringLaunchesOwnedBoltsAimedAtAnEnemyWithinTheDot) {
    struct Case {
        float yaw;
        bool aimed;
    } cases[] = {{0, true}, {15, true}, {30, false}};
    // Only the enemy is set and the aim never runs, so the muzzle keeps pointing along -z. From
    // the muzzle, the dot between straight ahead and the player's centre is about 0.99 at yaw 0,
    // 0.96 at 15 and 0.85 at 30; only the last falls below the limit.
    for (const Case& c : cases) {
        Disrupter* d = Emplacement();
        PlayerCharacter* p = PlayerAtYaw(c.yaw, 10);
        d->SetCurrentEnemy(p);
        d->PlayActivity(kActFire, true, true, false);
        // The launch command sits at 0.25 s, so it is reached about halfway through these ten
        // steps. Stopping at the first bolt keeps a later loop of the animation from adding a
        // second.
        for (int i = 0; i < 10 && Bolts().empty(); ++i) {
            GameClock::delta = 0.05f;
            GameClock::gameTime += 0.05f;
            // The qualified call skips any override, so only the animation and its commands run
            // and no monster logic can turn the disrupter or change its activity.
            d->AnimatedEntity::Think();
        }
        std::vector<DisrupterProjectile*> bolts = Bolts();
        ASSERT_EQ(bolts.size(), 1u) << c.yaw;
        DisrupterProjectile* b = bolts[0];
        EXPECT_EQ(b->GetOwner(), d);
        EXPECT_EQ(b->GetRelationshipGroup(), d->GetRelationshipGroup());
        const Vec3 muzzle = d->GetBoneTransform(d->FindBone("Fire_01")).GetTranslation();
        const Vec3 toPlayer = (p->GetCenter() - muzzle).GetNormalized();
        const Vec3 flight = b->GetDirection();
        if (c.aimed) {
            // 0.9999 allows less than one degree. The muzzle is 1 above the player's centre, so
            // even at yaw 0 an unaimed bolt, with a dot of about 0.99, would fail this.
            EXPECT_GT(flight.Dot(toPlayer), 0.9999f) << c.yaw;
        } else {
            EXPECT_GT(flight.Dot(Vec3{0, 0, -1}), 0.9999f) << c.yaw;
        }
        p->Remove();
        m_container->Clear();
    }
}

TEST_F(DisrupterTest, WithoutTheFireBoneItFiresNothingWithOneError) {
    // The capture starts before the spawn, so errors raised while spawning are counted too.
    LogCapture log;
    Disrupter* d = Emplacement("blind_disrupter");
    ASSERT_NE(d, nullptr);
    d->FireProjectile();
    d->FireProjectile();
    EXPECT_TRUE(Bolts().empty());
    int errors = 0;
    // The comparison adds 0 or 1 for each line. Two shots must still give a total of one, so the
    // error is not repeated per shot.
    for (const std::string& line : log.Errors()) errors += line.find("Fire_01") != std::string::npos;
    EXPECT_EQ(errors, 1);
    // A bad turning speed is an error naming the def, with the default.
    Disrupter* spiky = Emplacement("spiky_disrupter");
    EXPECT_FLOAT_EQ(spiky->m_turningSpeed, 50.0f);
    EXPECT_NE(log.Errors().back().find("spiky_disrupter"), std::string::npos);
}

TEST_F(DisrupterTest, DeathBurstsOrWithLowViolenceFadesOut) {
    Disrupter* d = Emplacement();
    // 500 damage against a health of 40 kills in one hit.
    d->TakeDamage(Hit(500, DamageType::kBullet));
    EXPECT_TRUE(d->IsRemoved());
    cvars::lowViolence.SetInt(1);
    Disrupter* faded = Emplacement();
    faded->TakeDamage(Hit(500, DamageType::kBullet));
    EXPECT_TRUE(faded->IsDead());
    EXPECT_FALSE(faded->IsRemoved());
    EXPECT_TRUE(faded->HasFlag(EntityFlags::kNoTarget));
    EXPECT_TRUE(faded->IsDeactivated());
    const AutoFadeRemoveList& fades = GetAutoFadeRemoveList();
    // Without this flag an empty fade list would pass, since the checks inside the loop would
    // never run.
    bool listed = false;
    for (int i = 0; i < fades.Count(); ++i) {
        if (fades.At(i).handle != faded->GetHandle()) continue;
        listed = true;
        EXPECT_FLOAT_EQ(fades.At(i).hideDelay, 0.5f);
        EXPECT_FLOAT_EQ(fades.At(i).fadeTime, 2.0f);  // the list's minimum
    }
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace vk2::ai::test
