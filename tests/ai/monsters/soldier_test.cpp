// The soldier class: binding, the definition keys, the back-stab scaling,
// the fatality, the weapon's spawn, the stimulus answers, the enemy choice
// and the frame commands.
#include <gtest/gtest.h>

#include "ai/monsters/soldier_fixture.h"
#include "core/registry/class_registry.h"
#include "entity/save_game.h"
#include "render/model/sequence.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// A monster of the "Colossus" record, for the enemy choice.
class FakeColossus : public BaseMonster {
public:
    static ClassInfo s_classInfo;
    // Instances must carry the fake's own record, because it is the record's chain of parents, not
    // the C++ base class, that makes the soldier take this monster for a Colossus.
    FakeColossus() { SetClassInfo(&s_classInfo); }
};
// The parent stays null here, since the Colossus record is looked up at run time; the enemy choice
// test links it before registering this record.
inline ClassInfo FakeColossus::s_classInfo("FakeColossus", sizeof(FakeColossus), &CreateClassInstance<FakeColossus>,
                                           &DestroyClassInstance, nullptr);

TEST_F(SoldierTest, HoldPositionClearsPatrolAtBindingInEitherKeyOrder) {
    for (bool holdFirst : {true, false}) {
        auto* s = Soldier::Cast(m_container->SpawnEntityByDefName("bare_soldier", nullptr));
        ASSERT_NE(s, nullptr);
        if (holdFirst) {
            // The keys are applied before PostSpawn in both orders, so neither the first nor the
            // last key written may decide the outcome.
            EXPECT_TRUE(s->SetProperty("hold_position", "1"));
            EXPECT_TRUE(s->SetProperty("do_patrol", "1"));
        } else {
            EXPECT_TRUE(s->SetProperty("do_patrol", "1"));
            EXPECT_TRUE(s->SetProperty("hold_position", "1"));
        }
        // Reading the keys alone changes nothing: patrol is still on here, and only PostSpawn
        // settles the conflict in favour of holding.
        EXPECT_TRUE(s->m_doPatrol);
        // The position has to be set before PostSpawn, which records the spawn origin from it. The
        // soldier stands at y = 0 and the origin is expected 0.2 higher.
        s->SetPosition({3, 0, 4});
        ASSERT_TRUE(s->PostSpawn());
        EXPECT_FALSE(s->m_doPatrol) << holdFirst;
        EXPECT_TRUE(s->m_holdPosition);
        EXPECT_NEAR(s->m_spawnOrigin.y, 0.2f, 1e-5f);
        EXPECT_EQ(s->GetHearingMask(), 1);
    }
    Soldier* patrol = MakeSoldier({0, 0, 0}, "p", "bare_soldier");
    ASSERT_NE(patrol, nullptr);
    // The counterpart without a hold: patrol survives PostSpawn, and the hearing mask gains the
    // bit of value 4, going from 1 to 5.
    patrol->m_doPatrol = true;
    ASSERT_TRUE(patrol->PostSpawn());
    EXPECT_TRUE(patrol->m_doPatrol);
    EXPECT_EQ(patrol->GetHearingMask(), 5);
}

TEST_F(SoldierTest, DefinitionKeysGiveTheAimSectorAndTheConstructionDefaults) {
    struct Case {
        const char* def;
        float yawToFace;
        // The narrow soldier's aim limit ends at 30, the half of its face sector. The other two
        // keep their larger limits of 60 and 45 over a half sector of 22.5.
        float maxAimYaw;
    };
    // The half of the face sector wins when it is the larger.
    for (const Case& c : {Case{"narrow_soldier", 30.0f, 30.0f}, Case{"wide_soldier", 22.5f, 60.0f},
                          Case{"bare_soldier", 22.5f, 45.0f}}) {
        Soldier* s = MakeSoldier({0, 0, 0}, nullptr, c.def);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->m_yawToFace, c.yawToFace) << c.def;
        EXPECT_FLOAT_EQ(s->m_maxAimYaw, c.maxAimYaw) << c.def;
        EXPECT_FLOAT_EQ(s->m_distToAttack, 0.7f);
        EXPECT_FLOAT_EQ(s->m_distToFeel, 3.0f);
        EXPECT_FLOAT_EQ(s->m_melee.damage, 20.0f);
        // The expected flags value is not compared as a whole; only the sub-step bit has to be
        // clear.
        EXPECT_EQ(s->m_melee.flags & MeleeFlags::kSubStep, 0);
        EXPECT_EQ(s->m_melee.owner, s);
        EXPECT_EQ(s->m_hullType, 0);
        EXPECT_EQ(s->GetCharacterType(), 8);
        EXPECT_FLOAT_EQ(s->GetRotationSpeed(), 180.0f);
        // Either voice pack is accepted, so the test does not depend on which one the soldier was
        // given.
        EXPECT_TRUE(s->m_voicePackIdx == 0 || s->m_voicePackIdx == 1);
    }
}

TEST_F(SoldierTest, AClubOrSwordHitFromBehindDoesFourTimesTheDamage) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s", "bare_soldier");
    BaseEntity* hitter = Named("target", "hitter", {0, 0, 0});
    ASSERT_TRUE(s && hitter);
    // The soldier faces -z; an attacker at +z stands behind it.
    struct Case {
        uint32_t type;
        Vec3 from;
        float factor;
    };
    const float c60 = std::sin(3.14159265f / 3.0f);  // the 60-degree edge: a dot product of exactly 0.5
    // The sword row stands slightly aside, but 2 / 2.06 gives a dot product of about 0.97, well
    // inside the cone. The last two club rows sit exactly on the edge and in front, and both must
    // stay unscaled, so the edge itself does not count as behind.
    for (const Case& c : {Case{DamageType::kClub, {0, 0, 2}, 4.0f}, Case{DamageType::kSword, {0.5f, 0, 2}, 4.0f},
                          Case{DamageType::kBullet, {0, 0, 2}, 1.0f}, Case{DamageType::kClub, {2, 0, 0}, 1.0f},
                          Case{DamageType::kClub, {c60 * 2, 0, 1}, 1.0f}, Case{DamageType::kClub, {0, 0, -2}, 1.0f}}) {
        hitter->SetPosition(c.from);
        DamageInfo info;
        info.Init(hitter, hitter, 10.0f, c.type);
        // Called directly instead of through TakeDamage, so the scaled amount can be read from the
        // info before anything is taken from the soldier's health.
        s->ScaleDamageByHitBox(info);
        EXPECT_FLOAT_EQ(info.amount, 10.0f * c.factor) << c.type << " from " << c.from.x << "," << c.from.z;
    }
    // Without an inflictor the damage's own direction counts.
    DamageInfo info;
    info.Init(nullptr, nullptr, 10.0f, DamageType::kClub);
    // The blow travels towards -z, the way the soldier faces, so it arrives from behind. Its
    // length of 3 shows that the direction need not be a unit vector.
    info.direction = {0, 0, -3};
    s->ScaleDamageByHitBox(info);
    EXPECT_FLOAT_EQ(info.amount, 40.0f);
}

TEST_F(SoldierTest, AFatalityKillsTheSoldierAndEndsWithInFatalityClear) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s", "bare_soldier");
    BaseCharacter* hero = Character("foe", {0, 0, -1}, "hero");
    ASSERT_TRUE(s && hero);
    // The start marks the soldier and queues the convulsion. The end, called with the same hero,
    // has to leave it dead and take the mark off again.
    s->OnFatalityStart(hero);
    EXPECT_NE(s->m_flagsA & MonsterFlagA::kInFatality, 0);
    EXPECT_EQ(QueuedState(*s), MonsterState::kConvulsion);
    s->OnFatalityEnd(hero);
    EXPECT_TRUE(s->IsDead());
    EXPECT_EQ(s->m_flagsA & MonsterFlagA::kInFatality, 0);
}

TEST_F(SoldierTest, TheWeaponIsSpawnedBoundAndOwnedOrTheSoldierStaysUnarmed) {
    Soldier* armed = MakeSoldier({0, 0, 0}, "armed");
    ASSERT_NE(armed, nullptr);
    WeaponBase* rifle = armed->GetWeapon();
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetOwner(), armed);
    EXPECT_TRUE(armed->m_atomaticWeapon);
    // The counterpart to the rifle: a pistol soldier does get a weapon, but the flag stays false.
    Soldier* pistol = MakeSoldier({0, 0, 0}, "pistol", "pistol_soldier");
    ASSERT_TRUE(pistol && pistol->GetWeapon());
    EXPECT_FALSE(pistol->m_atomaticWeapon);

    // Counted just before the spawn, so that a weapon made for a soldier whose definition names
    // none would show up as a second new entity.
    const int before = m_container->Entities().Count();
    Soldier* bare = MakeSoldier({0, 0, 0}, "bare", "bare_soldier");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_rangedWeapon, kNoEntity);
    EXPECT_EQ(m_container->Entities().Count(), before + 1);  // the soldier alone

    // The capture has to exist before the spawn, because the message is logged while the soldier
    // is being made. Exactly one message is expected.
    LogCapture log;
    Soldier* lost = MakeSoldier({0, 0, 0}, "lost", "lost_soldier");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "'lost_soldier' Can't spawn weapon 'no_such_weapon'"), 1);
    EXPECT_EQ(lost->m_rangedWeapon, kNoEntity);
    EXPECT_EQ(lost->GetWeapon(), nullptr);
    // Unarmed, it still aims, and its clip never counts as empty.
    GameClock::delta = 0.05f;
    // There is no result to compare here; the call only has to get through without a weapon to
    // aim.
    lost->UpdateAim();
    EXPECT_FALSE(lost->IsClipEmpty());
    EXPECT_FALSE(lost->IsAmmoLow());
}

TEST_F(SoldierTest, StimulusPrioritiesPreferAFoesGrenade) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s", "bare_soldier");
    BaseCharacter* foe = Character("foe", {0, 0, -5});
    BaseCharacter* mate = Character("mate", {0, 0, 5});
    ASSERT_TRUE(s && foe && mate);
    struct Case {
        BaseEntity* source;
        uint32_t kind;
        int32_t key;
        int priority;
    };
    // Only a danger with key 7 from a foe reaches 2. The same stimulus from a mate, or a foe's
    // danger with key 1, gives 1; a foe's noise gives 0 and a mate's noise -1, below everything
    // else.
    for (const Case& c : {Case{foe, StimulusKind::kDanger, 7, 2}, Case{mate, StimulusKind::kDanger, 7, 1},
                          Case{foe, StimulusKind::kDanger, 1, 1}, Case{mate, StimulusKind::kNoise, 2, -1},
                          Case{foe, StimulusKind::kNoise, 2, 0}}) {
        Stimulus st;
        st.source = c.source->GetHandle();
        st.kind = c.kind;
        st.key = c.key;
        EXPECT_EQ(s->GetStimulusPriority(st), c.priority) << c.kind << "/" << c.key;
    }
}

TEST_F(SoldierTest, AColossusStaysTheChosenEnemyUnlessTheCandidateHitTheSoldierLast) {
    ClassInfo* colossusRecord = FindClassInfo("Colossus");
    ASSERT_NE(colossusRecord, nullptr);
    // The parent is linked before the record is registered and before the colossus is spawned, so
    // the chain is complete when the soldier asks what kind of monster it faces.
    FakeColossus::s_classInfo.parent = colossusRecord;
    RegisterClassInfo(FakeColossus::s_classInfo);
    // The usual definitions are passed again together with the new one, because the test needs the
    // soldier and the foe as well as the colossus.
    ASSERT_TRUE(Defs(std::string(kCharacterDefs) + kMonsterDefs + kSoldierDefs +
                     "colossus = { class = 'FakeColossus', health = 1000 },"));
    Soldier* s = MakeSoldier({0, 0, 0}, "s", "bare_soldier");
    BaseEntity* colossus = m_container->SpawnEntityByDefName("colossus", "big");
    BaseCharacter* foe = Character("foe", {0, 0, -5});
    ASSERT_TRUE(s && colossus && foe);
    // The colossus must win from either argument position, and also against no current enemy at
    // all.
    EXPECT_EQ(s->ChooseEnemy(colossus, foe), colossus);
    EXPECT_EQ(s->ChooseEnemy(foe, colossus), colossus);
    EXPECT_EQ(s->ChooseEnemy(nullptr, colossus), colossus);
    // Null means no preference, not an absent enemy: with no colossus among the two, the soldier
    // leaves the decision to its caller.
    EXPECT_EQ(s->ChooseEnemy(foe, foe), nullptr);
    // The foe that hit it last: no preference either way.
    DamageInfo hit;
    hit.Init(foe, foe, 1.0f, DamageType::kBullet);
    // The hit goes through TakeDamage, since that is what records the last damage source. Only
    // then does the colossus lose its preference, and the answer becomes null in both orders.
    s->TakeDamage(hit);
    EXPECT_EQ(s->m_lastDamageSource, foe->GetHandle());
    EXPECT_EQ(s->ChooseEnemy(colossus, foe), nullptr);
    EXPECT_EQ(s->ChooseEnemy(foe, colossus), nullptr);
}

TEST_F(SoldierTest, TheSoldiersMembersSurviveTheSaveImage) {
    Soldier* a = MakeSoldier({0, 0, 0}, "a", "bare_soldier");
    ASSERT_NE(a, nullptr);
    a->m_holdPosition = true;
    a->m_numGrenades = 3;
    // The values are chosen to differ from those the definition gives, such as 33 against an aim
    // limit of 45 and 12.5 against a melee damage of 20, so a member left out of the image cannot
    // pass by chance.
    a->m_maxAimYaw = 33.0f;
    a->m_spawnOrigin = {1, 2, 3};
    a->m_voicePackIdx = 1;
    a->m_forceGrenadeTarget = 77;
    a->m_melee.damage = 12.5f;
    a->m_grenadeCheckTimer = GameClock::gameTime + 4.0f;
    a->m_legIK.count = 2;
    a->m_legIK.legs[1][2] = 9;
    // One leg planted and one free, so that an image which swapped the two or stored one value for
    // both would fail.
    a->m_legIK.planted[0] = 1;
    a->m_legIK.planted[1] = 0;
    // The state queue is emptied first, so the queued stand fire is the state the second soldier
    // must come up in.
    a->m_stateThread.ClearStates();
    a->m_stateThread.QueueState(SoldierState::kStandFire, 0.0f);
    SaveGame image;
    image.Begin();
    a->SaveRuntime(image);
    image.Finish();

    // A second, freshly made soldier does the loading, so whatever matches below can only have
    // come from the image. The header is checked before the members are read.
    Soldier* b = MakeSoldier({0, 0, 0}, "b", "bare_soldier");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(image.CheckHeader());
    b->LoadRuntime(image);
    EXPECT_FALSE(image.Refused());
    EXPECT_TRUE(b->m_holdPosition);
    EXPECT_EQ(b->m_numGrenades, 3);
    EXPECT_FLOAT_EQ(b->m_maxAimYaw, 33.0f);
    EXPECT_EQ(b->m_spawnOrigin, (Vec3{1, 2, 3}));
    EXPECT_EQ(b->m_voicePackIdx, 1);
    EXPECT_EQ(b->m_forceGrenadeTarget, 77);
    EXPECT_FLOAT_EQ(b->m_melee.damage, 12.5f);
    // The timer is compared with a small tolerance instead of exactly; the clock does not move
    // between saving and loading, so four seconds must still remain.
    EXPECT_NEAR(b->m_grenadeCheckTimer, GameClock::gameTime + 4.0f, 1e-3f);
    EXPECT_EQ(b->m_legIK.count, 2);
    EXPECT_EQ(b->m_legIK.legs[1][2], 9);
    EXPECT_EQ(b->m_legIK.planted[0], 1);
    EXPECT_EQ(b->m_legIK.planted[1], 0);
    EXPECT_EQ(b->GetCurrentStateId(), SoldierState::kStandFire);
}

TEST_F(SoldierTest, FrameCommandsPlantLegsAndStartRagdollKillsWithNoDamage) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s", "bare_soldier");
    ASSERT_NE(s, nullptr);
    s->m_legIK.count = 2;
    s->m_legIK.planted[0] = s->m_legIK.planted[1] = 1;
    // Command 20 releases legs and 19 plants them. The option text names one leg by its index, or
    // all of them with "-1", so here leg 1 lets go while leg 0 stays planted.
    rend::FrameCommand release{0.0f, 20, "1"};
    s->HandleFrameCommand(release, 0.0f);
    EXPECT_EQ(s->m_legIK.planted[0], 1);
    EXPECT_EQ(s->m_legIK.planted[1], 0);
    rend::FrameCommand releaseAll{0.0f, 20, "-1"};
    s->HandleFrameCommand(releaseAll, 0.0f);
    EXPECT_EQ(s->m_legIK.planted[0], 0);
    rend::FrameCommand plantAll{0.0f, 19, "-1"};
    s->HandleFrameCommand(plantAll, 0.0f);
    // Each flag is 0 or 1, so a sum of 2 means both legs are planted again.
    EXPECT_EQ(s->m_legIK.planted[0] + s->m_legIK.planted[1], 2);

    // Kept to show that the ragdoll command kills without taking health: the soldier is dead
    // afterwards with the same figure as before. This command also has to cope with a null option.
    const float health = s->GetHealth();
    rend::FrameCommand ragdoll{0.0f, 25, nullptr};
    s->HandleFrameCommand(ragdoll, 0.0f);
    EXPECT_TRUE(s->IsDead());
    EXPECT_FLOAT_EQ(s->GetHealth(), health);
}

}  // namespace
}  // namespace vk2::ai::test
