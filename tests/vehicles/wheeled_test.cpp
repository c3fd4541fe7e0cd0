// The wheeled body: spin bones, the boost keys, the physics vehicle from the
// collision model and the settings entry, the axle checks and the kit.
#include <cmath>
#include <limits>

#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

// Checks how a vehicle is turned into a physics body on wheels: the bones and keys read at spawn,
// the settings and model that CreatePhysics needs, the pointers it sets up and DestroyPhysics
// takes back, and the values ApplyKit writes. Failing defs are tried beside working ones, and the
// log tells which step refused. The kit test fills the shared settings registry with figures
// simple enough for each result to be worked out by hand.
class WheeledTest : public VehicleWorldTest {};

TEST_F(WheeledTest, EachMissingSpinBoneIsLogged) {
    Vehicle* v = SpawnVehicle("boneless_car");
    ASSERT_NE(v, nullptr);
    for (const char* bone : {"FL", "FR", "RL", "RR"})
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, std::string("boneless_car: spin bone ") + bone + " not found!"))
            << bone;
    // A missing bone is not fatal: the vehicle spawns and the wheel holds -1, which code using
    // spinBone has to expect.
    for (const WheelState& w : v->wheels) EXPECT_EQ(w.spinBone, -1);
    // Clearing the log keeps the four errors above out of the check on the complete model.
    m_log.Clear();
    Vehicle* car = SpawnVehicle("bare_car");
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "spin bone"));
    // The four wheels take bones 1 to 4 in the order of their indices.
    for (int i = 0; i < kWheelCount; ++i) EXPECT_EQ(car->wheels[i].spinBone, 1 + i);
    EXPECT_EQ(car->wheels[kWheelFL].wheelId, 15);
    EXPECT_EQ(car->wheels[kWheelRR].wheelId, 18);
    EXPECT_EQ(car->rearAxle.ids[1], 22);
}

TEST_F(WheeledTest, BoostKeysAreClamped) {
    // boost_accumulate is kept within 0.01 to 100 and boost_empty within 1 to 99. So 0 becomes
    // 0.01, 150 becomes 99, and 3 with 40 pass unchanged. Without the keys the defaults are 10 and
    // 15.
    struct Case {
        const char* keys;
        float accumulate, empty;
    } cases[] = {
        {"", 10.0f, 15.0f},
        {"boost_accumulate = 0, boost_empty = 0.5", 0.01f, 1.0f},
        {"boost_accumulate = 500, boost_empty = 150", 100.0f, 99.0f},
        {"boost_accumulate = 3, boost_empty = 40", 3.0f, 40.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a def name of its own, boost0 to boost3, so no case overwrites the def of
        // another.
        const std::string name = "boost" + std::to_string(n++);
        // With empty keys the table ends in a comma before the brace, which Lua accepts.
        AddDefs("Def." + name + " = { class = 'Vehicle', model = 'car', settings = 'test', " + c.keys +
                        " }");
        Vehicle* v = SpawnVehicle(name.c_str());
        ASSERT_NE(v, nullptr) << c.keys;
        EXPECT_FLOAT_EQ(v->boostAccumulate, c.accumulate) << c.keys;
        EXPECT_FLOAT_EQ(v->boostEmpty, c.empty) << c.keys;
        EXPECT_FLOAT_EQ(v->boostConsumption, 10.0f);
    }
}

TEST_F(WheeledTest, PhysicsNeedsASettingsEntry) {
    // A def without a settings key and a def naming an unknown entry fail alike: an error with the
    // def's name, no physics vehicle, and the entity stays in the world.
    for (const char* def : {"no_settings_car", "unknown_settings_car"}) {
        Vehicle* v = SpawnVehicle(def);
        ASSERT_NE(v, nullptr) << def;
        EXPECT_FALSE(v->CreatePhysics());
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, std::string("Failed to create vehicle for entity def '") + def +
                                                        "': 'settings' is empty or not found!"))
            << def;
        EXPECT_EQ(v->GetPhysicsVehicle(), nullptr);
        EXPECT_FALSE(v->IsRemoved());
    }
    Vehicle* modelless = Vehicle::Cast(m_container->SpawnEntityByDefName("bare_car", nullptr));
    ASSERT_NE(modelless, nullptr);
    // The def itself is complete here. Taking the model away after the spawn leaves nothing to
    // collide with, which gives the collision error.
    modelless->SetModel(nullptr, 0);
    EXPECT_FALSE(modelless->CreatePhysics());
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Failed to initialize collision for entity def 'bare_car'"));
}

TEST_F(WheeledTest, TheBodyIsInGroupThirteenOwnedByTheVehicleWithItsWheelsLinked) {
    Vehicle* v = SpawnVehicle("bare_car");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CreatePhysics()) << m_log.All();
    PhysicsObject* body = v->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body, v->GetPhysicsVehicle()->chassis);
    // The owner is a void pointer, so the address stored must be that of the BaseEntity part. A
    // reader has to cast it back to BaseEntity and not to Vehicle, whose address may differ.
    EXPECT_EQ(body->m_owner, static_cast<void*>(static_cast<BaseEntity*>(v)));
    // GetGroup returns a bit mask, so the group number is shifted into place before comparing.
    EXPECT_EQ(body->GetGroup(), 1u << kVehicleCollisionGroup) << body->GetGroup();
    // Each wheel state points into the array inside the physics vehicle. These pointers end with
    // it, which is why DestroyPhysics must set them to null.
    for (int i = 0; i < kWheelCount; ++i) EXPECT_EQ(v->wheels[i].physicsWheel, &v->GetPhysicsVehicle()->wheels[i]);
    EXPECT_EQ(v->frontAxle.left, &v->wheels[kWheelFL]);
    EXPECT_FLOAT_EQ(v->frontAxle.value, 1.5f);
    EXPECT_FLOAT_EQ(v->rearAxle.value, 2.5f);
    EXPECT_FLOAT_EQ(v->wheels[kWheelFR].wheelValue, 3.5f);
    EXPECT_FLOAT_EQ(v->wheels[kWheelRL].wheelValue, 4.5f);
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "bare_car: ")) << m_log.All();
    v->DestroyPhysics();
    EXPECT_EQ(v->GetPhysicsVehicle(), nullptr);
    EXPECT_EQ(v->GetPhysicsObject(), nullptr);
    for (const WheelState& w : v->wheels) EXPECT_EQ(w.physicsWheel, nullptr);
}

TEST_F(WheeledTest, AxleRadiiDifferingAboveATenThousandthAreLoggedButTheVehicleIsMade) {
    const float r = vehicledata::kWheelRadius;
    // The limit is 0.0001: a difference of 0.00005 passes and one of 0.0005 is logged.
    MakeCar("close", r, r + 0.00005f);
    MakeCar("apart", r, r + 0.0005f);
    AddDefs("Def.close_car = { class = 'Vehicle', model = 'close', settings = 'test' }"
                    " Def.apart_car = { class = 'Vehicle', model = 'apart', settings = 'test' }");
    Vehicle* close = SpawnVehicle("close_car");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->CreatePhysics());
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "diffrrent radius"));
    // Spawned 10 units aside, so that its body does not overlap the first one.
    Vehicle* apart = SpawnVehicle("apart_car", Vec3(10.0f, 1.0f, 0.0f));
    ASSERT_NE(apart, nullptr);
    EXPECT_TRUE(apart->CreatePhysics());
    // Two lines fit one for the front axle and one for the rear.
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "apart_car: wheel on same axle have diffrrent radius!"), 2);
    EXPECT_NE(apart->GetPhysicsVehicle(), nullptr);
}

// The kit: the base kit plus the grade, team and award rows; the physics
// values from the ranges.
TEST_F(WheeledTest, ApplyKitSumsTheKitsAndTunesTheDescription) {
    VehicleSettingsRegistry* r = VehicleSettingsRegistry::Get();
    // Each table fills a column of its own, so the sum shows which rows were used. Body 2 with
    // engine 1 gives 2 and 10 in the first two columns.
    for (int g = 0; g < 6; ++g) {
        r->bodyUpgrades[g] = {g, 0, 0, 0, 0};
        r->engineUpgrades[g] = {0, 10 * g, 0, 0, 0};
        r->chassisUpgrades[g] = {0, 0, 100 * g, 0, 0};
    }
    r->teamBonuses[0] = {0, 0, 0, 1, 0};
    r->teamBonuses[2] = {0, 0, 0, 2, 0};
    // Award b adds 1 << b, so the fifth column repeats the accepted bits of the mask: 0x15 gives 1
    // + 4 + 16 = 21.
    for (int b = 0; b < 5; ++b) r->awardBonuses[b] = {0, 0, 0, 0, 1 << b};
    r->speedMin = 100.0f, r->speedMax = 200.0f;
    r->accelMin = 6.0f, r->accelMax = 12.0f;
    r->boostMin = 5.0f, r->boostMax = 15.0f, r->boostBase = 20.0f;
    r->gripMin = 1.0f, r->gripMax = 3.0f;
    r->gripPercentMin = 0.0f, r->gripPercentMax = 10.0f;
    r->durabilityMin = 1.0f, r->durabilityMax = 3.0f;
    r->statScaleA = 5.0f, r->statScaleB = 2.0f;  // 10 points span a range
    Vehicle* v = SpawnVehicle("bare_car");
    ASSERT_NE(v, nullptr);
    // Hands out a fresh description every time, because ApplyKit writes into it. The ratio 7
    // serves as a mark: a gear still at 7 was not touched.
    auto description = [] {
        PhysicsVehicleParams d;
        d.front.radius = 0.5f;
        for (float& g : d.gearRatios) g = 7.0f;
        d.torqueScale = 1.0f;
        return d;
    };
    // An index outside its table adds nothing and is logged. Team 4 does not fall back to team 0,
    // so the fourth column is 0 instead of 1. In the mask 0x21, bit 0 still counts while bit 5 is
    // refused.
    struct Case {
        const char* what;
        int body, engine, chassis, team, awards;
        VehicleKit kit;
        bool logged;
    } cases[] = {
        {"grade 0, no awards", 0, 0, 0, 0, 0, {0, 0, 0, 1, 0}, false},
        {"grades and team 2", 2, 1, 0, 2, 0, {2, 10, 0, 2, 0}, false},
        {"awards 0b10101", 0, 0, 0, 0, 0x15, {0, 0, 0, 1, 21}, false},
        {"grade 6", 6, 0, 0, 0, 0, {0, 0, 0, 1, 0}, true},
        {"team 4", 0, 0, 0, 4, 0, {0, 0, 0, 0, 0}, true},
        {"award bit 5", 0, 0, 0, 0, 0x21, {0, 0, 0, 1, 1}, true},
        {"grade -1", 0, -1, 0, 0, 0, {0, 0, 0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        v->bodyGrade = c.body, v->engineGrade = c.engine, v->chassisGrade = c.chassis;
        v->teamId = c.team, v->awards = c.awards;
        PhysicsVehicleParams d = description();
        v->ApplyKit(VehicleKit{}, d);
        EXPECT_EQ(v->appliedKit, c.kit) << c.what;
        EXPECT_EQ(!Errors().empty(), c.logged) << c.what << ": " << m_log.All();
    }
    // Values: spd 5 of 10 is 150 km/h, the ratios give 6500 rpm at 3.5,
    // 4.2 and 5 times a fifth of it; acc 10 is the range's top.
    v->bodyGrade = v->engineGrade = v->chassisGrade = v->teamId = v->awards = 0;
    PhysicsVehicleParams d = description();
    v->ApplyKit(VehicleKit{5, 10, 4, 5, 5}, d);
    // speed is 30 km/h, a fifth of 150. f turns km/h into wheel revolution in radians per second
    // for a radius of 0.5: 30 / 1.8 is about 16.7.
    const float speed = 150.0f * 0.2f, f = 1.0f / (0.5f * 3.6f);
    // 6500 rpm is 680.6784 radians per second. Gear index 2 gives 680.6784 / (16.67 * 3.5), about
    // 11.67, and index 4 with the factor 5 gives about 8.17.
    EXPECT_NEAR(d.gearRatios[2], 680.6784f / (speed * 3.5f * f), 1e-3f);
    EXPECT_NEAR(d.gearRatios[4], 680.6784f / (speed * 5.0f * f), 1e-3f);
    // Index 1 keeps its mark, so the computed ratios start at index 2.
    EXPECT_FLOAT_EQ(d.gearRatios[1], 7.0f);
    EXPECT_FLOAT_EQ(d.torqueScale, 12.0f);
    // The third kit value, 4 of 10 points, lies at 5 + 0.4 * 10 = 9 in the boost range, and this
    // is taken off the base of 20. The same value gives the 4 % used for offroadScaled.
    EXPECT_FLOAT_EQ(v->boostConsumption, 20.0f - 9.0f);
    // ofr 6 (5 and team 0's 1): grip 2.2 on both axles, scaled by 4 % more.
    EXPECT_FLOAT_EQ(d.front.frictionSlip, 2.2f);
    EXPECT_FLOAT_EQ(d.rear.frictionSlip, 2.2f);
    EXPECT_NEAR(v->offroadScaled, 2.2f * 1.04f, 1e-5f);
    // 5 of 10 points in the range 1 to 3 give 2.
    EXPECT_FLOAT_EQ(v->durability, 2.0f);
    EXPECT_FLOAT_EQ(v->wheels[kWheelFL].value0, 0.003f);
    EXPECT_FLOAT_EQ(v->wheels[kWheelFL].value1, 0.09f);
    // A non-positive durability becomes 1; a speed of 0 gives no finite
    // ratio, so the settings' ratios stay; S of 0 gives every minimum.
    r->durabilityMin = -5.0f;
    r->speedMin = 0.0f;
    d = description();
    v->ApplyKit(VehicleKit{0, 0, 0, 0, 0}, d);
    EXPECT_FLOAT_EQ(v->durability, 1.0f);
    EXPECT_FLOAT_EQ(d.gearRatios[2], 7.0f);
    // The span is now 5 * 0 = 0 points, and dividing by it must not happen. Even a kit of nines
    // then ends at the minimum: torque 6, grip 1 and consumption 20 - 5 = 15.
    r->statScaleB = 0.0f;
    d = description();
    v->ApplyKit(VehicleKit{9, 9, 9, 9, 9}, d);
    EXPECT_FLOAT_EQ(d.torqueScale, 6.0f);
    EXPECT_FLOAT_EQ(d.front.frictionSlip, 1.0f);
    EXPECT_FLOAT_EQ(v->boostConsumption, 15.0f);
}

}  // namespace
}  // namespace vk2::ai::test
