// BaseMonster's perception: whom it may target, what it sees and hears,
// the choice of its enemy among the remembered targets, the enemy's
// measurement and the events of first sight and of a lost enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/monster_fixture.h"
#include "entity/navigation_hulls.h"

namespace vk2::ai::test {
namespace {

// Tests plant entries in the target memory with SeenAt, run the senses through Sense or call one
// step of them directly, and then read the enemy, the flags and the wired events. Planting skips
// the reaction time, so a test about choice or measurement need not wait for a sighting to count.
class MonsterPerceptionTest : public MonsterTest {
protected:
    // timesToFire is -1 so that a second firing is delivered too; otherwise a test that expects a
    // single delivery could not tell an event fired once from one fired again.
    void Wire(ActionList& list, const char* target, const char* action) {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = action;
        f->timesToFire = -1;
    }
    // The counter's actions delivered so far.
    std::vector<std::string> Delivered(EventCounter* c) {
        Deliver();
        return c->actions;
    }
    // Both times are set after Remember because acquiredTime must not lie ahead of the game clock,
    // or ChooseBestTarget passes the entry over. The remembered position is the target's at the
    // time of the call.
    static void SeenAt(BaseMonster* m, BaseEntity* target, float lastSeen) {
        m->m_targetMemory.Remember(target->GetPos(), target, true, false);
        TargetEntry* e = m->m_targetMemory.GetEntry(target);
        ASSERT_NE(e, nullptr);
        e->lastSeenTime = lastSeen;
        e->acquiredTime = lastSeen;
    }
};

TEST_F(MonsterPerceptionTest, ANeutralEntityBecomesATargetOnlyOnceRemembered) {
    RecordingMonster* m = Monster({0, 0, 0});
    RecordingMonster* other = Monster({0, 0, -4}, "stranger");
    EXPECT_FALSE(m->CanTarget(other));
    EXPECT_FALSE(m->CanTarget(m));
    EXPECT_FALSE(m->CanTarget(nullptr));
    // One point of damage is enough to have the stranger remembered, and CanTarget turns true. The
    // enemy is then taken in the first Sense with no wait, unlike a mere sighting.
    m->TakeDamage(Hit(1, DamageType::kBullet, other));
    EXPECT_TRUE(m->CanTarget(other));
    Sense(m);
    EXPECT_EQ(m->GetEnemy(), other);
    EXPECT_TRUE(m->m_memory & MonsterMemory::kEnemyIsOther);
    EXPECT_TRUE(m->m_flagsB & MonsterFlagB::kNewEnemy);
    // Dead, untargetable and hidden entities never qualify.
    for (uint16_t flag : {EntityFlags::kDead, EntityFlags::kNoTarget, EntityFlags::kHidden}) {
        // The stranger stays remembered throughout, so each refusal comes from the flag, which is
        // cleared again to test the next one alone.
        other->SetFlag(flag, true);
        EXPECT_FALSE(m->CanTarget(other)) << flag;
        other->SetFlag(flag, false);
    }
}

TEST_F(MonsterPerceptionTest, AnIsolatedMonsterIgnoresThePlayerTakesANeutralAndPassesOverAFriend) {
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    RecordingMonster* m = Monster({0, 0, 0});
    RecordingMonster* mate = Monster({1, 0, -2});
    RecordingMonster* stranger = Monster({-1, 0, -5}, "stranger");
    m->m_flagsC |= MonsterFlagC::kSwarmIsolated;
    EXPECT_FALSE(m->CanTarget(player));
    EXPECT_TRUE(m->CanTarget(stranger));
    EXPECT_TRUE(m->CanTarget(mate));
    Sense(m);
    EXPECT_FALSE(m->m_targetMemory.IsKnown(player));
    EXPECT_TRUE(m->m_targetMemory.IsKnown(stranger));
    EXPECT_TRUE(m->m_targetMemory.IsKnown(mate));
    // Sightings are delayed by the reaction time.
    EXPECT_EQ(m->GetEnemy(), nullptr);
    Advance(0.6f);
    Sense(m);
    // The mate is about 2.2 away and the stranger about 5.1: distance alone would pick the mate,
    // which CanTarget allows and the memory holds.
    EXPECT_EQ(m->GetEnemy(), stranger);
    // Not isolated, the same monster takes the player.
    m->m_flagsC &= static_cast<uint8_t>(~MonsterFlagC::kSwarmIsolated);
    EXPECT_TRUE(m->CanTarget(player));
}

TEST_F(MonsterPerceptionTest, AFresherSightingTakesOverOnlyWhenMoreThanSixTenthsNewer) {
    // fresher is how much later the far stranger was seen than the player. At 0.7 the player was
    // seen 1.0 s ago and the stranger 0.3 s ago, so the stranger at 12 beats the player at 3; at
    // 0.5 or -0.5 the nearer player stays.
    struct Case {
        float fresher;
        bool takesOver;
    } cases[] = {{0.5f, false}, {0.7f, true}, {-0.5f, false}};
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    for (const Case& c : cases) {
        RecordingMonster* m = Monster({0, 0, 0});
        RecordingMonster* far = Monster({0, 0, -12}, "stranger");
        m->m_flagsA |= MonsterFlagA::kIgnoreEnemies;  // no sight tests of its own
        SeenAt(m, player, GameClock::gameTime - 1.0f);
        SeenAt(m, far, GameClock::gameTime - 1.0f + c.fresher);
        EXPECT_EQ(m->ChooseBestTarget(), c.takesOver ? static_cast<BaseEntity*>(far) : player) << c.fresher;
        m->Remove();
        far->Remove();
    }
}

TEST_F(MonsterPerceptionTest, ASightingBeatsATargetOnlyHeardAndTheScriptedEnemyBeatsAll) {
    PlayerCharacter* player = PlayerAt({0, 0, -10});
    RecordingMonster* m = Monster({0, 0, 0});
    RecordingMonster* near = Monster({0, 0, -2}, "stranger");
    SeenAt(m, player, GameClock::gameTime - 0.1f);
    SeenAt(m, near, GameClock::gameTime - 0.1f);
    EXPECT_EQ(m->ChooseBestTarget(), near);
    // Both were seen equally long ago, so until now the distance decided, 2 against 10. Being in
    // the sound memory ranks the stranger behind the player although it is still nearer.
    m->m_soundMemory.Add(near->GetHandle(), near->GetPos(), 5.0f);
    EXPECT_EQ(m->ChooseBestTarget(), player);
    // The forgotten and the not yet acquired are passed over.
    m->m_targetMemory.SetInvestigated(player);
    // With the player out, the heard stranger is good enough: the sound memory lowers a target but
    // does not exclude it.
    EXPECT_EQ(m->ChooseBestTarget(), near);
    m->m_targetMemory.GetEntry(near)->acquiredTime = GameClock::gameTime + 0.2f;
    EXPECT_EQ(m->ChooseBestTarget(), nullptr);
    BaseEntity* box = SpawnAs<BaseEntity>("counter", "post");
    m->m_scriptedEnemy = box->GetHandle();
    EXPECT_EQ(m->ChooseBestTarget(), box);
}

TEST_F(MonsterPerceptionTest, WhatAMonsterHears) {
    RecordingMonster* m = Monster({0, 0, 0});
    RecordingMonster* mate = Monster({0, 0, 5});
    PlayerCharacter* player = PlayerAt({0, 0, -30});
    const Vec3 eye = m->GetEyePosition();
    // The rows are best read against each other: 10 of 20 is heard and 21 of 20 is not, key 5
    // depends on the listener's type, and danger depends on who made it and on the listener being
    // scripted.
    struct Case {
        const char* name;
        BaseEntity* source;
        uint32_t kind;
        int32_t key;
        float distance, radius;
        int characterType;
        bool scripted, audible;
    } cases[] = {
        {"a shot within reach", player, 1, 2, 10, 20, 4, false, true},
        {"a shot out of reach", player, 1, 2, 21, 20, 4, false, false},
        {"its own", m, 1, 2, 1, 20, 4, false, false},
        {"key 5 by type 4", player, 1, 5, 1, 20, 4, false, true},
        {"key 5 by type 5", player, 1, 5, 1, 20, 5, false, false},
        {"a friend's danger", mate, 4, 7, 1, 4, 4, false, false},
        {"a friend's noise", mate, 1, 2, 1, 20, 4, false, true},
        {"the player's danger", player, 4, 7, 1, 4, 4, false, true},
        {"danger while scripted", player, 4, 7, 1, 4, 4, true, false},
        {"unsourced danger", nullptr, 4, 0, 1, 4, 4, false, true},
    };
    for (const Case& c : cases) {
        Stimulus s;
        s.source = c.source ? c.source->GetHandle() : kNoEntity;
        s.kind = c.kind;
        s.key = c.key;
        s.radius = c.radius;
        // The offset is taken from the eye along one axis, so the distance is exactly the row's
        // number; measuring from the feet would add the eye height.
        s.position = eye + Vec3{c.distance, 0, 0};
        m->characterType = c.characterType;
        m->m_flagsA = c.scripted ? MonsterFlagA::kScripted : 0;
        EXPECT_EQ(m->IsAudible(s), c.audible) << c.name;
    }
    m->m_flagsA = 0;
    // At 30 a radius of 20 falls short, as the row at 21 showed; with the sensitivity at 2 it must
    // carry that far.
    m->m_hearingSensitivity = 2.0f;
    Stimulus s;
    s.source = player->GetHandle();
    s.kind = 1;
    s.radius = 20;
    s.position = eye + Vec3{30, 0, 0};
    EXPECT_TRUE(m->IsAudible(s));
}

TEST_F(MonsterPerceptionTest, HearingKeepsTheMostPressingSoundAndALockedOneIgnoresNewSounds) {
    RecordingMonster* m = Monster({0, 0, 0});
    PlayerCharacter* player = PlayerAt({0, 0, -30});
    BaseEntity* far = SpawnAs<BaseEntity>("counter", "far");
    BaseEntity* near = SpawnAs<BaseEntity>("counter", "near");
    StimulusList* list = StimulusList::Get();
    m->m_ambush = true;
    // Apart from their source the two shots differ only in distance, so near at 1 beats far at 12.
    // The footsteps at 3 raise their own flag, though they do not become the best sound.
    ASSERT_TRUE(list->Add(far, {0, 0, 12}, StimulusKind::kNoise, 20, 1.0f, StimulusKey::kShot));
    ASSERT_TRUE(list->Add(near, {0, 0, 1}, StimulusKind::kNoise, 20, 1.0f, StimulusKey::kShot));
    ASSERT_TRUE(list->Add(player, {0, 0, -3}, StimulusKind::kFootsteps, 6, 1.0f, StimulusKey::kFootstep));
    Sense(m);
    EXPECT_EQ(m->m_bestSound.source, near->GetHandle());
    EXPECT_TRUE(m->m_flagsC & MonsterFlagC::kHeardNoise);
    EXPECT_TRUE(m->m_flagsD & MonsterFlagD::kHeardFootsteps);
    EXPECT_FALSE(m->m_flagsD & MonsterFlagD::kHeardDanger);
    EXPECT_TRUE(m->m_ambush);
    // Danger wins over nearer noise and ends the ambush.
    ASSERT_TRUE(list->Add(far, {0, 0, 10}, StimulusKind::kDanger, 20, 1.0f, StimulusKey::kGrenade));
    Sense(m);
    EXPECT_EQ(m->m_bestSound.kind, StimulusKind::kDanger);
    EXPECT_TRUE(m->m_flagsD & MonsterFlagD::kHeardDanger);
    EXPECT_FALSE(m->m_ambush);
    // Locked: a refresh of the same sound is taken, a new sound is not.
    m->m_bestSoundLocked = true;
    ASSERT_TRUE(list->Add(near, {0, 0, 1}, StimulusKind::kDanger, 20, 1.0f, StimulusKey::kDangerZone));
    // This matches the locked sound in source, kind and key and differs only in place, 9 instead
    // of 10, so it counts as a refresh. The sound from near is a new one and stays out although it
    // is danger at distance 1.
    ASSERT_TRUE(list->Add(far, {0, 0, 9}, StimulusKind::kDanger, 20, 1.0f, StimulusKey::kGrenade));
    Sense(m);
    EXPECT_EQ(m->m_bestSound.source, far->GetHandle());
    EXPECT_FLOAT_EQ(m->m_bestSound.position.z, 9.0f);
    // While locked, a refresh moves the best sound without raising the danger flag.
    EXPECT_FALSE(m->m_flagsD & MonsterFlagD::kHeardDanger);
    // npc_ignoreSounds leaves the best sound as it was.
    m->m_bestSoundLocked = false;
    cvars::npc_ignoreSounds.SetInt(1);
    Sense(m);
    EXPECT_EQ(m->m_bestSound.source, far->GetHandle());
    // Only the kinds of the hearing mask are heard.
    cvars::npc_ignoreSounds.SetInt(0);
    m->hearingMask = StimulusKind::kNoise;
    Sense(m);
    EXPECT_EQ(m->m_bestSound.kind, StimulusKind::kNoise);
    EXPECT_FALSE(m->m_flagsD & (MonsterFlagD::kHeardDanger | MonsterFlagD::kHeardFootsteps));
}

TEST_F(MonsterPerceptionTest, ASightAnswerBetweenCharactersIsKeptHalfASecond) {
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    RecordingMonster* m = Monster({0, 0, 0});
    BaseEntity* post = SpawnAs<BaseEntity>("counter", "post");
    post->SetPosition({0, 1, -8});
    // Both answers are asked for before the wall stands: the first call fills the pair's kept
    // answer that the later check relies on.
    EXPECT_TRUE(m->HasLineOfSight(player));
    EXPECT_TRUE(m->HasLineOfSight(post));
    BaseEntity* wall = Place("wall", {0, 1, -4}, {3, 3, 0.2f});
    // The pair's answer serves both sides; other entities are traced anew.
    EXPECT_TRUE(m->HasLineOfSight(player));
    EXPECT_FALSE(m->HasLineOfSight(post));
    EXPECT_FALSE(m->HasLineOfSightTo({0, 1, -8}));
    Advance(0.6f);
    EXPECT_FALSE(m->HasLineOfSight(player));
    wall->Remove();
}

TEST_F(MonsterPerceptionTest, TheFirstSightOfThePlayerFiresOnceAndMakesItTheEnemy) {
    PlayerCharacter* player = PlayerAt({0, 0, 10});  // behind the monster
    RecordingMonster* m = Monster({0, 0, 0});
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_firstTimeSeePlayerEvent, "witness", "Saw");
    m->m_ambush = true;
    Sense(m);
    EXPECT_FALSE(m->m_targetMemory.IsKnown(player));
    // Within the feeling distance it is seen whichever way it faces.
    player->SetPosition({0, 0, 5});
    Advance(0.25f);
    Sense(m);
    EXPECT_TRUE(m->m_targetMemory.IsKnown(player));
    EXPECT_FALSE(m->m_ambush);
    EXPECT_TRUE(m->m_memory & MonsterMemory::kSeenPlayer);
    EXPECT_EQ(m->GetEnemy(), nullptr);  // the reaction time
    // In the view cone within the aware distance.
    player->SetPosition({0, 0, -20});
    // Four rounds of 0.25 s make 1 s, enough for the reaction time to pass. The player was already
    // seen at 5, so the single delivery checked below also shows that later sightings do not fire
    // the event again.
    for (int i = 0; i < 4; ++i) {
        Advance(0.25f);
        Sense(m);
    }
    EXPECT_EQ(m->GetEnemy(), player);
    EXPECT_TRUE(m->m_memory & MonsterMemory::kEnemyIsPlayer);
    EXPECT_TRUE(m->m_flagsC & MonsterFlagC::kEnemyVisible);
    EXPECT_TRUE(m->m_flagsC & MonsterFlagC::kEnemyInSector);
    EXPECT_FALSE(m->m_flagsC & MonsterFlagC::kInAttackReach);  // 20 > 15
    const std::vector<std::string> fired = Delivered(counter);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(counter->lastActivator, player);
}

TEST_F(MonsterPerceptionTest, TheEnemyIsMeasuredToItsHullAndForgottenWhenUnseenAtItsLastPlace) {
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    RecordingMonster* m = Monster({0, 0, 0});
    SeenAt(m, player, GameClock::gameTime);
    Sense(m);
    ASSERT_EQ(m->GetEnemy(), player);
    const NavigationHull& hull = GetNavigationHull(player->m_hullType);
    // Half the hull's size on each axis. For the round hull the half height is radius plus half of
    // height, as height leaves out the two caps: radius 0.4 and height 1.0 would give 0.9.
    const Vec3 h = hull.isBox ? (hull.boxMax - hull.boxMin) * 0.5f
                              : Vec3{hull.radius, hull.radius + hull.height * 0.5f, hull.radius};
    // The distance is shortened by the length of the half diagonal, not by the half width facing
    // the monster; the flat distance uses x and z only.
    EXPECT_NEAR(m->m_distToEnemy, 8.0f - h.Length(), 1e-3f);
    EXPECT_NEAR(m->m_distToEnemy2d, 8.0f - std::sqrt(h.x * h.x + h.z * h.z), 1e-3f);
    EXPECT_NEAR(m->m_yawToEnemy, 0.0f, 1e-3f);
    EXPECT_TRUE(m->m_flagsC & MonsterFlagC::kInAttackReach);
    // To the side: the yaw and the facing sector.
    player->SetPosition({8, 0, 0});
    m->m_targetMemory.Remember(player->GetPos(), player, true, false);
    Sense(m);
    EXPECT_NEAR(std::fabs(m->m_yawToEnemy), 90.0f, 1e-3f);
    EXPECT_FALSE(m->m_flagsC & MonsterFlagC::kEnemyInSector);
    // The distance is still 8, which was in reach from the front, so reach also depends on the
    // direction.
    EXPECT_FALSE(m->m_flagsC & MonsterFlagC::kInAttackReach);
    // Unseen for 3 s and within 1 of where it was: forgotten, then lost.
    m->m_flagsA |= MonsterFlagA::kLightFrame;  // no new sightings
    TargetEntry* e = m->m_targetMemory.GetEntry(player);
    e->lastSeenTime = GameClock::gameTime - 2.9f;
    // The place is 0.5 from the monster while the player itself stands 8 away: the remembered
    // place counts, not the entity's. The time must have passed as well, so 2.9 s keeps the entry
    // and 3.1 s marks it.
    e->lastKnownPos = m->GetPos() + Vec3{0.5f, 0, 0};
    m->MeasureEnemy();
    EXPECT_FALSE(e->investigated);
    e->lastSeenTime = GameClock::gameTime - 3.1f;
    m->MeasureEnemy();
    EXPECT_TRUE(e->investigated);
}

TEST_F(MonsterPerceptionTest, LosingThePlayerFiresBothLostEvents) {
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    RecordingMonster* m = Monster({0, 0, 0});
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(m->m_lostPlayerEvent, "witness", "LostPlayer");
    Wire(m->m_lostEnemyEvent, "witness", "LostEnemy");
    SeenAt(m, player, GameClock::gameTime);
    Sense(m);
    ASSERT_EQ(m->GetEnemy(), player);
    m->m_flagsA |= MonsterFlagA::kLightFrame;
    // Marking the entry takes the only candidate away; the light frame keeps the player, still in
    // front at 8, from being sighted anew before the loss is noticed.
    m->m_targetMemory.SetInvestigated(player);
    m->UpdateSenses();
    EXPECT_EQ(m->GetEnemy(), nullptr);
    EXPECT_EQ(m->enemiesLost, 1);
    EXPECT_FALSE(m->m_memory & (MonsterMemory::kEnemyIsPlayer | MonsterMemory::kEnemyVisible));
    std::vector<std::string> fired = Delivered(counter);
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<std::string>{"LostEnemy", "LostPlayer"}));
    EXPECT_EQ(counter->lastActivator, player);
    // Losing another monster fires only OnLostEnemy.
    counter->actions.clear();
    RecordingMonster* other = Monster({0, 0, -4}, "stranger");
    m->m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kLightFrame);
    m->m_targetMemory.Clear();
    SeenAt(m, other, GameClock::gameTime);
    m->m_skipChangeEnemy = false;
    m->SelectEnemy();
    ASSERT_EQ(m->GetEnemy(), other);
    // Here the enemy is lost by being removed and not by being forgotten. LostPlayer is still
    // wired and would show up if it fired.
    other->Remove();
    m->m_flagsA |= MonsterFlagA::kLightFrame;
    m->UpdateSenses();
    EXPECT_EQ(m->GetEnemy(), nullptr);
    EXPECT_EQ(Delivered(counter), (std::vector<std::string>{"LostEnemy"}));
}

TEST_F(MonsterPerceptionTest, IgnoringEnemiesDropsTheEnemy) {
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    RecordingMonster* m = Monster({0, 0, 0});
    SeenAt(m, player, GameClock::gameTime);
    Sense(m);
    ASSERT_EQ(m->GetEnemy(), player);
    m->m_flagsA |= MonsterFlagA::kIgnoreEnemies;
    Sense(m);
    EXPECT_EQ(m->GetEnemy(), nullptr);
    EXPECT_FALSE(m->m_flagsC & MonsterFlagC::kEnemySenses);
}

TEST_F(MonsterPerceptionTest, ScriptActionsNameEnemies) {
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    RecordingMonster* m = Monster({0, 0, 0});
    BaseEntity* post = SpawnAs<BaseEntity>("counter", "post");
    ActionArgs args;
    LogCapture log;
    m->ActionSetEnemy(args);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SetEnemy: target entity name not specified"), 1);
    args.parameter.SetString("Player");
    m->ActionSetEnemy(args);
    EXPECT_TRUE(m->m_targetMemory.IsKnown(player));
    // Naming an enemy makes it known without claiming a sighting: the last seen time stays at
    // kNeverSeen.
    EXPECT_EQ(m->m_targetMemory.GetLastSeenTime(player), kNeverSeen);
    args.parameter.SetString("post");
    m->ActionScriptAttack(args);
    EXPECT_EQ(m->m_scriptedEnemy, post->GetHandle());
    ASSERT_NE(m->m_targetMemory.GetEntry(post), nullptr);
    EXPECT_TRUE(m->m_targetMemory.GetEntry(post)->pinned);
    Sense(m);
    // post is chosen over the player, who is known from the call before and stands in front of the
    // monster.
    EXPECT_EQ(m->GetEnemy(), post);
    args.parameter.SetString("");
    m->ActionScriptAttack(args);
    EXPECT_EQ(m->m_scriptedEnemy, kNoEntity);
    // Ending the scripted attack resets the handle only. The entry stays pinned, so code that ends
    // such an attack must not count on the pin being lifted.
    EXPECT_TRUE(m->m_targetMemory.GetEntry(post)->pinned);
}

}  // namespace
}  // namespace vk2::ai::test
