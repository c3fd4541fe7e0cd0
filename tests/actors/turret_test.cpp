// The turret: its def values, barrels and joints from the model, the
// alternating shells, the quadrant methods, the damage it passes to its
// owner, its return to rest and its save image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/weapons/turret.h"
#include "app/clock/game_clock.h"
#include "character_fixture.h"
#include "core/console/cvar_table.h"
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// A box that records the damage it takes.
class DamageProbe : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    DamageProbe() { SetClassInfo(&s_classInfo); }
    // Records the hit without calling the base class, so the size of the list is the number of
    // hits delivered and the probe's own health plays no part.
    void TakeDamage(const DamageInfo& info) override { damage.push_back(info); }
    std::vector<DamageInfo> damage;
};
inline ClassInfo DamageProbe::s_classInfo("DamageProbe", sizeof(DamageProbe), &CreateClassInstance<DamageProbe>,
                                          &DestroyClassInstance, &BaseEntity::s_classInfo);

// Builds small turret skeletons, definitions and a relationship table for each test. Tests spawn a
// turret, set its public state directly, and either call its methods or run its think through
// Frames, which also moves the clock. The table is a registered global that the friend-or-foe
// checks of the shells depend on, so it is set up here and outlives the entities.
class TurretTest : public CharacterTest {
protected:
    // "gun" has no dispersion, so its shells fly straight and the hits can be predicted. "slow"
    // leaves out firing_rate and shot_dispersion to show their defaults, and asks for a
    // feedback_force above its limit.
    static constexpr const char* kTurretDefs = R"(
        gun = { class = 'Turret', model = 'turret', firing_rate = 600, shot_dispersion = 0, shell_damage = 7,
                impact_type = 'common_bullet', armour = 0.5 },
        slow = { class = 'Turret', model = 'turret', max_pitch = 30, min_pitch = -10, max_yaw = 90,
                 firing_range = 50, shell_speed = 250, shell_mass = 0.2, feedback_force = 3 },
        zero_rate = { class = 'Turret', model = 'turret', firing_rate = 0 },
        negative_rate = { class = 'Turret', model = 'turret', firing_rate = -60 },
        gap = { class = 'Turret', model = 'gap' },
        one_joint = { class = 'Turret', model = 'one_joint', shot_dispersion = 0 },
        bare = { class = 'Turret' },
        probe = { class = 'DamageProbe', physics = { solid_type = 2, static = true } },
    )";

    void SetUp() override {
        CharacterTest::SetUp();
        // The "probe" definition names this class, so it is registered before anything is spawned
        // from that definition.
        RegisterClassInfo(DamageProbe::s_classInfo);
        // Root, Rot, Aim under it, two barrels under Aim one unit ahead.
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}, {1, {0, 0.2f, 0}, {}}, {2, {0.2f, 0, -1}, {}},
                         {2, {-0.2f, 0, -1}, {}}},
                        "turret"),
              {"root", "Rot", "Aim", "Fire01", "Fire02"});
        // The names jump from Fire01 to Fire03, which tests where the search for barrels stops.
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}, {1, {0, 0, -1}, {}}, {1, {0, 0, -1}, {}}}, "gap"),
              {"root", "Rot", "Fire01", "Fire03"});
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}, {1, {0, 0, -1}, {}}}, "one_joint"),
              {"root", "Rot", "Fire01"});
        rend::RenderModel& m = Models()["turret"]->model;
        // Minimum (-1, 0, -2) and maximum (0.5, 1.5, 1): lopsided on purpose, so that the squared
        // box differs from the model's on both horizontal axes.
        const float bounds[6] = {-1, 0, -2, 0.5f, 1.5f, 1};
        std::memcpy(m.bounds, bounds, sizeof bounds);
        ASSERT_TRUE(CharacterDefs(kTurretDefs));
        GameClock::delta = 0.05f;
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
    }
    void TearDown() override {
        // The order matters: the entities go first, while the table is still there, then the
        // global name is withdrawn, and only then is the table destroyed, so that the name never
        // refers to a dead object.
        m_container->Clear();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        GameClock::gameTime = 0.0f;
        CharacterTest::TearDown();
    }
    RelationshipTable* m_table = nullptr;
    // Names are given in bone order, so the list must not be longer than the skeleton; nothing
    // here checks that. snprintf cuts a name at 31 characters and ends it with a zero.
    static void Named(AnimModel& model, std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* n : names) std::snprintf(model.model.skeleton.bones[i++].name, 32, "%s", n);
    }
    Turret* Spawn(const char* def) { return Turret::Cast(m_container->SpawnEntityByDefName(def, nullptr)); }
    // A frame of the turret's own think at the frame time.
    static void Frames(Turret* t, int n) {
        // The think runs before the clock moves, so the first frame happens at the current game
        // time and n frames advance it by n times delta.
        for (int i = 0; i < n; ++i) {
            t->Think();
            GameClock::gameTime += GameClock::delta;
        }
    }
};

TEST_F(TurretTest, DefValuesAndBadRatesKeepTheDefault) {
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    // firing_rate is in shots per minute: 60 / 600 = 0.1 s.
    EXPECT_NEAR(gun->m_timeBetweenShots, 0.1f, 1e-6f);
    EXPECT_EQ(gun->m_shotDispersion, 0.0f);
    EXPECT_EQ(gun->BarrelCount(), 2u);
    // m_curBarrel is the barrel used last. It starts on the second of the two so that the first
    // shot steps round to barrel 0, Fire01.
    EXPECT_EQ(gun->m_curBarrel, 1);
    EXPECT_EQ(gun->m_rotJoint, 1);
    EXPECT_EQ(gun->m_aimJoint, 2);
    EXPECT_TRUE(gun->HasFlag(EntityFlags::kUsable));
    EXPECT_TRUE(gun->HasFlag(EntityFlags::kNoTarget));
    EXPECT_TRUE(gun->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(gun->GetUseableType(), 4);
    EXPECT_FALSE(gun->CreatePhysics());

    Turret* slow = Spawn("slow");
    ASSERT_NE(slow, nullptr);
    // Degrees to radians. The definition gives pitch, yaw and dispersion in degrees and the turret
    // holds radians, while range and speed are taken over unchanged.
    const float d = 0.0174532924f;
    // No rate in the definition leaves the default interval of 0.4 s, which is 150 shots a minute.
    EXPECT_NEAR(slow->m_timeBetweenShots, 0.4f, 1e-6f);
    EXPECT_NEAR(slow->m_shotDispersion, 5 * d, 1e-6f);
    EXPECT_NEAR(slow->m_maxPitch, 30 * d, 1e-6f);
    EXPECT_NEAR(slow->m_minPitch, -10 * d, 1e-6f);
    EXPECT_NEAR(slow->m_maxYaw, 90 * d, 1e-6f);
    EXPECT_EQ(slow->m_firingRange, 50.0f);
    EXPECT_EQ(slow->m_shellSpeed, 250.0f);
    EXPECT_EQ(slow->m_shellMass, 0.2f);
    EXPECT_EQ(slow->m_feedbackForce, 1.0f);  // clamped to 0..1

    // Converting these rates would divide by zero or give an interval of -1 s. Each must be
    // reported once and leave the default of 0.4 s in place.
    for (const char* def : {"zero_rate", "negative_rate"}) {
        LogCapture log;
        Turret* t = Spawn(def);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->m_timeBetweenShots, 0.4f, 1e-6f) << def;
        EXPECT_EQ(log.Count(LogLevel::ERROR, "firing_rate"), 1) << def;
    }
}

TEST_F(TurretTest, ModelsGiveBarrelsAndJoints) {
    LogCapture log;
    Turret* gap = Spawn("gap");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->BarrelCount(), 1u);  // Fire03 without Fire02 is not looked at
    // Without "Aim" the yaw joint takes the pitch as well.
    Turret* one = Spawn("one_joint");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_aimJoint, one->m_rotJoint);
    one->m_yaw = 0.5f;
    one->m_pitch = 0.25f;
    one->ApplyJointRotations();
    Matrix44 y, p;
    y.SetRotationAxis({0, 1, 0}, 0.5f);
    p.SetRotationAxis({1, 0, 0}, 0.25f);
    // Matrix products do not commute, so the order is part of what is tested: yaw is the left
    // factor and pitch the right. Swapping them would turn the barrel about a different axis once
    // both angles are non-zero.
    const Matrix44 want = Matrix44::Multiply(y, p);
    const Matrix44 got = one->GetBoneLocalTransform(one->m_rotJoint);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f);
    EXPECT_NEAR(got.m[3][1], 1.0f, 1e-5f);  // the joint keeps its place

    Turret* bare = Spawn("bare");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "bare: model not set"));
    ASSERT_NE(bare, nullptr);
    // The spawn still returns a pointer, but the entity is already marked as removed. Firing it
    // must do no harm and gives the zero vector.
    EXPECT_TRUE(bare->IsRemoved());
    EXPECT_EQ(bare->FireShell(), Vec3{});
}

TEST_F(TurretTest, BoundsBecomeSquareAboutTheVerticalAxis) {
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    gun->PostSpawn();
    Vec3 min, max;
    gun->GetLocalBounds(min, max);
    // The largest horizontal distance from the axis is 2, from the minimum z of -2, and it becomes
    // the half width on both x and z. The height keeps its 0 to 1.5. A square box stays the same
    // when the turret makes a quarter turn.
    EXPECT_TRUE(Near(min, {-2, 0, -2}));
    EXPECT_TRUE(Near(max, {2, 1.5f, 2}));
}

TEST_F(TurretTest, FiresShellsFromAlternatingBarrelsIntoWhatIsAhead) {
    // The joints add up to a barrel height of 1 + 0.2 = 1.2, and the barrels sit at x = 0.2 and
    // -0.2, so a box of this size at this height is in the path of both.
    BaseEntity* target = Place("target", {0, 1.2f, -20}, {3, 3, 0.5f});
    ASSERT_NE(target, nullptr);
    TestCharacter* owner = Hero({0, 0, 5});
    ASSERT_NE(owner, nullptr);
    owner->ApplyRelationshipGroup(1);  // the target's group 0 is not its friend
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    // Mounting hands the owner's relationship group to the turret, which is what makes the target
    // an enemy of its shells.
    gun->SetOwner(owner);
    EXPECT_EQ(gun->GetRelationshipGroup(), 1u);
    gun->m_fire = true;
    // 0.1 s between shots at 0.05 s frames: a shot every second frame,
    // Fire01 first.
    std::vector<int> shots;  // the frame and barrel of each shot
    for (int i = 0; i < 8; ++i) {
        const float before = target->GetHealth();
        Frames(gun, 1);
        // A loss of health shows that a shell landed within this very think. Frame and barrel are
        // packed into one number: 31 is frame 3, barrel 1.
        if (target->GetHealth() < before) shots.push_back(i * 10 + gun->m_curBarrel);
    }
    // Shots fall on frames 1, 3, 5 and 7, and the barrels alternate 0, 1, 0, 1.
    EXPECT_EQ(shots, (std::vector<int>{10, 31, 50, 71}));
    EXPECT_NEAR(target->GetHealth(), 1000.0f - 4 * 7.0f, 1e-3f);
    EXPECT_TRUE(owner->damage.empty());
}

TEST_F(TurretTest, ShellsCarryTheirDamageTypeAndSpareFriends) {
    // Fire01 is at (0.2, 1.2, -1) and fires along -Z, so the probe stands exactly in its line.
    auto* victim = static_cast<DamageProbe*>(Place("probe", {0.2f, 1.2f, -10}));
    ASSERT_NE(victim, nullptr);
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    gun->ApplyRelationshipGroup(1);
    gun->m_curBarrel = 1;  // the next shell leaves Fire01, at x = 0.2
    gun->FireShell();
    ASSERT_EQ(victim->damage.size(), 1u);
    EXPECT_EQ(victim->damage[0].type, 0x600400u);
    EXPECT_EQ(victim->damage[0].amount, 7.0f);
    EXPECT_EQ(victim->damage[0].inflictor, gun);
    // A friend of the turret's group is struck but not harmed.
    m_table->Set(victim->GetRelationshipGroup(), gun->GetRelationshipGroup(), 0);
    gun->m_curBarrel = 1;
    gun->FireShell();
    EXPECT_EQ(victim->damage.size(), 1u);
    // Without "impact_type" the hit is reported and still does its damage.
    Turret* plain = Spawn("one_joint");
    ASSERT_NE(plain, nullptr);
    // Group 1 has just been made a friend of the probe's group, so this turret needs another group
    // for its shell to do harm.
    plain->ApplyRelationshipGroup(2);
    // This model has Fire01 at (0, 1, -1), and the shift brings it to (0.2, 1.2, -1), in line with
    // the probe.
    plain->SetPosition({0.2f, 0.2f, 0});  // its barrel at the victim's height
    LogCapture log;
    plain->FireShell();
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'one_joint': no impact_type"));
    EXPECT_EQ(victim->damage.size(), 2u);
}

TEST_F(TurretTest, QuadrantMethodsWrapAndClamp) {
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    struct Step {
        const char* what;
        int argument;
        int expected;
    };
    // The steps build on each other, starting from quadrant 0. Turning wraps around, so left from
    // 0 gives 3 and right from 3 gives 0; setting clamps instead, so 7 gives 3 and -2 gives 0.
    const Step steps[] = {{"left", 0, 3}, {"left", 0, 2}, {"right", 0, 3}, {"right", 0, 0},
                          {"set", 7, 3},  {"set", -2, 0}, {"set", 2, 2},   {"left", 0, 1}};
    for (const Step& s : steps) {
        if (std::strcmp(s.what, "left") == 0) gun->TurnLeft();
        if (std::strcmp(s.what, "right") == 0) gun->TurnRight();
        if (std::strcmp(s.what, "set") == 0) gun->SetQuadrant(s.argument);
        EXPECT_EQ(gun->m_curQuadrant, s.expected) << s.what << " " << s.argument;
    }
}

TEST_F(TurretTest, PassesDamageToItsOwnerWhileMannedAndShortlyAfter) {
    TestCharacter* owner = Hero({0, 0, 5});
    ASSERT_NE(owner, nullptr);
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    DamageInfo hit;
    hit.amount = 10.0f;
    hit.type = DamageType::kBullet;
    gun->TakeDamage(hit);  // nobody mounted yet
    EXPECT_TRUE(owner->damage.empty());
    gun->SetOwner(owner);
    EXPECT_FALSE(gun->HasFlag(EntityFlags::kNoTarget));
    gun->TakeDamage(hit);
    ASSERT_EQ(owner->damage.size(), 1u);
    // Armour of 0.5 lets half of the 10 points through to the owner.
    EXPECT_EQ(owner->damage[0].amount, 5.0f);  // armour 0.5
    const float saved = cvars::game_turretDamageTimeout.GetFloat();
    cvars::game_turretDamageTimeout.SetFloat(0.5f);
    GameClock::gameTime = 10.0f;
    // Dismounting at 10.0 with a timeout of 0.5 keeps the former owner liable until about 10.5:
    // the hit at 10.3 still reaches him, the one at 10.6 does not.
    gun->SetOwner(nullptr);
    EXPECT_TRUE(gun->HasFlag(EntityFlags::kNoTarget));
    EXPECT_FALSE(gun->m_fire);
    GameClock::gameTime = 10.3f;
    gun->TakeDamage(hit);
    EXPECT_EQ(owner->damage.size(), 2u);
    GameClock::gameTime = 10.6f;
    gun->TakeDamage(hit);
    EXPECT_EQ(owner->damage.size(), 2u);
    cvars::game_turretDamageTimeout.SetFloat(saved);
}

TEST_F(TurretTest, UnmannedItSwingsBackAtOneRadianASecond) {
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    gun->m_yaw = 0.5f;
    gun->m_pitch = -0.12f;
    gun->m_curQuadrant = 2;
    // One radian a second over a 0.1 s frame is a step of 0.1 rad, so yaw goes from 0.5 to 0.4 and
    // pitch from -0.12 to -0.02. The quadrant does not swing back by steps but is 0 after the
    // first frame.
    GameClock::delta = 0.1f;
    Frames(gun, 1);
    EXPECT_NEAR(gun->m_yaw, 0.4f, 1e-5f);
    EXPECT_NEAR(gun->m_pitch, -0.02f, 1e-5f);
    EXPECT_EQ(gun->m_curQuadrant, 0);
    Frames(gun, 1);
    // Only 0.02 was left, less than a full step, so the pitch has to land exactly on 0 instead of
    // overshooting to 0.08.
    EXPECT_EQ(gun->m_pitch, 0.0f);
    Frames(gun, 10);
    EXPECT_NEAR(gun->m_yaw, 0.0f, 0.011f);  // at rest within 0.01
}

TEST_F(TurretTest, SaveImageRoundTripsAndBadIndicesAreBroughtIntoRange) {
    Turret* gun = Spawn("gun");
    ASSERT_NE(gun, nullptr);
    gun->m_curQuadrant = 2;
    SaveGame save;
    save.Begin();
    gun->SaveRuntime(save);
    save.Finish();
    Turret* copy = Spawn("gun");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    EXPECT_EQ(copy->BarrelCount(), 2u);
    // Bones 3 and 4 are Fire01 and Fire02 in the "turret" skeleton.
    EXPECT_EQ(copy->BarrelBone(0), 3);
    EXPECT_EQ(copy->BarrelBone(1), 4);
    EXPECT_EQ(copy->m_curQuadrant, 2);
    EXPECT_FLOAT_EQ(copy->Flash().minIntensity, 3.5f);
    EXPECT_FLOAT_EQ(copy->Flash().radius, 8.0f);

    // Out-of-range values a broken image may hold.
    gun->m_curQuadrant = 9;
    gun->m_curBarrel = 40;
    SaveGame bad;
    bad.Begin();
    gun->SaveRuntime(bad);
    bad.Finish();
    ASSERT_TRUE(bad.CheckHeader());
    copy->LoadRuntime(bad);
    // Any index valid for two barrels will do here, but a bad quadrant has to load as 0, not as
    // the nearest valid value that SetQuadrant would choose.
    EXPECT_GE(copy->m_curBarrel, 0);
    EXPECT_LT(copy->m_curBarrel, 2);
    EXPECT_EQ(copy->m_curQuadrant, 0);

    // Counts above 4 keep 4; bones the model lacks and a cut image are dropped.
    SaveGame cut;
    cut.Begin();
    // Only the base class part is written by the real code. The barrel block after it is made by
    // hand: a count, then one bone index per barrel.
    gun->AnimatedEntity::SaveRuntime(cut);
    // The count claims a million barrels while six follow, so a loader that trusted it would run
    // far past the data. The first four, 3, 4, 3 and 4, are kept even though they repeat.
    cut.WriteUInt(1000000);
    for (uint32_t bone : {3u, 4u, 3u, 4u, 3u, 77u}) cut.WriteUInt(bone);
    cut.Finish();
    ASSERT_TRUE(cut.CheckHeader());
    copy->LoadRuntime(cut);
    EXPECT_EQ(copy->BarrelCount(), 4u);
    // The image ends before any effects, so none are loaded, and asking for effect 0 gives
    // kNoEntity instead of reading outside the list.
    EXPECT_EQ(copy->EffectCount(), 0u);
    EXPECT_EQ(copy->Effect(0), kNoEntity);
    // There is nothing to compare afterwards: the call shows that a turret restored from such an
    // image can still fire with the barrels it kept.
    copy->FireShell();
}

}  // namespace
}  // namespace vk2::ai::test
