// BaseMonster's damage: knock-back, the pain gate, blood decals on the
// living and on the corpse, death by gibs or by the death activity, swarm
// isolation's explosion and the fatality conditions.
#include <gtest/gtest.h>

#include "ai/monster_fixture.h"
#include "level/blast_wave.h"
#include "level/gibs.h"

namespace vk2::ai::test {
namespace {

// Drives BaseMonster::TakeDamage with hand-built hits and checks what each leaves behind: health,
// flags, memory, decals, gibs, fired events and the corpse. The tests spawn a RecordingMonster,
// whose overrides count pains and knock-backs and whose plain fields answer the gib, death and
// fatality questions, so those fields are set before the hit that asks. Events go through a wired
// EventCounter, read after Deliver(). Game time moves only by Advance(), so hits with no Advance
// between them share one instant. The console variables changed here are global; the fixture's
// TearDown puts them back to 0.
class MonsterDamageTest : public MonsterTest {
protected:
    // A wall 3 units along +x that catches the decals of hits travelling +x.
    DecalCatcher* Catcher() { return static_cast<DecalCatcher*>(Place("catcher", {3, 1, 0}, {0.5f, 4, 4})); }
    // The target is matched by entity name, so a test spawns its EventCounter under the same
    // string it passes here, "witness" throughout.
    void Wire(ActionList& list, const char* target, const char* action) {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = action;
        f->timesToFire = -1;
    }
};

// With 100 maximum health the limit is 20 and it is strict: an explosion of 25 knocks back, one of
// exactly 20 does not. A bullet of 50 shows that size alone is not enough, and one of 5 with
// kCastTargetAway that the flag needs no minimum.
TEST_F(MonsterDamageTest, ExplosionsAboveAFifthOfTheMaximumHealthAndCastingHitsKnockBack) {
    struct Case {
        uint32_t type;
        float amount;
        bool knocks;
    } cases[] = {
        {DamageType::kExplosion, 25, true},
        {DamageType::kExplosion, 15, false},
        {DamageType::kExplosion, 20, false},
        {DamageType::kBullet | DamageType::kCastTargetAway, 5, true},
        {DamageType::kBullet, 50, false},
    };
    for (const Case& c : cases) {
        RecordingMonster* m = Monster({0, 0, 0});
        ASSERT_NE(m, nullptr);
        m->TakeDamage(Hit(c.amount, c.type));
        // The override counts the call and then runs the base version, so the count tells whether
        // a knock-back was asked for, not whether the monster was thrown.
        EXPECT_EQ(m->impulses, c.knocks ? 1 : 0) << c.type << " " << c.amount;
        EXPECT_FLOAT_EQ(m->GetHealth(), 100.0f - c.amount);
        EXPECT_TRUE(m->m_flagsB & MonsterFlagB::kTookDamage);
        m->Remove();
    }
}

TEST_F(MonsterDamageTest, AKnockBackThrowsTheMonsterAlongTheHitWhenItsModelCanBeThrown) {
    RecordingMonster* m = Monster({0, 0, 0});
    // 30 is above the 20 limit, so the explosion knocks back. The direction passed is +z, and the
    // throw direction must repeat it.
    m->TakeDamage(Hit(30, DamageType::kExplosion, nullptr, {0, 1, 0}, {0, 0, 1}));
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kCastedAway);
    EXPECT_FLOAT_EQ(m->m_castedAwayDir.z, 1.0f);
    // Straight up has no horizontal part: no throw.
    RecordingMonster* up = Monster({5, 0, 0});
    up->TakeDamage(Hit(30, DamageType::kExplosion, nullptr, {0, 1, 0}, {0, 1, 0}));
    // The knock-back is still asked for once; it is the throw inside it that a vertical direction
    // cancels.
    EXPECT_EQ(up->impulses, 1);
    EXPECT_NE(up->GetCurrentStateId(), MonsterState::kCastedAway);
}

TEST_F(MonsterDamageTest, HitsNoticeTheAttackerAndRecordTheSideTheyCameFrom) {
    PlayerCharacter* player = PlayerAt({4, 0, 0});
    RecordingMonster* m = Monster({0, 0, 0});
    // Set by hand so that the hit has something to clear; being attacked ends the ambush.
    m->m_ambush = true;
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_attackedEvent, "witness", "Attacked");
    // The hit travels along +z while the attacker stands at +x, so the two possible sources of
    // m_lastDamageDir differ. The expected x of 4 is the player's offset from the monster, not the
    // hit's direction.
    m->TakeDamage(Hit(5, DamageType::kSword, player, {0, 1, 0}, {0, 0, 1}));
    Deliver();
    EXPECT_FALSE(m->m_ambush);
    EXPECT_TRUE(m->m_targetMemory.IsKnown(player));
    // Being hit makes the attacker known without counting as a sighting, so the last seen time
    // keeps its initial value.
    EXPECT_EQ(m->m_targetMemory.GetLastSeenTime(player), kNeverSeen);
    ASSERT_EQ(counter->actions.size(), 1u);
    EXPECT_EQ(counter->lastActivator, player);
    EXPECT_TRUE(m->m_flagsB & MonsterFlagB::kMeleeHit);
    EXPECT_FALSE(m->m_flagsB & MonsterFlagB::kRangedHit);
    // A sword hit comes from the attacker: +x in the monster's own axes.
    EXPECT_NEAR(m->m_lastDamageDir.x, 4.0f, 1e-4f);
    EXPECT_NEAR(m->m_lastDamageDir.z, 0.0f, 1e-4f);
    // A friend's hit is neither noticed nor reported.
    RecordingMonster* mate = Monster({1, 0, 0});
    // The mate comes from the same def and so the same relationship group. The counter must stay
    // at 1 while the ranged flag is still set: the kind of hit is recorded whoever dealt it.
    m->TakeDamage(Hit(5, DamageType::kBullet, mate));
    Deliver();
    EXPECT_FALSE(m->m_targetMemory.IsKnown(mate));
    EXPECT_EQ(counter->actions.size(), 1u);
    EXPECT_TRUE(m->m_flagsB & MonsterFlagB::kRangedHit);
}

TEST_F(MonsterDamageTest, PainComesAtMostEveryThreeSeconds) {
    RecordingMonster* m = Monster({0, 0, 0});
    // Hits land at 0, 0.5 up to 6.5 s. With a gap of 3 s the ones at 0, 3 and 6 s hurt, which
    // makes 3 pains, while all 14 take their point of health.
    for (int i = 0; i < 14; ++i) {  // every 0.5 s for 7 s
        m->TakeDamage(Hit(1, DamageType::kBullet));
        Advance(0.5f);
    }
    EXPECT_EQ(m->pains, 3);
    EXPECT_FLOAT_EQ(m->GetHealth(), 86.0f);
}

TEST_F(MonsterDamageTest, TheLivingBleedOnceInSevenTenthsAndACorpseAtMostSixTimes) {
    DecalCatcher* wall = Catcher();
    RecordingMonster* m = Monster({0, 0, 0});
    // Without a death activity the killing hit would remove the monster, and there would be no
    // corpse to bleed.
    m->deathActivity = rend::GetActivityId("DIE");
    m->TakeDamage(Hit(1, DamageType::kBullet));
    Advance(0.5f);
    // Only 0.5 s after the first splat, so this one leaves no decal. The next hit comes 1.3 s
    // after the first and does.
    m->TakeDamage(Hit(1, DamageType::kBullet));
    EXPECT_EQ(wall->decals.size(), 1u);
    Advance(0.8f);
    m->TakeDamage(Hit(1, DamageType::kBullet));
    ASSERT_EQ(wall->decals.size(), 2u);
    EXPECT_EQ(wall->decals[0], "blood_a");
    EXPECT_GE(wall->lastSize, 1.0f);  // (1 + r) x 2 x 0.5
    EXPECT_LE(wall->lastSize, 2.0f);
    // Damage that does not bleed.
    Advance(1.0f);
    m->TakeDamage(Hit(1, DamageType::kHeat));
    EXPECT_EQ(wall->decals.size(), 2u);
    // The death pose keeps the corpse; hits on it bleed without the interval.
    m->TakeDamage(Hit(200, DamageType::kBullet));
    ASSERT_TRUE(m->IsDead());
    ASSERT_FALSE(m->IsRemoved());
    const size_t atDeath = wall->decals.size();
    EXPECT_EQ(atDeath, 3u);  // the killing hit bleeds as the corpse's first
    // No time passes between these ten hits. The killing hit already used one of the six splats,
    // so five more decals appear, 3 + 5 = 8 on the wall, and the other five hits leave none.
    for (int i = 0; i < 10; ++i) m->TakeDamage(Hit(1, DamageType::kBullet));
    EXPECT_EQ(wall->decals.size(), atDeath + 5);
    EXPECT_EQ(m->m_deadBloodSplats, 6);
}

TEST_F(MonsterDamageTest, NoBloodInLowViolenceNorFromAnEmptyOrMissingTable) {
    DecalCatcher* wall = Catcher();
    // Low violence covers just the first hit. It is switched off again so that the two defs below
    // stay dry because of their own tables.
    cvars::lowViolence.SetInt(1);
    Monster({0, 0, 0})->TakeDamage(Hit(1, DamageType::kBullet));
    cvars::lowViolence.SetInt(0);
    for (const char* def : {"empty_blood", "dry_monster"}) {
        RecordingMonster* m = Monster({0, 0, 0}, def);
        m->TakeDamage(Hit(1, DamageType::kBullet));
        // The lost point proves that the hit landed, so the bare wall is not the result of a miss.
        EXPECT_FLOAT_EQ(m->GetHealth(), 99.0f) << def;
    }
    EXPECT_TRUE(wall->decals.empty());
}

TEST_F(MonsterDamageTest, AMonsterWithoutADeathActivityIsRemovedOnTheFrameItDies) {
    RecordingMonster* m = Monster({0, 0, 0}, "monster", "victim");
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_diedEvent, "witness", "Died");
    // Checked before the hit, since an emitter that already existed would make the later check
    // prove nothing.
    ASSERT_EQ(m->GetSoundEmitter(), nullptr);
    m->TakeDamage(Hit(150, DamageType::kBullet, player));
    EXPECT_TRUE(m->IsDead());
    EXPECT_TRUE(m->IsRemoved());
    EXPECT_FALSE(m->m_bDeathPose);
    // The death sound started on the monster (its emitter is made then);
    // a def without one plays none.
    EXPECT_NE(m->GetSoundEmitter(), nullptr);
    RecordingMonster* mute = Monster({0, 0, 0}, "dry_monster");
    mute->TakeDamage(Hit(150, DamageType::kBullet, player));
    EXPECT_TRUE(mute->IsRemoved());
    EXPECT_EQ(mute->GetSoundEmitter(), nullptr);
    Deliver();
    // The second monster's died event was never wired, so one action is expected from two deaths.
    ASSERT_EQ(counter->actions.size(), 1u);
    EXPECT_EQ(counter->lastActivator, player);
}

// Every row sets gibs to true, so the model is willing and the outcome rests on the damage kind
// and the console variables. Low violence wins over both the explosion and dbg_alwaysGib.
TEST_F(MonsterDamageTest, GibsOrTheDeathActivityByViolenceAndDamageKind) {
    const int die = rend::GetActivityId("DIE");
    struct Case {
        const char* name;
        uint32_t type;
        bool lowViolence, alwaysGib, gibs;
    } cases[] = {
        {"explosion", DamageType::kExplosion, false, false, true},
        {"explosion, low violence", DamageType::kExplosion, true, false, false},
        {"bullet", DamageType::kBullet, false, false, false},
        {"bullet, dbg_alwaysGib", DamageType::kBullet, false, true, true},
        {"dbg_alwaysGib, low violence", DamageType::kBullet, true, true, false},
    };
    for (const Case& c : cases) {
        cvars::lowViolence.SetInt(c.lowViolence ? 1 : 0);
        cvars::dbg_alwaysGib.SetInt(c.alwaysGib ? 1 : 0);
        RecordingMonster* m = Monster({0, 0, 0});
        m->gibs = true;
        m->deathActivity = die;
        // Counted afresh for each row and compared by growth, so the result does not depend on how
        // many pieces one death makes.
        const size_t gibsBefore = LiveGibs();
        m->TakeDamage(Hit(150, c.type));
        EXPECT_TRUE(m->IsDead()) << c.name;
        EXPECT_EQ(m->IsRemoved(), c.gibs) << c.name;
        EXPECT_EQ(LiveGibs() > gibsBefore, c.gibs) << c.name;
        EXPECT_EQ(m->m_bDeathPose, !c.gibs) << c.name;
        if (!c.gibs) EXPECT_EQ(m->GetCurrentActivity(), die) << c.name;
        for (BaseEntity* gib : OfDef("simple_gib")) gib->Remove();
    }
}

TEST_F(MonsterDamageTest, ACorpseOutsideTheDissolveStateIsReportedAndRemoved) {
    BaseEntity* box = Place("box", {5, 1, 5});
    ASSERT_NE(box->GetPhysicsObject(), nullptr);
    // A dissolving corpse may stay only while it has ragdoll bodies; without them it goes quietly.
    // In another state it is logged and removed even with a ragdoll.
    struct Case {
        const char* name;
        bool ragdoll;
        int state;
        bool reported, removed;
    } cases[] = {
        {"dissolving ragdoll", true, MonsterState::kDissolve, false, false},
        {"dissolving without a ragdoll", false, MonsterState::kDissolve, false, true},
        {"idle ragdoll", true, MonsterState::kIdle, true, true},
    };
    for (const Case& c : cases) {
        RecordingMonster* m = Monster({0, 0, 0});
        // The flag alone makes it a corpse. No death handling has run, so the state and bodies are
        // just those the row sets.
        m->SetFlag(EntityFlags::kDead, true);
        if (c.ragdoll) m->m_ragdollBodies.push_back(box->GetPhysicsObject());
        m->SetState(c.state, true);
        LogCapture log;
        m->UpdateCorpse();
        EXPECT_EQ(log.Count(LogLevel::FATAL, "Monster Corpse in inaceptable state '1'"), c.reported ? 1 : 0)
            << c.name;
        EXPECT_EQ(m->IsRemoved(), c.removed) << c.name;
        // The bodies are the box's: the corpse only lets go of them.
        m->m_ragdollBodies.clear();
        if (!m->IsRemoved()) m->Remove();
    }
}

TEST_F(MonsterDamageTest, ARagdollCorpseTornByAHeavyHitGibsUnlessItMustNotDissolve) {
    BaseEntity* box = Place("box", {5, 1, 5});
    for (bool keep : {false, true}) {
        RecordingMonster* m = Monster({0, 0, 0});
        m->gibs = true;
        m->m_notNeedDissolve = keep;
        m->SetFlag(EntityFlags::kDead, true);
        m->m_ragdollBodies.push_back(box->GetPhysicsObject());
        const size_t gibsBefore = LiveGibs();
        m->TakeDamage(Hit(10, DamageType::kBullet));
        EXPECT_FALSE(m->IsRemoved()) << keep;  // bullets do not tear
        // The same amount as the bullet before it, so the damage kind decides, not the strength.
        m->TakeDamage(Hit(10, DamageType::kClub));
        EXPECT_EQ(m->IsRemoved(), !keep) << keep;
        EXPECT_EQ(LiveGibs() > gibsBefore, !keep) << keep;
        m->m_ragdollBodies.clear();
        if (!m->IsRemoved()) m->Remove();
    }
}

// The gibs field stays false and a death activity is set, which for a bullet would normally leave
// a posed corpse. The isolation flag must override both.
TEST_F(MonsterDamageTest, AnIsolatedMonsterExplodesAndAlwaysGibsWhateverKilledIt) {
    RecordingMonster* m = Monster({2, 0, 1});
    m->deathActivity = rend::GetActivityId("DIE");
    m->m_flagsC |= MonsterFlagC::kSwarmIsolated;
    const size_t gibsBefore = LiveGibs();
    m->TakeDamage(Hit(150, DamageType::kBullet));
    EXPECT_TRUE(m->IsRemoved());
    EXPECT_GT(LiveGibs(), gibsBefore);
    const std::vector<BaseEntity*> blasts = OfDef("Explosions_IsolateFromSwarm");
    ASSERT_EQ(blasts.size(), 1u);
    // The blast names the monster itself as its activator, not whoever shot it.
    EXPECT_EQ(static_cast<PhysExplosion*>(blasts[0])->m_activator, m->GetHandle());
    EXPECT_NEAR(blasts[0]->GetPos().x, 2.0f, 1e-4f);
}

TEST_F(MonsterDamageTest, TheIsolationCountdownKillsTheMonsterInTheNameOfThePlayer) {
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    RecordingMonster* m = Monster({0, 0, 0});
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_diedEvent, "witness", "Died");
    m->m_swarmIsolateFullTime = 10.0f;
    m->m_swarmIsolateTimer = 0.5f;
    // The timer goes from 0.5 to 0.2, still running but below a tenth of the full 10 s. The second
    // step takes it below zero, which kills and returns true.
    EXPECT_FALSE(m->UpdateSwarmIsolation(0.3f));
    EXPECT_FALSE(m->IsDead());
    EXPECT_EQ(m->m_isolateHighlightTime, 0.0f);  // the last tenth: no pulse
    EXPECT_TRUE(m->UpdateSwarmIsolation(0.3f));
    EXPECT_TRUE(m->IsDead());
    EXPECT_TRUE(m->IsRemoved());  // always gibs
    Deliver();
    ASSERT_EQ(counter->actions.size(), 1u);
    EXPECT_EQ(counter->lastActivator, player);
}

// The monster faces -z with 100 maximum health. Each refused row breaks one condition of the
// first: height passes at 0.2 and fails at 0.3, the angle passes at 70 degrees and fails at 80,
// and activity 0 means there is none. dbg_alwaysFatality is shown to lift the health condition.
TEST_F(MonsterDamageTest, AFatalityNeedsLowHealthAFacingMonsterAndLevelGround) {
    struct Case {
        const char* name;
        float health;
        Vec3 player;
        int activity;
        bool alwaysFatality, dead, allowed;
    } cases[] = {
        {"in front, weak", 40, {0, 0, -2}, 7, false, false, true},
        {"0.3 higher", 40, {0, 0.3f, -2}, 7, false, false, false},
        {"0.2 higher", 40, {0, 0.2f, -2}, 7, false, false, true},
        {"80 degrees aside", 40, {2 * 0.98480775f, 0, -2 * 0.17364818f}, 7, false, false, false},
        {"70 degrees aside", 40, {2 * 0.93969262f, 0, -2 * 0.34202014f}, 7, false, false, true},
        {"too healthy", 60, {0, 0, -2}, 7, false, false, false},
        {"too healthy, dbg_alwaysFatality", 60, {0, 0, -2}, 7, true, false, true},
        {"no fatality activity", 40, {0, 0, -2}, 0, false, false, false},
        {"dead", 40, {0, 0, -2}, 7, false, true, false},
    };
    PlayerCharacter* player = PlayerAt({0, 0, -2});
    for (const Case& c : cases) {
        cvars::dbg_alwaysFatality.SetInt(c.alwaysFatality ? 1 : 0);
        RecordingMonster* m = Monster({0, 0, 0});
        m->fatalityActivity = c.activity;
        m->SetHealth(c.health);
        if (c.dead) m->SetFlag(EntityFlags::kDead, true);
        player->SetPosition(c.player);
        EXPECT_EQ(m->CanDoFatality(player), c.allowed) << c.name;
        m->Remove();
    }
}

TEST_F(MonsterDamageTest, TheCorpseAnswersItsHarvester) {
    RecordingMonster* m = Monster({0, 0, 0}, "rich");
    PlayerCharacter* player = PlayerAt({0, 0, -2});
    EXPECT_EQ(m->GetCorpseGenes(), 3);
    EXPECT_FLOAT_EQ(m->GetFatalityDisplacement().z, -2.0f);
    // This def has no fatality_disp key, so the value is the built-in default.
    EXPECT_FLOAT_EQ(Monster({0, 0, 0}, "dry_monster")->GetFatalityDisplacement().z, -1.5535f);
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_harvestedEvent, "witness", "Harvested");
    // Set by hand, as is the user below, so that OnHarvested can be seen to clear both.
    m->SetFlag(EntityFlags::kUsable, true);
    m->SetCorpseUser(player->GetHandle());
    EXPECT_EQ(m->GetCorpseUserEntity(), player);
    m->OnHarvested(player);
    Deliver();
    EXPECT_EQ(m->GetCorpseUser(), kNoEntity);
    EXPECT_FALSE(m->HasFlag(EntityFlags::kUsable));
    ASSERT_EQ(counter->actions.size(), 1u);
    EXPECT_EQ(counter->lastActivator, player);
}

}  // namespace
}  // namespace vk2::ai::test
