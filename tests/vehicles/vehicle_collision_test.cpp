// A vehicle's contacts: dents, debounce, floor and ghost exemptions, the
// damage formulas, the character hit, the glass, the client's share, the
// missing hit effect and Killed. Contact records are built by hand; the
// render hooks count the dents and the glass parameter.
#include <cfloat>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

// Rules that count the vehicle notices.
class CountingRules : public GameplayRules {
public:
    // The counters ignore their arguments: a test can tell how often a notice came, not for which
    // vehicle.
    void OnVehiclePain(BaseEntity*, const DamageInfo&) override { ++pains; }
    void OnKillVehicle(BaseEntity*, const DamageInfo&) override { ++kills; }
    void OnVehicleContact(BaseEntity*, BaseEntity*) override { ++contacts; }
    int pains = 0, kills = 0, contacts = 0;
};

// The render hooks are lambdas without captures, so they reach their results through this one
// static record. It outlives a single test, which is why SetUp has to empty it.
struct Marks {
    std::vector<int> dents;  // kinds of the decals on any render entity
    std::vector<std::pair<int, float>> params;
    static Marks& Get() {
        static Marks m;
        return m;
    }
};

class VehicleCollisionTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        Marks::Get() = Marks{};
        // Start from the hooks already installed and replace two of them, so the remaining ones
        // stay as the base fixture left them.
        EntityRenderHooks hooks = GetEntityRenderHooks();
        hooks.addDecal = [](void*, const float*, float, float, int, int kind) { Marks::Get().dents.push_back(kind); };
        hooks.setMaterialParam = [](void*, int slot, float v) { Marks::Get().params.push_back({slot, v}); };
        SetEntityRenderHooks(hooks);
        GameClock::gameTime = 10.0f;
        m_car = SpawnVehicle("car", Vec3(0.0f, 1.0f, 0.0f));
        m_other = SpawnVehicle("car", Vec3(6.0f, 1.0f, 0.0f));
        // A fatal failure here makes gtest skip the test body, so the tests may use both cars
        // without checking them again. TearDown still runs.
        ASSERT_NE(m_car, nullptr);
        ASSERT_NE(m_other, nullptr);
        if (!m_car->GetPhysicsObject()) m_car->CreatePhysics();
        if (!m_other->GetPhysicsObject()) m_other->CreatePhysics();
        ASSERT_NE(m_car->GetPhysicsObject(), nullptr) << m_log.All();
        // Drop the messages of spawning; the log checks in the tests must see what the contacts
        // themselves wrote.
        m_log.Clear();
    }
    void TearDown() override {
        // The wall exists only if a test asked for it, and it has to leave the physics world
        // before the base fixture takes that down.
        if (m_wall) PhysicsWorld::RemoveObject(m_wall);
        m_logic->isClient = false;
        VehicleWorldTest::TearDown();
    }

    // A contact of the car (side 0) with other: the car's velocity before
    // the step, none after; the car moved at velocity this frame.
    ContactEvent Contact(BaseEntity* other, PhysicsObject* otherBody, const Vec3& velocity, const Vec3& normal,
                         int state = PairState::kContactBegin) {
        // Building a record also changes the car: velocity and bodyVelocity are overwritten below.
        // Deliver each record before building the next, or the earlier one meets a car moving at
        // the later one's speed.
        ContactEvent ev;
        ev.state = state;
        ev.a = m_car;
        ev.b = other;
        ev.bodyA = m_car->GetPhysicsObject();
        ev.bodyB = otherBody;
        ev.motion[0] = velocity;
        ev.pointPosition = m_car->GetPos() + Vec3(1.0f, 0.0f, 0.0f);
        ev.pointNormal = normal;
        m_car->velocity = velocity;
        m_car->bodyVelocity = velocity;
        return ev;
    }
    // Created on first use and then shared, so repeated contacts in one test hit the same body. It
    // stands between the two cars, at x = 3, and serves as the other side's body even when the
    // other entity is a vehicle.
    PhysicsObject* Wall() {
        if (!m_wall) {
            Matrix44 at;
            at.SetTranslation(Vec3(3.0f, 1.0f, 0.0f));
            m_wall = PhysicsWorld::CreateStaticBox(GameMaterialManager::Get()->GetDefault()->GetPhysicsMaterial(),
                                                   Vec3(0.5f, 2.0f, 2.0f), at, 0);
        }
        return m_wall;
    }
    // Scratches are recorded in the same list with kind 1, so the list's size would count too
    // much; a dent is kind 0.
    int Dents() const {
        int n = 0;
        for (int k : Marks::Get().dents) n += k == 0 ? 1 : 0;
        return n;
    }

    Vehicle* m_car = nullptr;
    Vehicle* m_other = nullptr;
    // Null until Wall() is first called; TearDown removes it from the world.
    PhysicsObject* m_wall = nullptr;
};

// The steps share one car and one clock, so their order matters: the second is refused because it
// comes 0.1 s after the first, while the third, at 10.5, is 0.5 s after it and may sound again.
TEST_F(VehicleCollisionTest, AHitDentsAndSoundsOnceInTwoTenthsFloorAndGhostDoNotDent) {
    struct Step {
        float at;
        bool floor;
        bool ghost;
        bool dent;
        bool sound;
        const char* what;
    } steps[] = {
        {10.0f, false, false, true, true, "a side hit at 20 m/s"},
        {10.1f, false, false, false, false, "0.1 s later"},
        {10.5f, true, false, false, true, "landing on the floor"},
        {11.0f, false, true, false, true, "as a ghost"},
        {11.5f, false, false, true, true, "a later hit"},
    };
    for (const Step& s : steps) {
        GameClock::gameTime = s.at;
        // Written in every step, so the last one also ends the ghost state of the step before.
        m_car->ghost = s.ghost;
        const int dents = Dents();
        // The stored value serves as a stamp: if it differs after the contact, a sound was
        // started.
        const float sound = m_car->GetLastCollisionSound();
        // The velocity is the same 20 m/s along +x in all steps. The upward normal alone makes a
        // contact a floor; the side normal points against the motion.
        const Vec3 normal = s.floor ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(-1.0f, 0.0f, 0.0f);
        ContactEvent ev = Contact(m_other, Wall(), Vec3(20.0f, 0.0f, 0.0f), normal);
        m_car->OnContact(&ev, 0);
        EXPECT_EQ(Dents() > dents, s.dent) << s.what;
        EXPECT_EQ(m_car->GetLastCollisionSound() != sound, s.sound) << s.what;
    }
    // An ending contact does nothing at all.
    GameClock::gameTime = 20.0f;
    // The clock stands 8.5 s after the last hit, so the debounce cannot be what prevents a dent
    // here; the end state must.
    const int dents = Dents();
    ContactEvent end = Contact(m_other, Wall(), Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f),
                               PairState::kContactEnd);
    m_car->OnContact(&end, 0);
    EXPECT_EQ(Dents(), dents);
}

TEST_F(VehicleCollisionTest, VehicleDamageRisesFromTheMinimumToTheMaximumSpeed) {
    // The cvars are global, so the values are put back after the table. The checks in between are
    // EXPECTs, which let the test run on to that restore.
    const float saved[4] = {cvars::veh_minDamageSpeed.GetFloat(), cvars::veh_maxDamageSpeed.GetFloat(),
                            cvars::veh_minDamageVal.GetFloat(), cvars::veh_maxDamageVal.GetFloat()};
    // Half way, worked through: (67.5 - 15) / (120 - 15) = 0.5, and 1 + 0.5 * (10 - 1) = 5.5. The
    // damage starts from 0 at the minimum speed itself, not from the minimum value.
    struct Case {
        float minKmh, maxKmh, approachKmh, damage;
    } cases[] = {
        {15, 120, 15, 0},        // at the minimum: nothing
        {15, 120, 10, 0},        // below it
        {15, 120, 240, 10},      // twice the maximum: the maximum value
        {15, 120, 67.5f, 5.5f},  // half way
        {60, 60, 61, 10},        // an empty range: the maximum above the minimum
        {60, 30, 61, 10},        // a reversed range, no negative damage
        {60, 30, 50, 0},
    };
    for (const Case& c : cases) {
        cvars::veh_minDamageSpeed.SetFloat(c.minKmh);
        cvars::veh_maxDamageSpeed.SetFloat(c.maxKmh);
        cvars::veh_minDamageVal.SetFloat(1.0f);
        cvars::veh_maxDamageVal.SetFloat(10.0f);
        // The table is in km/h but the function takes m/s, hence the factor 1 / 3.6.
        EXPECT_NEAR(VehicleContactDamage(c.approachKmh * 0.2777778f), c.damage, 1e-3f)
            << c.minKmh << ".." << c.maxKmh << " at " << c.approachKmh;
    }
    cvars::veh_minDamageSpeed.SetFloat(saved[0]);
    cvars::veh_maxDamageSpeed.SetFloat(saved[1]);
    cvars::veh_minDamageVal.SetFloat(saved[2]);
    cvars::veh_maxDamageVal.SetFloat(saved[3]);
    // Three different values, so the result shows which level was chosen: 30 km/h gives the first,
    // 55 the second, 110 the third, and 15 none.
    const float hits[3] = {1.0f, 4.0f, 8.0f};
    EXPECT_FLOAT_EQ(VehicleCharacterDamage(hits, 55.0f * 0.2777778f), 4.0f);
    EXPECT_FLOAT_EQ(VehicleCharacterDamage(hits, 30.0f * 0.2777778f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleCharacterDamage(hits, 110.0f * 0.2777778f), 8.0f);
    EXPECT_FLOAT_EQ(VehicleCharacterDamage(hits, 15.0f * 0.2777778f), 0.0f);
}

TEST_F(VehicleCollisionTest, ACharacterHitAt55KmhTakesFourButAClientSendsNoDamage) {
    BaseEntity* part = m_container->SpawnEntityByDefName("wheel", nullptr);
    // The cast holds only if the definition makes a TestPart, whose hit counter is read below.
    TestPart* victim = dynamic_cast<TestPart*>(part);
    ASSERT_NE(victim, nullptr);
    victim->SetFlag(EntityFlags::kDamageable, true);
    victim->SetHealth(100.0f);
    ContactEvent ev = Contact(victim, nullptr, Vec3(55.0f * 0.2777778f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    EXPECT_EQ(victim->hits, 1);
    EXPECT_NEAR(victim->GetHealth(), 96.0f, 1e-4f);
    // A network client dents and sounds but deals nothing.
    m_logic->isClient = true;
    // Two seconds after the first contact, so the debounce does not swallow the dent expected from
    // the client.
    GameClock::gameTime = 12.0f;
    const int dents = Dents();
    ev = Contact(m_other, Wall(), Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    EXPECT_GT(Dents(), dents);
    GameClock::gameTime = 13.0f;
    ev = Contact(victim, nullptr, Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    // Still the one hit from before: 20 m/s is 72 km/h, faster than the hit that cost 4, so the
    // client flag is what holds the damage back.
    EXPECT_EQ(victim->hits, 1);
}

TEST_F(VehicleCollisionTest, GlassOfImpulseFiveBreaksAtTheFirstSuchContactOnly) {
    m_car->glassImpulse = 5.0f;
    // Counts the writes of exactly 1 to the glass slot; other material parameters pass through the
    // same hook and are skipped.
    auto glassSets = [] {
        int n = 0;
        for (auto& [slot, v] : Marks::Get().params) n += slot == kGlassParam && v == 1.0f ? 1 : 0;
        return n;
    };
    ContactEvent slow = Contact(m_other, nullptr, Vec3(4.9f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&slow, 0);
    EXPECT_EQ(glassSets(), 0);
    // Equal to the threshold is enough, where 4.9 was not. Both contacts happen at 10 s, so the
    // glass must not wait for the dent debounce.
    ContactEvent ev = Contact(m_other, nullptr, Vec3(5.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    EXPECT_EQ(glassSets(), 1);
    // The threshold itself records the break: no later contact reaches FLT_MAX, so the one at 50
    // m/s below adds no second write.
    EXPECT_EQ(m_car->glassImpulse, FLT_MAX);
    GameClock::gameTime = 15.0f;
    ev = Contact(m_other, nullptr, Vec3(50.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    EXPECT_EQ(glassSets(), 1);
}

TEST_F(VehicleCollisionTest, AScratchOnAMaterialWithoutAHitEffectIsLogged) {
    // The scratch effect has to exist before the contact, otherwise a missing message would say
    // nothing about the material.
    ASSERT_NE(GetEntityByHandle(m_car->scratchEffect), nullptr);
    ContactEvent ev = Contact(m_other, Wall(), Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "no 'vehicle hit effect' for material 'Default'")) << m_log.All();
    // A scratch mark (kind 1) went on the body.
    int scratches = 0;
    for (int k : Marks::Get().dents) scratches += k == 1 ? 1 : 0;
    EXPECT_GE(scratches, 1);
}

TEST_F(VehicleCollisionTest, TheRulesHearOfKillsPainsAndVehicleContactsOfSideZero) {
    // Must precede CreateGameplayRules, which gets its object from this factory; the cast below
    // confirms that it did.
    SetMissionRulesFactory([]() -> GameplayRules* { return new CountingRules(); });
    ASSERT_TRUE(CreateGameplayRules("test_level"));
    CountingRules* rules = dynamic_cast<CountingRules*>(GetGameplayRules());
    ASSERT_NE(rules, nullptr);
    DamageInfo info;
    info.Init(nullptr, m_other, 5.0f, 1u);
    m_car->Killed(info);
    m_car->OnPain(info);
    EXPECT_EQ(rules->kills, 1);
    EXPECT_EQ(rules->pains, 1);
    ContactEvent ev = Contact(m_other, nullptr, Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    m_car->OnContact(&ev, 0);
    // The same record goes to both cars, once for each side. Only side 0 reports it, so one
    // collision counts as one contact and not two.
    m_other->OnContact(&ev, 1);
    EXPECT_EQ(rules->contacts, 1);
    DestroyGameplayRules();
    SetMissionRulesFactory(nullptr);
}

TEST_F(VehicleCollisionTest, KilledLeavesTheVehicleAliveWithOneHealth) {
    // Killed is called directly, without any damage, so the empty health is set by hand first.
    m_car->SetHealth(0.0f);
    DamageInfo info;
    info.Init(nullptr, m_other, 5.0f, 1u);
    m_car->Killed(info);
    EXPECT_FLOAT_EQ(m_car->GetHealth(), 1.0f);
    EXPECT_FALSE(m_car->IsDead());
    // Engine smoke below a fifth of the health, at least at rate 0.5; gone
    // once the health is back above it; none without a maximum health.
    AddDefs("Def.car.engine_smoke_effect = 'default_effect'");
    m_car->SetHealth(10.0f);
    m_car->OnPain(info);
    EffectEntity* smoke = EffectEntity::Cast(GetEntityByHandle(m_car->smokeEffect));
    ASSERT_NE(smoke, nullptr);
    // A rate of 0.9 lies above the lower limit of 0.5, so this checks the computed rate and not
    // the limit.
    EXPECT_FLOAT_EQ(smoke->Instance().rate, 0.9f);
    m_car->SetHealth(50.0f);
    // Called directly, since no think runs here; it must both end the smoke and clear the handle.
    m_car->UpdateEngineSmoke();
    EXPECT_EQ(m_car->smokeEffect, kNoEntity);
    AddDefs("Def.bare_car.engine_smoke_effect = 'default_effect' Def.bare_car.crush_effect = 'default_effect'");
    Vehicle* bare = SpawnVehicle("bare_car", Vec3(0.0f, 1.0f, 20.0f));
    ASSERT_NE(bare, nullptr);
    // The case needs a maximum of 0: a share of 0 / 0 would be no number, and no smoke may come of
    // it.
    ASSERT_EQ(bare->GetMaxHealth(), 0.0f);
    bare->SetHealth(0.0f);
    bare->OnPain(info);
    EXPECT_EQ(bare->smokeEffect, kNoEntity);
    EXPECT_EQ(Errors().size(), 0u) << m_log.All();
}

// With weights 3 and 1 the centre is (3 * 0 + 1 * 4) / 4 = 1, nearer the harder contact.
TEST(WeightedContactCentreTest, ImpulsesWeighThePointsAndNoneGiveThePlainMean) {
    ContactPointBlock block;
    block.count = 2;
    block.points[0].position = Vec3(0.0f, 0.0f, 0.0f);
    block.points[0].impulse = 3.0f;
    block.points[1].position = Vec3(4.0f, 0.0f, 0.0f);
    block.points[1].impulse = 1.0f;
    Vec3 c;
    ASSERT_TRUE(GetWeightedContactCenter(c, block));
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    // A weight sum of 0 cannot be divided by, so the points count equally: (0 + 4) / 2 = 2.
    block.points[0].impulse = block.points[1].impulse = 0.0f;
    ASSERT_TRUE(GetWeightedContactCenter(c, block));
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    // The count decides, not the stale points still in the array; with none there is no centre and
    // the call returns false.
    block.count = 0;
    EXPECT_FALSE(GetWeightedContactCenter(c, block));
}

}  // namespace
}  // namespace vk2::ai::test
