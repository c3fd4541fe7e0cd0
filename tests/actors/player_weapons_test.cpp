// The player character's weapon handling: mode and form change, the weapon
// fade-in, the energy shots' fire rate, weapon selection, the weapons the
// console gives, the inventory, the turret, the aim trace and the melee
// slots' def keys and their end.
#include <gtest/gtest.h>

#include "actors/weapon_fixture.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/turret.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/game_commands.h"
#include "physics/physics_object.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Drives a spawned player character directly through its methods and fields, then checks the
// state, damage lists, log lines or bus messages that the call leaves behind. The fixture loads
// its own defs on top of the shared weapon fixture, and each test spawns the player def it needs.
// Time passes only as a test hands a step to an update method or changes a timer itself. Joint
// positions are recomputed by hand before a melee update reads them. A camera that a test
// publishes is a local variable, so it is withdrawn before the test returns.
class PlayerWeaponsTest : public WeaponTest {
protected:
    // Fast and Slow differ only in fire_rate, and Limits sets its own maximum for two reserves and
    // leaves the others alone. The entries of Slots cover a complete slot, one with no joint, one
    // whose joint is unknown, and a kick. Box corners are written both as Vec3 and as plain lists
    // of three numbers, so both forms get parsed.
    static constexpr const char* kOwnDefs = R"(
        Weapons_AKM = { class = 'WeaponAKM', model = 'gun', fire_rate = 600, clip_size = 30 },
        Weapons_Shotgun = { class = 'WeaponShotgun', model = 'gun', clip_size = 8 },
        Weapons_Sword = { class = 'MeleeWeaponBase', model = 'gun' },
        turret = { class = 'Turret', model = 'gun' },
        Fast = { class = 'PlayerCharacter', model = 'human', use_ranged_weapon = false, fire_rate = 600 },
        Slow = { class = 'PlayerCharacter', model = 'human', use_ranged_weapon = false, fire_rate = 3 },
        Limits = { class = 'PlayerCharacter', model = 'human', ammo_max_akm = 40, max_grenade = 3 },
        Slots = { class = 'PlayerCharacter', model = 'human', melee = {
            { joint = 'b1', box_min = Vec3(-0.1, -0.6, -0.1), box_max = Vec3(0.1, 0.2, 0.1), damage = 5 },
            { box_min = { 0, 0, 0 } },
            { joint = 'nope' },
            { joint = 'b2', kick = true, damage = 3, box_max = { 0.2, 0.3, 0.4 } } } },
    )";

    // The base fixture comes first, because the defs are loaded into what it sets up. The blend
    // time is read here so that a test may change it freely.
    void SetUp() override {
        WeaponTest::SetUp();
        ASSERT_TRUE(WeaponDefs(kOwnDefs));
        m_savedBlend = cvars::game_weaponBlendTime.GetFloat();
    }
    // The blend time is a global console variable that outlives the test, so it is put back for
    // whichever test runs next.
    void TearDown() override {
        cvars::game_weaponBlendTime.SetFloat(m_savedBlend);
        WeaponTest::TearDown();
    }
    // TearDown runs even when SetUp stops at its assertion, so this initial value is what the
    // variable then receives.
    float m_savedBlend = 0.1f;
};

// The player starts as a human 0.3 into the change to mutant. Melee mode flips the form the change
// started from and mirrors its time, 1 - 0.3 = 0.7, so the running change turns round instead of
// starting over. The pending aim request is dropped and the weapon lowering timer is started.
TEST_F(PlayerWeaponsTest, MeleeModeReversesARunningFormChange) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    p->m_meleeMode = false;
    p->m_isMutant = false;
    p->m_mutantChanging = true;
    p->m_mutantChangeTime = 0.3f;
    p->m_wantAim = true;
    p->EnableMeleeMode();
    EXPECT_TRUE(p->m_meleeMode);
    EXPECT_TRUE(p->m_isMutant);
    EXPECT_TRUE(p->m_mutantChanging);
    EXPECT_NEAR(p->m_mutantChangeTime, 0.7f, 1e-6f);
    EXPECT_FALSE(p->m_wantAim);
    EXPECT_FLOAT_EQ(p->m_weaponLowerTimer, cvars::game_timeToLowerWeapon.GetFloat());
    // Already in melee mode: nothing more happens.
    p->EnableMeleeMode();
    // A second reversal would bring the time back to 0.3, so 0.7 shows that the call returned
    // early.
    EXPECT_NEAR(p->m_mutantChangeTime, 0.7f, 1e-6f);
}

// The fade value starts at -1 and grows by step / blend time, here 0.05 / 0.1 = 0.5 a call. The
// render instance shows it held between 0 and 1: two calls reach 0, the third gives 0.5 and the
// fourth 1. The stretch below zero is what keeps the weapon unseen for one blend time.
TEST_F(PlayerWeaponsTest, AWeaponComingIntoTheHandStaysUnseenForOneBlendThenFadesIn) {
    cvars::game_weaponBlendTime.SetFloat(0.1f);
    PlayerCharacter* p = SpawnPlayer();
    WeaponBase* gun = Weapon("Weapons_AKM");
    ASSERT_TRUE(p && gun);
    p->EquipRangedWeapon(gun);
    p->EnableMeleeMode();
    // Melee mode has to hide the gun first, otherwise the ranged mode below would have nothing to
    // bring into the hand.
    ASSERT_TRUE(gun->HasFlag(EntityFlags::kHidden));
    p->EnableRangedMode();
    EXPECT_FALSE(gun->HasFlag(EntityFlags::kHidden));
    EXPECT_FLOAT_EQ(p->m_weaponTransparencyVal, -1.0f);
    EntityRenderInstance* instance = gun->GetRenderInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->transparency, 0.0f);
    for (int i = 0; i < 2; ++i) p->UpdateWeaponFade(0.05f);
    EXPECT_NEAR(instance->transparency, 0.0f, 1e-5f) << "unseen for 0.1 s";
    p->UpdateWeaponFade(0.05f);
    EXPECT_NEAR(instance->transparency, 0.5f, 1e-5f);
    p->UpdateWeaponFade(0.05f);
    EXPECT_NEAR(instance->transparency, 1.0f, 1e-5f) << "whole at 0.2 s";
    // One more call would carry the value to 1.5, but the instance stays at 1.
    p->UpdateWeaponFade(0.05f);
    EXPECT_NEAR(instance->transparency, 1.0f, 1e-5f);
}

// The interval is 60 / fire_rate: 600 gives 0.1 s, while 3 would give 20 s and is cut to 10 s. The
// third case uses the shared Player def.
TEST_F(PlayerWeaponsTest, TheEnergyShotsFireRateIsClampedToItsInterval) {
    struct Case {
        const char* def;
        float interval;
    };
    for (const Case& c : {Case{"Fast", 0.1f}, Case{"Slow", 10.0f}, Case{"Player", 0.5f}}) {
        PlayerCharacter* p = SpawnPlayer(c.def);
        ASSERT_NE(p, nullptr) << c.def;
        EXPECT_NEAR(p->m_timeBetweenShots, c.interval, 1e-5f) << c.def;
        // Each player is removed and deleted before the next def spawns, so two of them never
        // exist side by side.
        p->Remove();
        m_container->DeleteRemovedEntities();
    }
}

// A refused selection returns false and leaves the current index alone. An accepted one stores the
// old index as the previous one and sets the mode that goes with the weapon. Index 0 is the melee
// choice, and 2 is accepted once a ranged weapon is held.
TEST_F(PlayerWeaponsTest, SelectingAWeaponThePlayerLacksIsRefused) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    p->m_curWeaponIdx = 0;
    EXPECT_FALSE(p->SelectWeapon(0, false)) << "a melee weapon is used but missing";
    EXPECT_FALSE(p->SelectWeapon(1, false)) << "no ranged weapon";
    EXPECT_FALSE(p->SelectWeapon(3, false));
    EXPECT_FALSE(p->SelectWeapon(-1, false));
    EXPECT_EQ(p->m_curWeaponIdx, 0);
    p->EquipRangedWeapon(Weapon("Weapons_AKM"));
    // Equipping can itself change the selection and the mode, so both are set back to melee. The
    // refusal below then depends on rage mode alone.
    p->m_curWeaponIdx = 0;
    p->m_meleeMode = true;
    p->rageMode = true;
    EXPECT_FALSE(p->SelectWeapon(2, false)) << "rage mode";
    p->rageMode = false;
    EXPECT_TRUE(p->SelectWeapon(2, false));
    EXPECT_EQ(p->m_curWeaponIdx, 2);
    EXPECT_EQ(p->m_prevWeaponIdx, 0);
    EXPECT_FALSE(p->m_meleeMode);
    // The same index 0 that was refused above works for this def, because it uses no melee weapon
    // and so cannot be missing one.
    PlayerCharacter* bare = SpawnPlayer("NoMeleePlayer", "bare");
    ASSERT_NE(bare, nullptr);
    bare->m_meleeMode = false;
    EXPECT_TRUE(bare->SelectWeapon(0, false)) << "no melee weapon is used: the slots fight";
    EXPECT_TRUE(bare->m_meleeMode);
}

// Giving a weapon spawns it, fills the clip to the def's clip_size of 30, equips it and switches
// to its mode. A ranged weapon replaces the ranged one in hand, while the sword goes to the
// separate melee place and selects index 0.
TEST_F(PlayerWeaponsTest, GiveEquipsTheWeaponWithAFullClipOnce) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    ASSERT_NE(hooks, nullptr);
    hooks->GiveWeapon("Weapons_AKM");
    WeaponBase* gun = WeaponBase::Cast(p->RangedWeapon());
    ASSERT_NE(gun, nullptr);
    EXPECT_STREQ(gun->GetEntityDefName(), "Weapons_AKM");
    EXPECT_EQ(gun->GetAmmoInClip(), 30);
    EXPECT_EQ(gun->GetOwner(), p);
    EXPECT_FALSE(p->m_meleeMode);
    EXPECT_EQ(p->m_curWeaponIdx, 1);
    hooks->GiveWeapon("Weapons_AKM");
    EXPECT_EQ(p->RangedWeapon(), gun) << "the same weapon is not given twice";
    hooks->GiveWeapon("Weapons_Shotgun");
    WeaponBase* shotgun = WeaponBase::Cast(p->RangedWeapon());
    ASSERT_NE(shotgun, nullptr);
    EXPECT_STREQ(shotgun->GetEntityDefName(), "Weapons_Shotgun");
    // Dropping clears the owner but does not delete the gun at once, so the old pointer can still
    // be read here.
    EXPECT_EQ(gun->GetOwner(), nullptr) << "the old one is dropped";
    hooks->GiveWeapon("Weapons_Sword");
    ASSERT_NE(p->MeleeWeapon(), nullptr);
    EXPECT_TRUE(p->m_meleeMode);
    EXPECT_EQ(p->m_curWeaponIdx, 0);
}

// The return value tells whether anything was taken, not whether everything fitted. The second 30
// rounds fill the reserve from 30 to its maximum of 40 and still return true; only a full reserve
// refuses. Shells keep a maximum of 60, since Limits does not set one.
TEST_F(PlayerWeaponsTest, ReservesFillToTheirMaximum) {
    PlayerCharacter* p = SpawnPlayer("Limits");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_maxAmmo[kAmmoRifle], 40);
    EXPECT_EQ(p->m_maxAmmo[kAmmoShells], 60);
    EXPECT_FALSE(p->AddAmmo(kAmmoNone, 10));
    EXPECT_TRUE(p->AddAmmo(kAmmoRifle, 30));
    EXPECT_TRUE(p->AddAmmo(kAmmoRifle, 30));
    EXPECT_EQ(p->m_ammo[kAmmoRifle], 40);
    EXPECT_FALSE(p->AddAmmo(kAmmoRifle, 1)) << "full";
    EXPECT_FALSE(p->m_alreadyHadGrenades);
    EXPECT_TRUE(p->AddGrenades(5));
    EXPECT_EQ(p->m_grenadeCount, 3);
    EXPECT_TRUE(p->m_alreadyHadGrenades);
    EXPECT_FALSE(p->AddGrenades(1));
}

// Mounting is refused while the player fires or is already on a turret. Leaving is refused until
// the using delay has run out, and a successful leave starts that delay again.
TEST_F(PlayerWeaponsTest, TheTurretIsRefusedWhileFiringAndLeftAfterItsDelay) {
    PlayerCharacter* p = SpawnPlayer();
    BaseEntity* turret = m_container->SpawnEntityByDefName("turret", nullptr);
    ASSERT_TRUE(p && Turret::Cast(turret));
    m_bus->Subscribe(m_probeSlot, 50019);
    p->m_isFiring = true;
    EXPECT_FALSE(p->EnterTurret(turret));
    p->m_isFiring = false;
    p->m_wouldBeUsedEntity = turret->GetHandle();
    // The result is thrown away on purpose: reading the messages here keeps earlier ones out of
    // the count taken after mounting.
    Posted(50019);
    ASSERT_TRUE(p->EnterTurret(turret));
    EXPECT_EQ(p->GetTurret(), turret);
    EXPECT_EQ(Turret::Cast(turret)->Owner(), p);
    EXPECT_EQ(p->m_wouldBeUsedEntity, kNoEntity);
    const std::vector<BusMessage> use = Posted(50019);
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(use[0].a, -1);
    EXPECT_EQ(use[0].b, 0);
    EXPECT_FALSE(p->EnterTurret(turret)) << "already on it";
    EXPECT_FALSE(turret->Use(p, nullptr, 1));
    EXPECT_FALSE(p->LeaveTurret()) << "within 0.2 s";
    EXPECT_EQ(p->GetTurret(), turret);
    // Taking 0.2 off the delay stands for 0.2 s going by, without running any frames.
    p->m_turretUsingDelay -= 0.2f;
    // The turret is left while it fires, to show that leaving also stops the fire and clears its
    // equipped state.
    Turret::Cast(turret)->m_fire = true;
    EXPECT_TRUE(p->LeaveTurret());
    EXPECT_EQ(p->GetTurret(), nullptr);
    EXPECT_FALSE(Turret::Cast(turret)->m_fire);
    EXPECT_FALSE(Turret::Cast(turret)->m_equiped);
    EXPECT_FLOAT_EQ(p->m_turretUsingDelay, 0.2f);
    EXPECT_FALSE(p->HasFlag(EntityFlags::kHidden));
    // The turret's use mounts it again.
    EXPECT_FALSE(turret->Use(p, nullptr, 1));
    // Use returned false here just as it did for a player already mounted, so its result does not
    // tell whether the mount took place. The delay that leaving has just started does not hold the
    // mount back either.
    EXPECT_EQ(p->GetTurret(), turret);
}

// Without a ranged weapon the trace is 300 long. With one it follows the weapon's range but stays
// beyond it: 200 becomes 220, and a short 50 becomes 100.
TEST_F(PlayerWeaponsTest, TheAimTraceReachesPastTheWeaponsRange) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->AimTraceLength(), 300.0f);
    WeaponBase* gun = Weapon("Weapons_AKM");
    p->EquipRangedWeapon(gun);
    for (auto [range, length] : {std::pair{50.0f, 100.0f}, std::pair{200.0f, 220.0f}}) {
        gun->m_fireRange = range;
        EXPECT_NEAR(p->AimTraceLength(), length, 1e-3f) << range;
    }
}

TEST_F(PlayerWeaponsTest, AWallWithinNineTenthsOfTheGunBlocksIt) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    p->EquipRangedWeapon(Weapon("Weapons_AKM"));
    // The camera direction is set by hand because no camera input update runs in this test.
    p->m_cameraDir = {0, 0, -1};
    // The camera behind the player looks along -z at the gun's height; the
    // gun's test point is 0.35 to the player's right, at (-0.35, 1.4, 0).
    rend::Camera camera;
    camera.position = {0, 1.4f, 4};
    camera.target = {0, 1.4f, -4};
    rend::PublishActiveCamera(&camera);
    ASSERT_NE(Target({0, 1.4f, -3.0f}, {2, 2, 0.1f}), nullptr);
    p->UpdateAim();
    EXPECT_FALSE(p->m_weaponBlockedByWall) << "a wall 2.9 ahead";
    EXPECT_NEAR(p->m_aimingPoint.z, -2.9f, 1e-3f);
    // The first wall stays where it is; the new one stands in front of it and is what the trace
    // meets first.
    ASSERT_NE(Target({0, 1.4f, -0.8f}, {2, 2, 0.1f}), nullptr);
    p->UpdateAim();
    rend::PublishActiveCamera(nullptr);
    EXPECT_TRUE(p->m_weaponBlockedByWall) << "a wall 0.7 ahead: 0.78 from the gun";
}

// The crosshair names what it rests on: a body the simulation moves (a
// character's hit boxes are kinematic ones) names its entity, a solid body
// (a wall) names none.
TEST_F(PlayerWeaponsTest, TheAimTraceNamesAHitBoxButNotAWall) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    p->EquipRangedWeapon(Weapon("Weapons_AKM"));
    rend::Camera camera;
    camera.position = {0, 1.4f, 4};
    camera.target = {0, 1.4f, -4};
    rend::PublishActiveCamera(&camera);
    ShotTarget* target = Target({0, 1.4f, -3.0f}, {1, 1, 0.1f});
    ASSERT_TRUE(target && target->GetPhysicsObject());
    PhysicsObject* body = target->GetPhysicsObject();
    // The body's own flags are kept and put back after the loop, so teardown finds the body as it
    // was made.
    const uint32_t flags = body->GetFlags();
    for (auto [bodyFlags, named] : {std::pair{ObjectFlags::kDynamic | ObjectFlags::kKinematic, true},
                                    std::pair{ObjectFlags::kDynamic, true}, std::pair{0u, false}}) {
        body->SetFlags(bodyFlags);
        p->UpdateAim();
        EXPECT_EQ(p->Resolve(p->m_aimingEntity), named ? target : nullptr) << bodyFlags;
        // The hit point is the same in all three cases: a solid body still stops the trace and
        // only its name is withheld.
        EXPECT_NEAR(p->m_aimingPoint.z, -2.9f, 1e-3f) << bodyFlags;
    }
    body->SetFlags(flags);
    rend::PublishActiveCamera(nullptr);
}

// The slots are read while the player spawns, so the log capture has to exist before that. A
// missing joint and an unknown one both end as -1, each with its own log line, and the slots after
// them are still read.
TEST_F(PlayerWeaponsTest, MeleeSlotsReadTheirJointsAndBoxes) {
    vk2::test::LogCapture log;
    PlayerCharacter* p = SpawnPlayer("Slots");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_meleeSlots[0].joint, p->FindBone("b1"));
    EXPECT_FLOAT_EQ(p->m_meleeSlots[0].attack.damage, 5.0f);
    // The tail hangs from the box corner that lies farther from the joint: the minimum corner is
    // about 0.62 away and the maximum about 0.24.
    EXPECT_TRUE(NearVec(p->m_meleeSlots[0].tailOffset, {-0.1f, -0.6f, -0.1f})) << "the farther corner";
    EXPECT_EQ(p->m_meleeSlots[0].slashTail->colour, 0x70101015u);
    EXPECT_EQ(p->m_meleeSlots[1].joint, -1);
    EXPECT_EQ(p->m_meleeSlots[2].joint, -1);
    EXPECT_TRUE(p->m_meleeSlots[3].kick);
    EXPECT_NE(p->m_meleeSlots[3].attack.flags & 0x20u, 0u);
    EXPECT_TRUE(NearVec(p->m_meleeSlots[3].attack.boxMax, {0.2f, 0.3f, 0.4f})) << "a list of three numbers";
    EXPECT_TRUE(log.Contains("Not seted joint in melee[ 1 ]"));
    EXPECT_TRUE(log.Contains("Wrong joint name 'nope' in melee[ 2 ]"));
}

// Runs a whole swing: the start request opens the slot, the moving box strikes the target once,
// and a new swing after StopMelee may strike it again.
TEST_F(PlayerWeaponsTest, AnOpenSlotStrikesWhatItsBoxMeetsOnceASwing) {
    PlayerCharacter* p = SpawnPlayer("Slots");
    ASSERT_NE(p, nullptr);
    // The joint's position is valid only after the bones are computed, and the target is placed
    // exactly there.
    p->UpdateBoneTransforms();
    const Vec3 joint = p->GetBoneTransform(p->m_meleeSlots[0].joint).GetTranslation();
    ShotTarget* target = Target(joint, {0.3f, 0.3f, 0.3f}, "shot_box");
    ASSERT_NE(target, nullptr);
    target->ApplyRelationshipGroup(2);  // not the player's own (a friend)
    GameClock::gameTime = 20.0f;
    // The joint moves 5 cm a frame (the player slides along x): the box
    // sweeps over the target.
    float x = 0.0f;
    // The order matters: the player moves, the bones follow, and only then does the melee update
    // read where the joint has gone.
    auto frame = [&] {
        x += 0.05f;
        p->SetPosition({x, 0, 0});
        p->UpdateBoneTransforms();
        p->UpdateMelee(0.05f);
    };
    p->PlayActivity(kActivityIdle, true);
    p->m_meleeSlots[0].needToStart = true;
    // The start time lies inside the first 0.05 s frame, so that frame opens the swing.
    p->m_meleeSlots[0].startTime = 0.02f;
    frame();
    EXPECT_TRUE(p->m_meleeSlots[0].attack.IsActive());
    EXPECT_FALSE(p->m_meleeSlots[0].needToStart) << "the window flags are cleared";
    frame();
    ASSERT_EQ(target->damage.size(), 1u);
    EXPECT_FLOAT_EQ(target->damage[0].amount, 5.0f);
    EXPECT_NE(target->damage[0].type & DamageType::kSword, 0u);
    frame();
    EXPECT_EQ(target->damage.size(), 1u) << "struck once in a swing";
    // In rage mode the damage scale multiplies and ignores the target's scale.
    p->StopMelee();
    EXPECT_FALSE(p->m_meleeSlots[0].attack.IsActive());
    p->rageMode = true;
    // No chance of gibbing, so the second hit is exactly the slot's damage times the rage scale.
    p->m_rageGibProbability = 0.0f;
    p->m_meleeSlots[0].needToStart = true;
    frame();
    frame();
    ASSERT_EQ(target->damage.size(), 2u);
    EXPECT_FLOAT_EQ(target->damage[1].amount, 5.0f * p->m_rageDamageScale);
    EXPECT_NE(target->damage[1].type & DamageType::kIgnoreDamageScale, 0u);
    p->rageMode = false;
}

// A monster's body for the kick: a box of its own, answering the state id
// the test gives it.
class KickedMonster : public ShotTarget, public MonsterLink {
public:
    static ClassInfo s_classInfo;
    // A derived constructor body runs after those of its bases, so this class info is the one that
    // stays on the object.
    KickedMonster() { SetClassInfo(&s_classInfo); }
    int GetCurrentStateId() override { return stateId; }
    int stateId = 0;
};
// The parent is null here; the kick test fills it in before it registers the class.
ClassInfo KickedMonster::s_classInfo("KickedMonster", sizeof(KickedMonster), &CreateClassInstance<KickedMonster>,
                                     &DestroyClassInstance, nullptr);

// Both monsters are cast away by the kick, but only state 34 starts the long wait of 1.5 s. The
// table's -1 means that no wait is set; the timer then just counts down through two updates, 0 - 2
// x 0.05 = -0.1.
TEST_F(PlayerWeaponsTest, AKickOnAMonsterAlreadyKnockedAwayWaitsBeforeKnockingAwayAgain) {
    // The parent has to be set and the class registered before the defs below name it, and before
    // a monster spawns from them.
    KickedMonster::s_classInfo.parent = FindClassInfo("BaseMonster");
    RegisterClassInfo(KickedMonster::s_classInfo);
    // The fixture's own defs are passed again together with the new one, so that Slots stays
    // available.
    ASSERT_TRUE(WeaponDefs(std::string(kOwnDefs) +
                           "kicked = { class = 'KickedMonster', physics = { solid_type = 2, mass = 10 } },"));
    PlayerCharacter* p = SpawnPlayer("Slots");
    ASSERT_NE(p, nullptr);
    p->UpdateBoneTransforms();
    PlayerMeleeSlot& kick = p->m_meleeSlots[3];
    const Vec3 joint = p->GetBoneTransform(kick.joint).GetTranslation();
    GameClock::gameTime = 20.0f;
    p->PlayActivity(kActivityIdle, true);
    struct Case {
        int state;
        float timeout;
    };
    for (const Case c : {Case{33, -1.0f}, Case{34, 1.5f}}) {
        auto* monster = static_cast<KickedMonster*>(Place("kicked", joint, {0.3f, 0.3f, 0.3f}));
        ASSERT_NE(monster, nullptr);
        monster->ApplyRelationshipGroup(2);
        monster->stateId = c.state;
        // The timer and the swings are reset for each case, so the second monster meets the same
        // kick as the first.
        p->m_kickTimeout = 0.0f;
        p->StopMelee();
        // The foot moves 5 cm a frame (the player slides along x) into the box.
        p->SetPosition({-0.1f, 0, 0});
        p->UpdateBoneTransforms();
        kick.needToStart = true;
        p->UpdateMelee(0.05f);
        p->SetPosition({-0.05f, 0, 0});
        p->UpdateBoneTransforms();
        p->UpdateMelee(0.05f);
        ASSERT_FALSE(monster->damage.empty()) << c.state;
        EXPECT_NE(monster->damage[0].type & DamageType::kCastTargetAway, 0u) << c.state;
        // The full 1.5 shows that the countdown runs before the hit within an update; otherwise
        // 0.05 would already be gone.
        EXPECT_NEAR(p->m_kickTimeout, c.timeout < 0.0f ? -0.1f : c.timeout, 1e-4f) << c.state;
        monster->Remove();
        m_container->DeleteRemovedEntities();
    }
}

// A frame is cut into fine sub-steps, but only every third one sweeps the box, and each of those
// accounts for three sub-steps of time.
TEST_F(PlayerWeaponsTest, EveryThirdSubStepOfASwingsFrameSweeps) {
    PlayerCharacter* p = SpawnPlayer("Slots");
    ASSERT_NE(p, nullptr);
    p->PlayActivity(kActivityIdle, true);
    p->UpdateMelee(0.05f);  // the animation's rest time is known from here on
    PlayerMeleeSlot& slot = p->m_meleeSlots[0];
    // Tail and attack are started by hand, so the time left is exactly 1 when the measured update
    // begins.
    slot.slashTail->Start(GameClock::gameTime);
    slot.attack.Start(1.0f, p->GetBoneTransform(slot.joint));
    p->UpdateMelee(0.05f);
    // ceil(0.05 x 333.33) = 17 sub-steps; k = 15, 12, 9, 6, 3, 0 sweep with
    // 3 x 0.05 / 17 each.
    EXPECT_NEAR(slot.attack.timeLeft, 1.0f - 6.0f * 3.0f * 0.05f / 17.0f, 1e-5f);
}

TEST_F(PlayerWeaponsTest, StoppingMeleeEndsEverySlotsSwing) {
    PlayerCharacter* p = SpawnPlayer("Slots");
    ASSERT_NE(p, nullptr);
    // Every slot is started, including the two whose joint is -1, so StopMelee must not skip
    // those.
    for (PlayerMeleeSlot& slot : p->m_meleeSlots) slot.attack.Start(1.0f, Matrix44{});
    p->StopMelee();
    for (int i = 0; i < kPlayerMeleeSlots; ++i) EXPECT_FALSE(p->m_meleeSlots[i].attack.IsActive()) << i;
}

// In melee mode each attack command moves the combo on, and after the fifth hit it returns to the
// first. With a ranged weapon in hand the same command only raises the fire request.
TEST_F(PlayerWeaponsTest, TheAttackCommandsFollowTheMode) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    ASSERT_TRUE(p->m_meleeMode);
    hooks->Attack();
    EXPECT_TRUE(p->m_isHitting);
    EXPECT_EQ(p->m_hitInCombo, 1);
    for (int expected : {2, 3, 4, 5, 1}) {
        hooks->Attack();
        EXPECT_EQ(p->m_hitInCombo, expected);
    }
    hooks->Attack2();
    EXPECT_TRUE(p->m_meleeHitKick);
    p->m_isHitting = false;
    hooks->GiveWeapon("Weapons_AKM");
    ASSERT_FALSE(p->m_meleeMode);
    hooks->Attack();
    EXPECT_TRUE(p->m_wantFire);
}

}  // namespace
}  // namespace vk2::ai::test
