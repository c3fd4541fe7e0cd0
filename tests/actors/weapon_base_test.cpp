// WeaponBase and the four firearms: def values, the rate of fire, the clip,
// aim and spread, activity translation, ownership, the muzzle light, the
// chain gun's warm-up and the saved block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/weapon_fixture.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// The tests spawn weapons from short definitions, set the frame time by hand and drive the weapons
// through SetFire and Update. What a shot did is read from the clip, the burst counter, the
// recorded collision queries or the scene's lights. Much of the behaviour depends on the owner, so
// SetOwner comes before the value it affects is read. The last tests write the property block to a
// save and load it into a fresh weapon, once with sound values and once with damaged ones.
class WeaponBaseTest : public WeaponTest {};

// One fragment of a definition and the values a weapon spawned from it must have.
struct DefCase {
    const char* def;
    float timeBetweenShots;
    int clipSize;
    int ammo;
    float range;
    float dispersion;
    const char* error;  // part of an ERROR line, or null for none
};

TEST_F(WeaponBaseTest, DefValuesAndTheirBadForms) {
    // The empty fragment shows the defaults that the other rows fall back on. Ammo is held between
    // 0 and the clip size, so 50 in a clip of 30 gives 30, and a clip of -3 becomes 0 and takes
    // the ammo with it. Range is held between 0 and 300 without a message, while a bad rate or
    // clip size is also logged. A dispersion of 3 degrees is stored as 0.05236 rad.
    const DefCase cases[] = {
        {"fire_rate = 600", 0.1f, 10, 10, 300, 0, nullptr},
        {"", 1.0f, 10, 10, 300, 0, nullptr},
        {"fire_rate = 0", 1.0f, 10, 10, 300, 0, "'fire_rate'"},
        {"fire_rate = -60", 1.0f, 10, 10, 300, 0, "'fire_rate'"},
        {"default_ammo = -5", 1.0f, 10, 0, 300, 0, nullptr},
        {"default_ammo = 50, clip_size = 30", 1.0f, 30, 30, 300, 0, nullptr},
        {"clip_size = -3", 1.0f, 0, 0, 300, 0, "'clip_size'"},
        {"fire_range = 500", 1.0f, 10, 10, 300, 0, nullptr},
        {"fire_range = -2", 1.0f, 10, 10, 0, 0, nullptr},
        {"shot_dispersion = 3", 1.0f, 10, 10, 300, 0.05236f, nullptr},
    };
    std::string defs;
    for (size_t i = 0; i < std::size(cases); ++i)
        defs += "w" + std::to_string(i) + " = { class = 'WeaponBase', model = 'gun', " + cases[i].def + " },\n";
    ASSERT_TRUE(WeaponDefs(defs));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].def);
        // A new capture before each spawn ties every message to its own case, which the check for
        // no errors at all needs.
        LogCapture log;
        WeaponBase* w = Weapon(("w" + std::to_string(i)).c_str());
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->m_timeBetweenShots, cases[i].timeBetweenShots, 1e-6f);
        // The timer starts at a full interval, so a new weapon is ready to fire without a wait.
        EXPECT_EQ(w->m_timeFromLastShot, w->m_timeBetweenShots);
        EXPECT_EQ(w->m_clipSize, cases[i].clipSize);
        EXPECT_EQ(w->m_ammoLeft, cases[i].ammo);
        EXPECT_EQ(w->m_fireRange, cases[i].range);
        EXPECT_NEAR(w->m_shotDispersion, cases[i].dispersion, 1e-5f);
        EXPECT_EQ(w->m_barrelJointIdx, 1);
        EXPECT_TRUE(w->HasFlag(EntityFlags::kUsable));
        EXPECT_FALSE(w->HasFlag(EntityFlags::kBlocksSight));
        EXPECT_FALSE(w->HasFlag(EntityFlags::kUpdating));
        if (cases[i].error)
            EXPECT_TRUE(log.Contains(LogLevel::ERROR, cases[i].error)) << log.All();
        else
            EXPECT_TRUE(log.Errors().empty()) << log.All();
    }
}

TEST_F(WeaponBaseTest, MissingBarrelJointIsLogged) {
    ASSERT_TRUE(WeaponDefs(R"(
        nobarrel = { class = 'WeaponBase', model = 'gun', barrel_joint = 'Muzzle' },
        emptybarrel = { class = 'WeaponBase', model = 'gun', barrel_joint = '' },
    )"));
    LogCapture log;
    // Placed away from the origin so that a barrel at the origin can only come from the identity
    // transform, not from the weapon's own position.
    WeaponBase* a = Weapon("nobarrel", {1, 2, 3});
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'nobarrel': joint 'Muzzle' not found! weapon won't be able to fire!"))
        << log.All();
    EXPECT_EQ(a->m_barrelJointIdx, -1);
    // The identity: the barrel sits at the world origin, facing -Z.
    EXPECT_TRUE(NearVec(a->GetBarrelPosition(), {0, 0, 0}));
    WeaponBase* b = Weapon("emptybarrel");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'emptybarrel': 'barrel_joint' not found")) << log.All();
    EXPECT_EQ(b->m_barrelJointIdx, -1);
}

TEST_F(WeaponBaseTest, AutomaticFireFiresAtOnceAndOncePerUpdate) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* w = Weapon("plain");
    GameClock::delta = 0.5f;  // frames five times the interval
    EXPECT_TRUE(w->SetFire(true));
    w->Update();
    EXPECT_EQ(w->m_ammoLeft, 99);  // the first shot at once
    // Each 0.5 s frame holds five intervals of 0.1 s, yet only one round leaves per update: time
    // that was missed is not made up with extra shots.
    for (int i = 0; i < 4; ++i) w->Update();
    EXPECT_EQ(w->m_ammoLeft, 95);  // one shot per update
    EXPECT_EQ(w->m_shotsFired, 5);
    // Release resets the burst and readies the next shot.
    w->SetFire(false);
    w->Update();
    EXPECT_EQ(w->m_shotsFired, 0);
    // Because the timer is filled again on release, the next pull of the trigger fires at once, as
    // with a new weapon.
    EXPECT_EQ(w->m_timeFromLastShot, w->m_timeBetweenShots);
    // At the rate: 0.1 s frames, one shot each after the first.
    GameClock::delta = 0.05f;
    w->SetFire(true);
    for (int i = 0; i < 10; ++i) w->Update();
    // With 0.05 s frames and a 0.1 s interval, a shot falls on every second update, the first
    // included: five shots in ten updates.
    EXPECT_EQ(w->m_ammoLeft, 95 - 5);
}

TEST_F(WeaponBaseTest, EmptyClipRefusesFireAndStopsTheBurst) {
    ASSERT_TRUE(WeaponDefs("two = { class = 'WeaponBase', model = 'gun', clip_size = 2, fire_rate = 600 },"));
    WeaponBase* w = Weapon("two");
    GameClock::delta = 0.1f;
    ASSERT_TRUE(w->SetFire(true));
    // Two rounds are gone before the five updates are over. The rest find an empty clip, which
    // ends the burst and puts its counter back to 0.
    for (int i = 0; i < 5; ++i) w->Update();
    EXPECT_EQ(w->m_ammoLeft, 0);
    EXPECT_EQ(w->m_shotsFired, 0);
    EXPECT_FALSE(w->SetFire(true));
    EXPECT_FALSE(w->m_fire);
    // Single shot weapons: a refused call fires nothing.
    WeaponPM* pm = Weapon<WeaponPM>("pistol");
    WeaponBase::SetAmmoInClip(pm, 1);
    // The pistol fires inside SetFire itself, so the round is gone before any Update.
    EXPECT_TRUE(pm->SetFire(true));
    EXPECT_EQ(pm->m_ammoLeft, 0);
    EXPECT_FALSE(pm->SetFire(true));
    // SetAmmoInClip clamps at both ends: 500 fills the clip and no more, -4 empties it.
    WeaponBase::SetAmmoInClip(pm, 500);
    EXPECT_EQ(pm->m_ammoLeft, pm->m_clipSize);
    WeaponBase::SetAmmoInClip(pm, -4);
    EXPECT_EQ(pm->m_ammoLeft, 0);
}

TEST_F(WeaponBaseTest, AddAmmo) {
    ASSERT_TRUE(WeaponDefs("clip30 = { class = 'WeaponBase', model = 'gun', clip_size = 30, default_ammo = 10 },"));
    // "returned" is the number of rounds the weapon did not take, which the caller keeps.
    struct Case {
        const char* def;
        int count;
        int returned;
        int ammo;
    };
    // With 10 of 30 loaded, 25 more fill the clip with 20 and return 5. The shotgun takes a single
    // shell per call however many are offered, so 25 returns 24. Zero and negative counts come
    // back unchanged and leave the clip alone.
    const Case cases[] = {
        {"clip30", 25, 5, 30}, {"clip30", 5, 0, 15}, {"clip30", 0, 0, 10}, {"clip30", -7, -7, 10},
        {"shotgun", 25, 24, 11}, {"shotgun", 0, 0, 10}, {"shotgun", -3, -3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " " + std::to_string(c.count));
        // A fresh weapon for each case, so that every row starts from 10 rounds.
        WeaponBase* w = Weapon(c.def);
        EXPECT_EQ(w->AddAmmo(c.count), c.returned);
        EXPECT_EQ(w->m_ammoLeft, c.ammo);
    }
    WeaponBase* full = Weapon("clip30");
    WeaponBase::SetAmmoInClip(full, 30);
    EXPECT_EQ(full->AddAmmo(8), 8);
    EXPECT_EQ(full->m_ammoLeft, 30);
}

TEST_F(WeaponBaseTest, AimPointBehindTheMuzzleAimsStraightAhead) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* w = Weapon("plain", {2, 1, 0});
    // The barrel joint sits half a unit ahead of the weapon, along -Z.
    const Vec3 muzzle{2, 1, -0.5f};
    EXPECT_TRUE(NearVec(w->GetBarrelPosition(), muzzle));
    w->m_npcAimingPoint = Vec3{2, 1, -20};
    EXPECT_TRUE(NearVec(WeaponBase::GetAimPoint(w), {2, 1, -20}));
    // The weapon faces -Z, so z = 5 lies behind the muzzle at z = -0.5. Aiming there would send
    // the shot backwards; the aim point becomes one 300 units straight ahead of the muzzle, the
    // weapon's range.
    w->m_npcAimingPoint = Vec3{2, 1, 5};
    EXPECT_TRUE(NearVec(WeaponBase::GetAimPoint(w), muzzle + Vec3{0, 0, -300}));
}

TEST_F(WeaponBaseTest, DispersionDependsOnTheOwner) {
    ASSERT_TRUE(WeaponDefs("spread = { class = 'WeaponBase', model = 'gun', shot_dispersion = 2 },"));
    WeaponBase* w = Weapon("spread");
    const float base = w->m_shotDispersion;
    EXPECT_FLOAT_EQ(WeaponBase::GetDispersion(w), 2 * base);  // no owner
    auto* monster = SpawnAs<TestMonster>("monster");
    ASSERT_NE(monster, nullptr);
    WeaponBase::SetOwner(monster, w);
    w->m_shotsFired = 4;
    // A character's spread is divided by its accuracy, here 0.5, so it is doubled. The number of
    // shots in the burst is handed to the owner when it is asked.
    EXPECT_FLOAT_EQ(WeaponBase::GetDispersion(w), base / 0.5f);
    EXPECT_EQ(monster->lastShots, 4);
    // Without the floor, 0.01 would widen the spread a hundredfold; 0.1 limits it to ten times.
    monster->accuracy = 0.01f;  // floored at 0.1
    EXPECT_FLOAT_EQ(WeaponBase::GetDispersion(w), base / 0.1f);
    BaseEntity* player = m_container->SpawnEntityByDefName("Player", "player");
    ASSERT_EQ(player, PlayerCharacter::s_player);
    WeaponBase::SetOwner(player, w);
    // The player gets the plain spread, neither doubled nor scaled by an accuracy.
    EXPECT_FLOAT_EQ(WeaponBase::GetDispersion(w), base);
    // A stale owner is none.
    player->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // The owner is held as a handle, not a pointer, so once the entity is deleted the lookup gives
    // null and the weapon behaves as if it had no owner, with doubled spread.
    ASSERT_EQ(m_container->GetEntity(w->m_owner), nullptr);
    EXPECT_FLOAT_EQ(WeaponBase::GetDispersion(w), 2 * base);
}

TEST_F(WeaponBaseTest, OwnerPicksTheDamageKey) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* w = Weapon("rifle");
    EXPECT_FLOAT_EQ(w->m_bulletDamage, 3.0f);
    WeaponBase::SetOwner(SpawnAs<TestMonster>("monster"), w);
    // Damage is chosen again at each change of owner: 7 for the monster, then back to 3 for the
    // player, the same value as with no owner.
    EXPECT_FLOAT_EQ(w->m_bulletDamage, 7.0f);
    BaseEntity* player = m_container->SpawnEntityByDefName("Player", "player");
    WeaponBase::SetOwner(player, w);
    EXPECT_EQ(w->m_owner, player->GetHandle());
    EXPECT_FLOAT_EQ(w->m_bulletDamage, 3.0f);
    // Owned weapons have no body; dropped ones get one in group 4.
    EXPECT_EQ(w->GetPhysicsObject(), nullptr);
    WeaponBase::SetOwner(nullptr, w);
    EXPECT_EQ(w->m_owner, kNoEntity);
}

TEST_F(WeaponBaseTest, ActivityTranslations) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* rifle = Weapon("rifle");
    WeaponBase* shotgun = Weapon("shotgun");
    WeaponBase* pistol = Weapon("pistol");
    auto id = [](const char* name) { return rend::GetActivityId(name); };
    // The rifle's answer ignores the flag passed to TranslateActivity. For the shotgun, "hip" is
    // the answer when the flag is false and "aim" when it is true; a null name stands for
    // kActivityNone.
    struct Case {
        const char* from;
        const char* rifle;
        const char* hip;
        const char* aim;
    };
    // The rows cover different outcomes: separate hip and aim forms, one form for both, no shotgun
    // form at all, a rifle activity turned into a shotgun one, shotgun activities that share the
    // rifle's form, and RELAX, which every weapon leaves as it is.
    const Case cases[] = {
        {"IDLE", "STAND_AG", "STAND_SHOTGUN", "STAND_SHOTGUN"},
        {"STAND_AIM", "STAND_AIM_AG", "STAND_HIP_SHOTGUN", "STAND_AIM_SHOTGUN"},
        {"RUN_AIM_FIRE", "RUN_AIM_FIRE_AG", "RUN_HIP_FIRE_SHOTGUN", "RUN_AIM_FIRE_SHOTGUN"},
        {"STAND_AIM_FIRE_CYCLE", "STAND_AIM_FIRE_CYCLE_AG", nullptr, nullptr},
        {"FALL", "FALL_AG", "FALL_AG", "FALL_AG"},
        {"ATTACK_LOW_KICK", "ATTACK_LOW_KICK_AG", "ATTACK_LOW_KICK_AG", "ATTACK_LOW_KICK_AG"},
        {"SIT_AIM_FIRE_AG", "SIT_AIM_FIRE_AG", "SIT_AIM_FIRE_SHOTGUN", "SIT_AIM_FIRE_SHOTGUN"},
        {"AIM_ROT_BACK_RIGHT", "AIM_ROT_BACK_RIGHT_AG", "HIP_ROT_BACK_RIGHT_SHOTGUN", "AIM_ROT_BACK_RIGHT_SHOTGUN"},
        {"RELAX", "RELAX", "RELAX", "RELAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ASSERT_LT(id(c.from), rend::kActivityCount);
        EXPECT_EQ(rifle->TranslateActivity(id(c.from), false), id(c.rifle));
        EXPECT_EQ(rifle->TranslateActivity(id(c.from), true), id(c.rifle));
        EXPECT_EQ(shotgun->TranslateActivity(id(c.from), false), c.hip ? id(c.hip) : kActivityNone);
        EXPECT_EQ(shotgun->TranslateActivity(id(c.from), true), c.aim ? id(c.aim) : kActivityNone);
        EXPECT_EQ(pistol->TranslateActivity(id(c.from), true), id(c.from));
    }
    // An id below the table must come back untouched and not be used as an index.
    EXPECT_EQ(rifle->TranslateActivity(-1, false), -1);
    EXPECT_EQ(rifle->GetAmmoType(), kAmmoRifle);
    EXPECT_EQ(shotgun->GetAmmoType(), kAmmoShells);
    EXPECT_EQ(pistol->GetAmmoType(), kAmmoPistol);
    EXPECT_EQ(Weapon("chaingun")->GetAmmoType(), kAmmoNone);
}

TEST_F(WeaponBaseTest, PlayerRifleBurstNarrowsItsFirstShots) {
    ASSERT_TRUE(WeaponDefs("wide = { class = 'WeaponAKM', model = 'gun', fire_rate = 600, shot_dispersion = 10 },"));
    BaseEntity* player = m_container->SpawnEntityByDefName("Player", "player");
    WeaponAKM* w = Weapon<WeaponAKM>("wide", {0, 50, 0});
    WeaponBase::SetOwner(player, w);
    // Straight ahead at muzzle height, so the angle between the query and this line is due to
    // spread alone.
    w->m_npcAimingPoint = Vec3{0, 50, -100};
    QueryRecorder::Install();
    GameClock::delta = 0.1f;
    // The same disc point each shot: the angle off the aim shows the factor.
    auto shotAngle = [&] {
        plat::SeedRandom(7);
        QueryRecorder::Queries().clear();
        w->Update();
        // One update must make exactly one query, or the last one recorded might not belong to the
        // shot being measured.
        EXPECT_EQ(QueryRecorder::Queries().size(), 1u);
        const QueryRecorder::Query q = QueryRecorder::Queries().back();
        const Vec3 aim = (Vec3{0, 50, -100} - q.from).GetNormalized();
        // Rounding can push the dot product of two unit vectors just above 1, where acos gives
        // NaN, so it is capped first.
        return std::acos(std::fmin(1.0f, q.delta.GetNormalized().Dot(aim)));
    };
    ASSERT_TRUE(w->SetFire(true));
    // The initialisers run from left to right, so a0 to a3 are the first to fourth shots of one
    // burst.
    const float a0 = shotAngle(), a1 = shotAngle(), a2 = shotAngle(), a3 = shotAngle();
    ASSERT_GT(a3, 0.0f);
    // The fourth shot has the full spread and serves as the measure; the three before it have 0.2,
    // 0.4 and 0.7 of it. The assertion above keeps the division from being by zero.
    EXPECT_NEAR(std::sin(a0) / std::sin(a3), 0.2f, 0.01f);
    EXPECT_NEAR(std::sin(a1) / std::sin(a3), 0.4f, 0.01f);
    EXPECT_NEAR(std::sin(a2) / std::sin(a3), 0.7f, 0.01f);
    w->SetFire(false);
    w->Update();
    ASSERT_TRUE(w->SetFire(true));
    // Releasing the trigger and running one update ends the burst, so the next shot is narrow
    // again and repeats the first angle.
    EXPECT_NEAR(shotAngle(), a0, 1e-5f);
}

TEST_F(WeaponBaseTest, MuzzleLightFlickersWhileFiring) {
    ASSERT_TRUE(WeaponDefs());
    WeaponAKM* w = Weapon<WeaponAKM>("rifle", {0, 50, 0});
    QueryRecorder::Install();
    GameClock::delta = 0.01f;
    ASSERT_TRUE(w->SetFire(true));
    w->Update();
    const uint8_t light = w->GetMuzzleFlash().light;
    ASSERT_NE(light, rend::kNoLight);
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
    rend::LightDesc d = rend::Scene::GetLightDesc(light);
    EXPECT_TRUE(NearVec(d.position, w->GetBarrelPosition()));
    EXPECT_GE(d.innerRadius, 1.5f);
    EXPECT_LE(d.innerRadius, 2.0f);
    EXPECT_FLOAT_EQ(d.outerRadius, 5.0f);
    EXPECT_GE(d.intensity, 0.56f);
    EXPECT_LE(d.intensity, 1.0f);
    EXPECT_EQ(d.diffuseColor, cvars::cl_muzzleFlashColor.GetUInt());
    // Flickers 0.03 to 0.08 s apart.
    for (int i = 0; i < 20; ++i) {
        const float wait = w->GetMuzzleFlash().nextFlickerTime - GameClock::gameTime;
        EXPECT_GE(wait, 0.03f - 1e-4f);
        EXPECT_LE(wait, 0.08f + 1e-4f);
        GameClock::gameTime = w->GetMuzzleFlash().nextFlickerTime + 0.001f;
        w->Update();
    }
    // The light is given back within SetFire itself, without waiting for an update; otherwise it
    // would stay in the scene if the weapon were no longer updated.
    EXPECT_FALSE(w->SetFire(false));
    EXPECT_EQ(w->GetMuzzleFlash().light, rend::kNoLight);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
    // Switched off: no light at all.
    cvars::cl_muzzleFlash.SetInt(0);
    // Firing is still accepted with the flash off; only the light is left out.
    ASSERT_TRUE(w->SetFire(true));
    w->Update();
    EXPECT_EQ(w->GetMuzzleFlash().light, rend::kNoLight);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(WeaponBaseTest, ChainGunReleasedInWarmUpKeepsSpinning) {
    ASSERT_TRUE(WeaponDefs());
    auto* gun = Weapon<WeaponChainGun>("chaingun", {0, 50, 0});
    QueryRecorder::Install();
    // The chain gun refuses the ordinary trigger call; it is brought up to speed with WarmUp and
    // fired through its fire flag.
    EXPECT_FALSE(gun->SetFire(true));
    gun->WarmUp();
    EXPECT_EQ(gun->m_state, ChainGunState::kWarmUpStart);
    // Three updates take it from the start of the warm-up to spinning. The fire flag is not set,
    // so it stays there and makes no shot.
    for (int i = 0; i < 3; ++i) gun->Update();
    EXPECT_EQ(gun->m_state, ChainGunState::kSpinning);
    EXPECT_TRUE(QueryRecorder::Queries().empty());
    // Fired: shots without a clip.
    gun->SetFireFlag(true);
    GameClock::delta = 0.1f;
    for (int i = 0; i < 3; ++i) gun->Update();
    EXPECT_EQ(gun->m_state, ChainGunState::kFiring);
    // Each of the three 0.1 s updates fires once, and the ammo stays at 10 because this weapon
    // does not draw on its clip.
    EXPECT_EQ(QueryRecorder::Queries().size(), 3u);
    EXPECT_EQ(gun->m_ammoLeft, 10);
    // Calling WarmUp on a gun that is already firing drops it back to spinning and does not repeat
    // the warm-up.
    gun->WarmUp();
    EXPECT_EQ(gun->m_state, ChainGunState::kSpinning);
    gun->StopFire();
    EXPECT_EQ(gun->m_state, ChainGunState::kIdle);
    EXPECT_FALSE(gun->m_fire);
    // A state out of range starts over.
    gun->m_state = 9;
    gun->Update();
    EXPECT_EQ(gun->m_state, ChainGunState::kIdle);
}

TEST_F(WeaponBaseTest, SavedBlockKeepsTheDescriptorOrder) {
    ASSERT_TRUE(WeaponDefs());
    auto* gun = Weapon<WeaponChainGun>("chaingun");
    // The values differ from one another, so a field written in the wrong place shows up as the
    // wrong number.
    gun->m_state = 2;
    gun->m_owner = 77;
    gun->m_timeBetweenShots = 0.25f;
    gun->m_fire = true;
    gun->m_npcAimingPoint = Vec3{1, 2, 3};
    SaveGame save;
    gun->SaveProperties(save);
    save.SetReadPos(0);
    int32_t i = 0;
    float f = 0;
    ASSERT_TRUE(save.ReadInt(i));
    EXPECT_EQ(i, 2);  // m_state first
    ASSERT_TRUE(save.ReadInt(i));
    EXPECT_EQ(i, 77);  // then WeaponBase's 25, m_owner first
    ASSERT_TRUE(save.ReadFloat(f));
    EXPECT_EQ(f, 0.25f);
    // m_fire lies after 12 four-byte values (m_state, then 11 of WeaponBase's).
    save.SetReadPos(4 * 14);
    bool b = false;
    ASSERT_TRUE(save.ReadBool(b));
    EXPECT_TRUE(b);
    // The aiming point closes WeaponBase's block: 24 entries of 4 bytes or
    // less before it (three bools of one byte).
    save.SetReadPos(4 + 21 * 4 + 3);
    Vec3 v;
    ASSERT_TRUE(save.ReadVec3(v));
    EXPECT_TRUE(NearVec(v, {1, 2, 3}));
    // And the whole block reads back.
    auto* copy = Weapon<WeaponChainGun>("chaingun");
    save.SetReadPos(0);
    copy->LoadProperties(save);
    EXPECT_EQ(copy->m_state, 2);
    EXPECT_EQ(copy->m_owner, 77);
    EXPECT_TRUE(copy->m_fire);
    EXPECT_TRUE(NearVec(copy->m_npcAimingPoint, {1, 2, 3}));
}

TEST_F(WeaponBaseTest, DamagedSavedBlockIsBroughtIntoRange) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* w = Weapon("plain");
    w->m_timeBetweenShots = 0.0f;  // would fire every frame
    // NaN compares false with everything, so a test for "too small" or "too large" alone would let
    // it through.
    w->m_timeFromLastShot = std::numeric_limits<float>::quiet_NaN();
    w->m_clipSize = -5;            // a clip SetFire drains for ever
    w->m_ammoLeft = -3;
    w->m_fireRange = std::numeric_limits<float>::infinity();
    w->m_fireMode = 7;
    w->m_barrelJointIdx = -40;
    SaveGame save;
    w->SaveProperties(save);
    WeaponBase* copy = Weapon("plain");
    save.SetReadPos(0);
    copy->LoadProperties(save);
    // Damaged values are replaced by the class defaults, not by those of the definition: "plain"
    // normally fires every 0.1 s but comes back with 1 s.
    EXPECT_EQ(copy->m_timeBetweenShots, 1.0f);
    EXPECT_EQ(copy->m_timeFromLastShot, 1.0f);
    EXPECT_EQ(copy->m_clipSize, 0);
    EXPECT_EQ(copy->m_ammoLeft, 0);
    EXPECT_EQ(copy->m_fireRange, 300.0f);
    EXPECT_EQ(copy->m_fireMode, kFireModeAuto);
    // -40 becomes -1, the value that stands for no barrel joint, so it is not used as an index
    // into the bones.
    EXPECT_EQ(copy->m_barrelJointIdx, -1);
    // The clip was brought to 0, so the weapon refuses to fire instead of counting down from a
    // negative number.
    EXPECT_FALSE(copy->SetFire(true));
}

TEST_F(WeaponBaseTest, PinFlagAndShotgunFlicker) {
    ASSERT_TRUE(WeaponDefs());
    WeaponBase* w = Weapon("pistol");
    EntityRenderInstance* instance = w->GetRenderInstance();
    ASSERT_NE(instance, nullptr);
    w->SetPinFlag(1);
    // The flag is bit 28 and is set in both the word and its mask; clearing it is checked in the
    // word alone.
    EXPECT_TRUE(instance->pinWord & (1u << 28));
    EXPECT_TRUE(instance->pinMask & (1u << 28));
    w->SetPinFlag(0);
    EXPECT_FALSE(instance->pinWord & (1u << 28));
    // The shotgun's light lives for one flicker after its shot.
    auto* shotgun = Weapon<WeaponShotgun>("shotgun", {0, 50, 0});
    QueryRecorder::Install();
    ASSERT_TRUE(shotgun->SetFire(true));
    // Like the pistol, the shotgun fires within SetFire, so its light is there before the first
    // update.
    EXPECT_NE(shotgun->GetMuzzleFlash().light, rend::kNoLight);
    shotgun->Update();
    EXPECT_NE(shotgun->GetMuzzleFlash().light, rend::kNoLight);
    // The update before this ran with the clock standing still and kept the light. Once the
    // flicker time has passed, the light goes out instead of flickering again, even though the
    // trigger was never released.
    GameClock::gameTime = shotgun->GetMuzzleFlash().nextFlickerTime + 0.01f;
    shotgun->Update();
    EXPECT_EQ(shotgun->GetMuzzleFlash().light, rend::kNoLight);
}

}  // namespace
}  // namespace vk2::ai::test
