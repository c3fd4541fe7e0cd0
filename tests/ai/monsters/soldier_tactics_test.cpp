// The soldier's combat choice (firing slots, cover, holding a position,
// pressing the attack) and the movement states' goals (evade, patrol, the
// flight from a grenade).
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "ai/monsters/soldier_fixture.h"
#include "ai/world_graph_fixture.h"
#include "entity/stimulus_list.h"

namespace vk2::ai::test {
namespace {

// Measures in the x-z plane only, so a difference in height never adds to the distance.
float Dist2d(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class SoldierTacticsTest : public SoldierTest {
protected:
    void SetUp() override {
        SoldierTest::SetUp();
        m_foe = Character("foe", {0, 0, -10}, "foe");
        // A fatal failure inside SetUp makes gtest skip the test body, so the tests may
        // dereference m_foe without a check of their own.
        ASSERT_NE(m_foe, nullptr);
    }
    // A soldier with the foe as its enemy, no grenades (the grenade rules
    // stay out of the choice unless a test gives it some).
    Soldier* Armed(const char* name, const Vec3& at = {0, 0, 0}) {
        Soldier* s = MakeSoldier(at, name);
        // A failed spawn is handed on as null before any member is touched; the calling test has
        // to assert on the result.
        if (!s) return nullptr;
        s->m_numGrenades = 0;
        GiveEnemy(*s, *m_foe);
        return s;
    }
    BaseCharacter* m_foe = nullptr;
};

TEST_F(SoldierTacticsTest, TwoSquadSoldiersWithClearShotsFireAndAThirdTakesCover) {
    BaseEntity* squad = Named("squad", "pack", {0, 0, 0});
    ASSERT_NE(squad, nullptr);
    std::vector<Soldier*> members;
    for (const char* name : {"a", "b", "c"}) {
        // These three are spawned by hand, not through Armed, because the squad name has to be in
        // place between the spawn and PostSpawn; GetSquad is expected to answer right after
        // PostSpawn.
        auto* s = Soldier::Cast(m_container->SpawnEntityByDefName("soldier", name));
        ASSERT_NE(s, nullptr);
        s->m_squadName.Assign("pack");
        ASSERT_TRUE(s->PostSpawn());
        ASSERT_NE(s->GetSquad(), nullptr);
        s->m_numGrenades = 0;
        GiveEnemy(*s, *m_foe);
        // Gives the soldier its clear shot. All three get the same flag, so only the squad slots
        // can make their choices differ.
        s->m_flagsC |= MonsterFlagC::kCanRangeAttack;
        members.push_back(s);
    }
    // The order of these calls is part of the test, because choosing to fire also claims a slot:
    // the first caller takes slot 0, the second slot 1, and the third finds both taken, keeps -1
    // and goes for cover.
    EXPECT_EQ(members[0]->SelectCombatState(), SoldierState::kRangeAttack);
    EXPECT_EQ(members[1]->SelectCombatState(), SoldierState::kRangeAttack);
    EXPECT_EQ(members[2]->SelectCombatState(), SoldierState::kTakeCover);
    EXPECT_EQ(members[0]->m_squadSlot, 0);
    EXPECT_EQ(members[1]->m_squadSlot, 1);
    EXPECT_EQ(members[2]->m_squadSlot, -1);
    // A shooter that leaves frees its slot for the third.
    members[0]->VacateSquadSlot();
    // Nothing about the third soldier has changed since its last choice, so only the slot given up
    // by the first can turn cover into fire.
    EXPECT_EQ(members[2]->SelectCombatState(), SoldierState::kRangeAttack);
}

TEST_F(SoldierTacticsTest, DamageWithAnEnemyTakesEitherCoverAboutEquallyAndWithoutOneFromItsOwnPosition) {
    Soldier* s = Armed("s");
    ASSERT_NE(s, nullptr);
    int cover = 0, shooting = 0;
    // The bounds below come to 400 * 35 / 100 = 140. An even split averages 200 with a standard
    // deviation of 10, so a fair choice stays far above the bound while a clearly lopsided one
    // fails.
    constexpr int kTrials = 400;
    for (int i = 0; i < kTrials; ++i) {
        // Raised again before every choice, so each trial starts as freshly hurt whatever the
        // previous choice did with the flag.
        s->m_flagsB |= MonsterFlagB::kTookDamage;
        const int next = s->SelectCombatState();
        if (next == SoldierState::kTakeCover) ++cover;
        if (next == SoldierState::kTakeCoverShooting) ++shooting;
    }
    // No third state is allowed: every one of the trials has to land in one of the two counters.
    EXPECT_EQ(cover + shooting, kTrials);
    EXPECT_GT(cover, kTrials * 35 / 100);
    EXPECT_GT(shooting, kTrials * 35 / 100);

    s->m_enemy = kNoEntity;
    for (int i = 0; i < 50; ++i) {
        s->m_flagsB |= MonsterFlagB::kTookDamage;
        EXPECT_EQ(s->SelectCombatState(), SoldierState::kTakeCoverFromDamage);
    }
}

TEST_F(SoldierTacticsTest, HoldingAPositionNeverChoosesAMovingStateAndANoticedEnemyGivesStandFire) {
    Soldier* s = Armed("s");
    ASSERT_NE(s, nullptr);
    s->m_holdPosition = true;
    // The states a holding soldier may choose. The evade is among them although it sidesteps; its
    // goal lies back beside the point where it began, as the evade test below checks.
    const std::set<int> still = {MonsterState::kCombat,   SoldierState::kMeleeAttack, SoldierState::kEvade,
                                 SoldierState::kReload,   SoldierState::kStandFire,   SoldierState::kThrow,
                                 SoldierState::kIdle,     MonsterState::kFaceBestSound};
    // With the enemy, damage, danger and ammunition switches these six sense sets give 6 * 16 = 96
    // combinations, all run on the same soldier.
    const uint8_t senseBits[] = {0, MonsterFlagC::kEnemySeen, MonsterFlagC::kEnemyVisible | MonsterFlagC::kEnemySeen,
                                 MonsterFlagC::kInAttackReach | MonsterFlagC::kEnemySeen,
                                 MonsterFlagC::kCanRangeAttack | MonsterFlagC::kEnemySeen, MonsterFlagC::kHeardNoise};
    for (bool enemy : {true, false})
        for (uint8_t senses : senseBits)
            for (bool damaged : {false, true})
                for (bool danger : {false, true})
                    for (int ammo : {30, 0}) {
                        s->m_enemy = enemy ? m_foe->GetHandle() : kNoEntity;
                        // The flag bytes are assigned whole, not or-ed, so nothing a previous
                        // combination or choice left behind leaks into this one.
                        s->m_flagsC = senses;
                        s->m_flagsB = damaged ? MonsterFlagB::kTookDamage : 0;
                        s->m_flagsD = danger ? MonsterFlagD::kHeardDanger : 0;
                        // The kind of the best sound has to agree with the danger bit set above,
                        // or the soldier would hear a danger whose stimulus is a mere noise.
                        s->m_bestSound.kind = danger ? StimulusKind::kDanger : StimulusKind::kNoise;
                        s->GetWeapon()->m_ammoLeft = ammo;
                        const int next = s->SelectCombatState();
                        EXPECT_TRUE(still.count(next)) << next << " senses " << int(senses);
                        // Stand fire is demanded only for an enemy that is visible and seen, with
                        // no fresh damage and rounds in the clip. Danger is left out of the
                        // condition, so a heard danger must not change the answer.
                        if (enemy && senses == (MonsterFlagC::kEnemyVisible | MonsterFlagC::kEnemySeen) && !damaged &&
                            ammo > 0)
                            EXPECT_EQ(next, SoldierState::kStandFire);
                    }
}

TEST_F(SoldierTacticsTest, PressingTheAttackNeedsAWeakEnemyAndAStrongSoldier) {
    Soldier* s = Armed("s");
    ASSERT_NE(s, nullptr);
    struct Case {
        float enemyHealth;
        float ownHealth;
        float distance;
        bool failedPoint;
        bool mayPress;
    };
    // The first row meets every condition, and each later row spoils one: the enemy's health at
    // 30, the soldier's own at 50, a distance of 2, or a failed point at the enemy's last known
    // position.
    for (const Case& c : {Case{20, 60, 10, false, true}, Case{30, 60, 10, false, false},
                          Case{20, 50, 10, false, false}, Case{20, 60, 2, false, false},
                          Case{20, 60, 10, true, false}}) {
        m_foe->SetHealth(c.enemyHealth);
        s->SetHealth(c.ownHealth);
        // One soldier serves all the rows, so a failed point from an earlier row would otherwise
        // rule out pressing in the next.
        s->m_failedTargets = FailedTargetMemory{};
        if (c.failedPoint) s->m_failedTargets.Add(s->m_enemyLastKnownPos, m_foe);
        int pressed = 0, established = 0;
        for (int i = 0; i < 100; ++i) {
            s->m_flagsC = 0;  // not seen
            // Written straight into the soldier's stored distance; the foe itself stays ten units
            // away even in the row that says 2.
            s->m_distToEnemy2d = c.distance;
            // A slot kept from the previous roll could sway the next one, so each roll begins
            // without one.
            s->VacateSquadSlot();
            const int next = s->SelectCombatState();
            if (next == SoldierState::kPressAttack) ++pressed;
            if (next == SoldierState::kEstablishLineOfFire) ++established;
        }
        // Not pressing must mean looking for a line of fire, so the two counts together cover all
        // 100 rolls in every row.
        EXPECT_EQ(pressed + established, 100) << c.enemyHealth << "/" << c.ownHealth;
        if (c.mayPress) {
            // If the two share the rolls evenly, each averages 50 with a deviation of 5, which
            // leaves a bound of 25 ample room.
            EXPECT_GT(pressed, 25);
            EXPECT_GT(established, 25);
        } else {
            EXPECT_EQ(pressed, 0) << c.enemyHealth << "/" << c.ownHealth << " at " << c.distance;
        }
    }
}

TEST_F(SoldierTacticsTest, AnEnemyUnseenForThreeSecondsGetsAGrenadeBeforeTheSearchForAShot) {
    // A probe on the same open ground: the planner must find a toss there.
    Soldier* probe = Armed("probe", {0, 0, 0});
    ASSERT_NE(probe, nullptr);
    probe->m_numGrenades = 1;
    // When the planner refuses a toss even here, the test is skipped instead of failed, since the
    // choice below could not produce a throw either.
    if (!probe->CheckGrenadeThrow(false)) GTEST_SKIP() << "no grenade planner in this build";
    // The soldiers below are placed on the same spot, so the probe has to go first.
    probe->Remove();

    for (bool hold : {false, true}) {
        Soldier* s = Armed(hold ? "holder" : "mover", {0, 0, 0});
        ASSERT_NE(s, nullptr);
        s->m_holdPosition = hold;
        // The clock moves after Armed has given the enemy, which is what makes the sighting three
        // seconds old. It is never set back, but each round spawns its own soldier before moving
        // it again.
        GameClock::gameTime += 3.0f;  // seen 3 s ago, 10 units away
        s->m_flagsC = 0;
        s->m_numGrenades = 1;
        // Zero lies in the past by now, so the timer cannot hold back the grenade check. It is
        // zeroed again before the second choice for the same reason.
        s->m_grenadeCheckTimer = 0.0f;
        EXPECT_EQ(s->SelectCombatState(), SoldierState::kThrow) << hold;
        // The same situation without a grenade shows that the grenade caused the throw. A mover
        // must then search for a shot or press; a holder only has to choose something other than a
        // throw.
        s->m_numGrenades = 0;
        s->m_grenadeCheckTimer = 0.0f;
        const int without = s->SelectCombatState();
        if (hold)
            EXPECT_NE(without, SoldierState::kThrow);
        else
            EXPECT_TRUE(without == SoldierState::kEstablishLineOfFire || without == SoldierState::kPressAttack);
        s->Remove();
    }
}

TEST_F(SoldierTacticsTest, TheEvadeEndsHalfAUnitBeyondItsStartSeenFromTheDodgesEnd) {
    Soldier* s = Armed("s");
    ASSERT_NE(s, nullptr);
    const Vec3 start = s->GetPos();
    int stage = 0;
    Run(*s, &Soldier::StateEvade, stage);
    ASSERT_EQ(stage, 1);
    EXPECT_TRUE(s->m_evading);
    // The dodge is played by moving the soldier two units along +x. Seen from there the start lies
    // towards -x, so half a unit beyond it is x = 0 - 0.5.
    const Vec3 dodged = start + Vec3{2, 0, 0};
    s->SetPosition(dodged);
    // Leaving stage 1 may take more than one run, so up to three are allowed, and the loop stops
    // as soon as the stage changes.
    for (int i = 0; i < 3 && stage == 1; ++i) Run(*s, &Soldier::StateEvade, stage);
    ASSERT_EQ(stage, 2);
    EXPECT_FALSE(s->m_evading);
    EXPECT_EQ(s->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_NEAR(s->m_goal.point.x, start.x - 0.5f, 1e-5f);
    EXPECT_NEAR(s->m_goal.point.z, start.z, 1e-5f);
}

TEST_F(SoldierTacticsTest, PatrolLegsEndSevenUnitsFromHomeOnRandomBearings) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s");
    ASSERT_NE(s, nullptr);
    s->m_doPatrol = true;
    std::set<int> bearings;
    // One point inside the seven-unit circle (about 2.2 from home) and two outside it (about 12.4
    // and 30).
    for (const Vec3& at : {Vec3{2, 0, 1}, Vec3{12, 0, -3}, Vec3{0, 0, 30}}) {
        for (int i = 0; i < 8; ++i) {
            s->SetPosition(at);
            int stage = 0;
            Run(*s, &Soldier::StatePatrol, stage);
            // Inside the circle the first run stops at stage 1; from outside it goes straight on
            // to stage 2.
            EXPECT_EQ(stage, Dist2d(at, s->m_spawnOrigin) <= 7.0f ? 1 : 2);
            // Without a world graph no wander route exists: the leg is a walk
            // onto the circle about home.
            for (int k = 0; k < 2 && stage != 3; ++k) Run(*s, &Soldier::StatePatrol, stage);
            ASSERT_EQ(stage, 3);
            EXPECT_NEAR(Dist2d(s->m_goal.point, s->m_spawnOrigin), 7.0f, 1e-4f);
            EXPECT_FLOAT_EQ(s->m_goal.distance1, 1.5f);
            const Vec3 d = s->m_goal.point - s->m_spawnOrigin;
            // Sorts the bearing from home into bins a quarter of a radian wide, 26 in all over the
            // full turn. The 24 legs have to fall into at least six of them, which a fixed bearing
            // could not do.
            bearings.insert(static_cast<int>(std::floor(std::atan2(d.z, d.x) * 4.0f)));
        }
    }
    EXPECT_GT(bearings.size(), 5u);
}

class SoldierFlightTest : public SoldierTacticsTest {
protected:
    void SetUp() override {
        SoldierTacticsTest::SetUp();
        m_graph = CreateWorldGraph();
        SetWorldGraphWalker(&m_walker);
        GameClock::frameCount = 1;
    }
    void TearDown() override {
        // The walker is a member of this fixture, so the global pointer to it is cleared before
        // the fixture dies. The teardown runs in the reverse order of SetUp, with the base last.
        SetWorldGraphWalker(nullptr);
        DestroyWorldGraph();
        SoldierTacticsTest::TearDown();
    }
    WorldGraph* m_graph = nullptr;
    ScriptedWalker m_walker;
};

TEST_F(SoldierFlightTest, AFoesGrenadeIsFledAcrossItsPathWithTheArriveDistanceDoubled) {
    // Routes lead away along the grenade's path (+z) and across it (+x).
    BuildTestGraph(*m_graph, {{1, 0, 0}, {1, 0, 4}, {1, 0, 8}, {5, 0, 0}, {9, 0, 0}},
                   {{0, 1}, {1, 2}, {0, 3}, {3, 4}});
    // The soldier stands on node 0, where both routes begin, one unit beside the line the grenade
    // flies along.
    Soldier* s = Armed("s", {1, 0, 0});
    ASSERT_NE(s, nullptr);
    BaseEntity* grenade = Place("target", {0, 0.5f, -5}, {0.1f, 0.1f, 0.1f});
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(grenade->GetPhysicsObject(), nullptr);
    // The velocity gives the grenade a path: from z = -5 along +z past the soldier. The test rests
    // on this direction, since it tells fleeing along the path from fleeing across it.
    grenade->SetVelocity({0, 0, 10});
    s->m_bestSound = Stimulus{};
    s->m_bestSound.source = grenade->GetHandle();
    s->m_bestSound.kind = StimulusKind::kDanger;
    s->m_bestSound.key = 7;
    s->m_bestSound.radius = 6.0f;
    s->m_bestSound.position = grenade->GetPos();
    s->m_flagsD |= MonsterFlagD::kHeardDanger;
    EXPECT_EQ(s->SelectCombatState(), SoldierState::kTakeCoverFromBestSound);

    int stage = 0;
    Run(*s, &Soldier::StateTakeCoverFromBestSound, stage);
    ASSERT_EQ(stage, 2);
    // Both nodes across the path, at x = 5 and x = 9, pass this bound, while the nodes along the
    // path stay at x = 1.
    EXPECT_GT(s->m_goal.point.x, 4.0f);  // across the path, not along it
    EXPECT_NEAR(s->m_goal.point.z, 0.0f, 1e-4f);
    // The default comes to 2 * 0.4 = 0.8, so the flight's arrive distance has to be 1.6.
    const float hullArrive = 2.0f * 0.4f;  // the human hull's default, doubled
    EXPECT_FLOAT_EQ(s->m_goal.distance1, 2.0f * hullArrive);
}

}  // namespace
}  // namespace vk2::ai::test
