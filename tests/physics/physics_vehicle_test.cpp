/*
 * Checks the vehicle from its input data up to driving on the ground. A collision image and an
 * array of settings words go through BuildVehicleParams into CreateVehicleBody. Some tests then
 * call Update or UpdateSteering by hand on a car high in the air, where nothing disturbs the
 * values they set. Others set a file-scope pedal and steer value and let World::Step call the car
 * through the hooks. Throughout, forward is -z, wheels 0 and 1 are the front pair, and +x comes
 * first in a pair.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "collision_image.h"
#include "physics/collision_model.h"
#include "physics/contact_weight.h"
#include "physics/physics_vehicle.h"
#include "physics_test_support.h"
#include "small_car.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

struct WheelPlacement {
    float x, y, z, radius;
};

// A chassis box and four wheels (or whatever the list holds).
CollisionImage VehicleImage(const std::vector<WheelPlacement>& wheels,
                            Vec3 half = Vec3(1.0f, 0.3f, 2.0f))
{
    CollisionImage image;
    image.bodies.push_back(CollisionImage::Body());
    image.shapes.push_back(CollisionImage::Box(half.x, half.y, half.z));
    for (const WheelPlacement& w : wheels) {
        CollisionImage::Shape s;
        s.type = CollisionShapeType::kWheel;
        // Shape parameters are raw words, so the radius goes in as its bit pattern; elements 9 to
        // 11 of the transform are the position.
        s.params[0] = CollisionImage::Bits(w.radius);
        s.transform[9] = w.x;
        s.transform[10] = w.y;
        s.transform[11] = w.z;
        image.shapes.push_back(s);
    }
    // The count is set last because it covers the box and however many wheels were added: 5 for a
    // normal car.
    image.bodies[0].count = static_cast<int32_t>(image.shapes.size());
    return image;
}

std::vector<WheelPlacement> FourWheels(float x = 0.8f, float z = 1.3f, float r = 0.35f, float y = 0.0f)
{
    return {{x, y, -z, r}, {-x, y, -z, r}, {x, y, z, r}, {-x, y, z, r}};
}

// Hooks are plain functions and can't carry a fixture pointer, so the car they drive sits here.
// Null turns them into no-ops.
PhysicsVehicle* g_hooked = nullptr;

using Settings = std::array<uint32_t, kVehicleSettingsWords>;

void SetWord(Settings& s, int n, float v)
{
    std::memcpy(&s[n], &v, 4);
}

// Word n holds n (word 59, the gear count, holds 4).
Settings CountingSettings()
{
    Settings s{};
    for (int n = 0; n < kVehicleSettingsWords; ++n)
        SetWord(s, n, static_cast<float>(n));
    // The gear count is read as an integer. The bits of 59.0f would be a huge count, and six gears
    // are already refused.
    s[59] = 4;
    return s;
}

// A small car that drives: 200 kg, soft springs, a flat torque curve.
Settings DrivingSettings()
{
    return SmallCarSettings();
}

class VehicleTest : public PhysicsTest {
protected:
    bool Load(const CollisionImage& image)
    {
        bytes_ = image.Build();
        return model_.Load(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    }
    PhysicsVehicle* MakeVehicle(const Settings& settings, const Vec3& at,
                                const std::vector<WheelPlacement>& wheels = FourWheels())
    {
        // The model is loaded on the first call only. Later calls in the same test reuse it and
        // ignore their wheel list, so a test that needs another wheel layout has to load it
        // itself.
        if (!model_.IsLoaded() && !Load(VehicleImage(wheels)))
            return nullptr;
        PhysicsVehicleParams params;
        if (!BuildVehicleParams(model_, params, settings.data()))
            return nullptr;
        return CreateVehicleBody(model_, nullptr, At(at.x, at.y, at.z), params);
    }
    void TearDown() override
    {
        // Vehicles go before the base teardown, which knows only single bodies. The loop relies on
        // RemoveVehicle lowering the count.
        while (World::VehicleCount() > 0)
            World::RemoveVehicle(World::GetVehicle(0));
        PhysicsTest::TearDown();
    }

    CollisionModel model_;
    std::vector<uint8_t> bytes_;
};

TEST_F(VehicleTest, ParamsRefuseBadWheelSets)
{
    struct Case {
        const char* what;
        std::vector<WheelPlacement> wheels;
        const char* message;  // null: accepted
    };
    std::vector<WheelPlacement> same = FourWheels(0.8f, 1.3f, 0.4f);
    std::vector<WheelPlacement> closeRadius = same;
    // This and the next radius bracket the tolerance: a difference of 0.0005 on one axle is
    // accepted, 0.002 is refused.
    closeRadius[1].radius = 0.4005f;
    std::vector<WheelPlacement> farRadius = same;
    farRadius[1].radius = 0.402f;
    std::vector<WheelPlacement> skewed = same;
    // Wheel 3 moves from -0.8 to -0.802 while its partner stays at 0.8, so the rear pair is no
    // longer mirrored about x = 0.
    skewed[3].x -= 0.002f;
    std::vector<WheelPlacement> allBack = same;
    // All four wheels end up at positive z, which leaves no front axle.
    for (WheelPlacement& w : allBack)
        w.z = std::fabs(w.z);
    std::vector<WheelPlacement> three(same.begin(), same.begin() + 3);
    const Case cases[] = {
        {"three wheels", three, "Invalid collision model! Not enough wheel shapes!"},
        {"all behind", allBack, "Invalid collision model! Invalid wheel shape poistion!"},
        {"radii 0.4, 0.4005", closeRadius, nullptr},
        {"radii 0.4, 0.402", farRadius,
         "Invalid collision model! Wheel on same axle have diffrrent radius!"},
        {"x off by 0.002", skewed,
         "Invalid collision model! Wheel position on same axle non symmetric!"},
    };
    const Settings settings = CountingSettings();
    for (const Case& c : cases) {
        CollisionModel model;
        const std::vector<uint8_t> bytes = VehicleImage(c.wheels).Build();
        ASSERT_TRUE(model.Load(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.what;
        // The capture starts after the load, so the count of 1 below covers just what
        // BuildVehicleParams logs.
        LogCapture log;
        PhysicsVehicleParams params;
        const bool ok = BuildVehicleParams(model, params, settings.data());
        if (c.message) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(log.Count(LogLevel::ERROR, c.message), 1) << c.what << "\n" << log.All();
        } else {
            EXPECT_TRUE(ok) << c.what << "\n" << log.All();
        }
    }
}

TEST_F(VehicleTest, ParamsRefuseSettingsTheUpdateCannotUse)
{
    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
    };
    // Each case spoils one value of settings that are otherwise accepted, so the refusal must come
    // from that value. Five forward ratios fit in words 60 to 64, before the reverse ratio in word
    // 65, so 0 and 6 lie just outside the range. Word 61 is the second gear's ratio, in use with
    // four gears.
    const Case cases[] = {
        {"no gears", [](Settings& s) { s[59] = 0; }},
        {"six gears", [](Settings& s) { s[59] = 6; }},
        {"zero ratio", [](Settings& s) { SetWord(s, 61, 0.0f); }},
        {"zero maximum engine speed", [](Settings& s) { SetWord(s, 38, 0.0f); }},
    };
    ASSERT_TRUE(Load(VehicleImage(FourWheels())));
    for (const Case& c : cases) {
        Settings s = CountingSettings();
        c.change(s);
        LogCapture log;
        PhysicsVehicleParams params;
        EXPECT_FALSE(BuildVehicleParams(model_, params, s.data())) << c.what;
        EXPECT_EQ(log.Errors().size(), 1u) << c.what;
    }
}

TEST_F(VehicleTest, ParamsTakeTheSettingsWords)
{
    // The two axles differ in radius, track, height and distance, so swapped front and rear values
    // would show up.
    ASSERT_TRUE(Load(VehicleImage({{0.8f, 0.1f, -1.2f, 0.35f}, {-0.8f, 0.1f, -1.2f, 0.35f},
                                   {0.9f, 0.2f, 1.4f, 0.4f}, {-0.9f, 0.2f, 1.4f, 0.4f}})));
    const Settings settings = CountingSettings();
    PhysicsVehicleParams p;
    ASSERT_TRUE(BuildVehicleParams(model_, p, settings.data()));
    EXPECT_EQ(p.mass, 1.0f);
    EXPECT_EQ(p.centreOfMass.y, 2.0f);
    // This is the midpoint between the axles: (-1.2 + 1.4) / 2 = 0.1.
    EXPECT_NEAR(p.centreOfMass.z, 0.1f, 1e-6f);
    EXPECT_EQ(p.linearDamping, 3.0f);
    // Words 4 to 6 arrive with their signs flipped.
    EXPECT_EQ(p.chassisTuning3[0], -4.0f);
    EXPECT_EQ(p.chassisTuning3[1], -5.0f);
    EXPECT_EQ(p.chassisTuning3[2], -6.0f);
    EXPECT_EQ(p.chassisTuning, 7.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.raycastTuning[i], 8.0f + i);
    EXPECT_FLOAT_EQ(p.front.radius, 0.35f);
    EXPECT_FLOAT_EQ(p.front.halfTrack, 0.8f);
    EXPECT_FLOAT_EQ(p.front.y, 0.1f);
    EXPECT_FLOAT_EQ(p.front.z, -1.2f);
    const float front[6] = {p.front.wheelMass, p.front.frictionSlip, p.front.rollInfluence,
                            p.front.restLength, p.front.stiffness, p.front.damping};
    const float rear[6] = {p.rear.wheelMass, p.rear.frictionSlip, p.rear.rollInfluence,
                           p.rear.restLength, p.rear.stiffness, p.rear.damping};
    // The front values sit in words 16 to 21 in the order listed above. The rear words are ordered
    // differently: friction and roll influence come after the damping, at 27 and 28.
    const float rearWords[6] = {23, 27, 28, 24, 25, 26};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(front[i], 16.0f + i);
        EXPECT_EQ(rear[i], rearWords[i]);
    }
    EXPECT_FLOAT_EQ(p.rear.radius, 0.4f);
    EXPECT_FLOAT_EQ(p.rear.halfTrack, 0.9f);
    // The file gives angles in degrees, road speeds in km/h and engine speeds in revolutions per
    // minute, while the parameters hold radians and metres per second. Word 31, for example,
    // becomes 31 / 3.6 = 8.61 m/s.
    EXPECT_FLOAT_EQ(p.steerAngleLow, 29 * 0.017453292f);
    EXPECT_FLOAT_EQ(p.steerAngleHigh, 30 * 0.017453292f);
    EXPECT_FLOAT_EQ(p.lowSpeed, 31 * 0.2777778f);
    EXPECT_FLOAT_EQ(p.highSpeed, 32 * 0.2777778f);
    EXPECT_FLOAT_EQ(p.steerRateBoost, 35 * 0.017453292f);
    EXPECT_EQ(p.engineFriction, 36.0f);
    EXPECT_EQ(p.torqueScale, 37.0f);
    EXPECT_FLOAT_EQ(p.maxEngineSpeed, 38 * 0.10471976f);
    EXPECT_EQ(p.torqueCurve[0], 39.0f);
    EXPECT_EQ(p.torqueCurve[19], 58.0f);
    EXPECT_EQ(p.gearCount, 4);
    EXPECT_EQ(p.gearRatios[0], 60.0f);
    EXPECT_EQ(p.reverseRatio, 65.0f);
    EXPECT_FLOAT_EQ(p.shiftDownSpeed, 67 * 0.10471976f);
    EXPECT_EQ(p.clutchCoupling, 68.0f);
    EXPECT_EQ(p.brakeFactor, 69.0f);
}

TEST(VehicleCurve, CatmullRomThroughTheValues)
{
    VehicleCurve curve;
    for (int i = 0; i < 20; ++i)
        curve.values[i] = static_cast<float>(i * i);
    curve.minimum = 0.0f;
    // Staying just below 19 keeps the index of the last segment at 18, so its end point 19 is
    // still inside the table.
    curve.maximum = 19.0f - 0.001f;
    curve.indexScale = 1.0f;
    // Inside the table the spline reproduces the squares: 1.5 gives 2.25. In the end segments the
    // missing neighbour is extended in a straight line. At 0.5 the points are -1, 0, 1, 4 and the
    // result is (1 + 0 + 9 - 4) / 16 = 0.375; at 18.5 the extended point is 398. Inputs below the
    // minimum are clamped to it.
    const float cases[][2] = {{0.0f, 0.0f}, {0.5f, 0.375f}, {1.5f, 2.25f}, {18.5f, 342.375f},
                              {-3.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(EvaluateCurve(curve, c[0]), c[1], 1e-3f) << c[0];
    // Clamped to 18.999, where the curve is about 0.04 short of 361, hence the wider tolerance.
    EXPECT_NEAR(EvaluateCurve(curve, 100.0f), 361.0f, 0.1f);
}

TEST_F(VehicleTest, ChassisBoxCoversTheWheelsAndFallsWithOneAndAHalfG)
{
    Settings s = DrivingSettings();
    // Words 19 and 24 are the front and rear rest lengths. With radius 0.3 the wheels reach 0.8 +
    // 0.3 = 1.1 down, 0.8 + 0.3 = 1.1 sideways and 1.3 + 0.3 = 1.6 along z. The box may be larger,
    // so the checks are one-sided.
    SetWord(s, 19, 0.8f);
    SetWord(s, 24, 0.8f);
    PhysicsVehicle* vehicle = MakeVehicle(s, Vec3(0, 50, 0), FourWheels(0.8f, 1.3f, 0.3f));
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(World::VehicleCount(), 1);
    EXPECT_TRUE(vehicle->chassis->GetFlags() & ObjectFlags::kVehicleChassis);
    EXPECT_EQ(vehicle->chassis->GetGroup(), 8192u);
    btRigidBody* body = vehicle->chassis->GetBody();
    btVector3 lo, hi;
    body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_LE(lo.y(), -1.1f + 1e-4f);
    EXPECT_LE(lo.x(), -1.1f + 1e-4f);
    EXPECT_GE(hi.x(), 1.1f - 1e-4f);
    EXPECT_LE(lo.z(), -1.6f + 1e-4f);
    EXPECT_GE(hi.z(), 1.6f - 1e-4f);

    // Re-adding comes before the drop so that the speed also proves the gravity survives it: 1.5 x
    // 9.8 x 0.5 s = 7.35.
    World::ReAddBody(body);
    World::Step(32.0f / 64.0f);
    EXPECT_NEAR(body->getLinearVelocity().y(), -7.35f, 1e-3f);
}

// Counts how often the chassis' motion state is deleted.
struct CountingMotionState : PhysicsMotionState {
    // Takes over the offset and the entity transform, so the body behaves as before the swap. The
    // counter is a reference and must outlive the motion state.
    CountingMotionState(const PhysicsMotionState& from, int& deaths)
        : PhysicsMotionState(from.m_bodyOffset, from.m_currentEntityTransform), deaths_(deaths)
    {
    }
    ~CountingMotionState() override { ++deaths_; }
    int& deaths_;
};

TEST_F(VehicleTest, RemovedVehicleDeletesItsChassisOnce)
{
    PhysicsVehicle* vehicle = MakeVehicle(DrivingSettings(), Vec3(0, 5, 0));
    ASSERT_NE(vehicle, nullptr);
    btRigidBody* body = vehicle->chassis->GetBody();
    int deaths = 0;
    PhysicsMotionState* original = static_cast<PhysicsMotionState*>(body->getMotionState());
    // The replacement goes in before the original is deleted, so the body never points at freed
    // memory. From here on the vehicle's cleanup owns the new one.
    body->setMotionState(new CountingMotionState(*original, deaths));
    delete original;

    PhysicsObject* chassis = vehicle->chassis;
    World::RemoveVehicle(vehicle);
    EXPECT_EQ(World::VehicleCount(), 0);
    // Removal has two stages. The body leaves the world and the object at once, but its motion
    // state lives on, even through a step, until DeletePendingObjects runs.
    EXPECT_TRUE(chassis->IsRemovalPending());
    EXPECT_EQ(chassis->GetBody(), nullptr);
    EXPECT_EQ(World::GetBulletWorld()->getNumCollisionObjects(), 0);
    World::RemoveVehicle(vehicle);  // a second removal is ignored
    World::Step(0.1f);
    EXPECT_EQ(deaths, 0);
    World::DeletePendingObjects();
    EXPECT_EQ(deaths, 1);
    World::DeletePendingObjects();
    EXPECT_EQ(deaths, 1);
}

float g_pedal = 0.0f;
float g_steer = 0.0f;

void HookedUpdate()
{
    if (g_hooked)
        g_hooked->Update(g_pedal, g_steer, false);
}

void HookedSync()
{
    if (g_hooked)
        g_hooked->SyncWheels();
}

class HookedVehicleTest : public VehicleTest {
protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        // Installed after the base SetUp, which would otherwise reset them to the defaults.
        PhysicsWorldHooks hooks;
        hooks.preStep = HookedUpdate;
        hooks.postStep = HookedSync;
        World::SetHooks(hooks);
        g_pedal = 0.0f;
        g_steer = 0.0f;
    }
    void TearDown() override
    {
        // Cleared before the base class removes the vehicles, so the hooks can't use one that is
        // gone.
        g_hooked = nullptr;
        VehicleTest::TearDown();
    }
};

TEST_F(HookedVehicleTest, ShownWheelRotationBlendsBetweenSteps)
{
    g_hooked = MakeVehicle(DrivingSettings(), Vec3(0, 50, 0));
    ASSERT_NE(g_hooked, nullptr);
    // Rolling forward is a negative rotation, yet the spin reported below is positive. Each wheel
    // gets its own speed so that a mixed-up index would show.
    for (int i = 0; i < 4; ++i)
        g_hooked->raycastVehicle->getWheelInfo(i).m_deltaRotation = -0.1f * (i + 1);
    World::Step(2.0f / 64.0f);
    // 0.03 s is 1.92 steps of 1/64 s: one step runs and 0.92 of a step is left over. The shown
    // rotation therefore takes 8% of the previous value and 92% of the current one.
    World::Step(0.03f);
    const float f = World::InterpolationFraction();
    EXPECT_NEAR(f, 0.92f, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        VehicleWheelInfo w;
        ASSERT_TRUE(g_hooked->GetWheelInfo(i, w));
        EXPECT_NE(w.rotation, w.previousRotation);
        EXPECT_NEAR(w.shownRotation, 0.08f * w.previousRotation + 0.92f * w.rotation, 1e-5f) << i;
        EXPECT_GT(w.spin, 0.0f);
    }
    VehicleWheelInfo w;
    LogCapture log;
    // Valid wheels are 0 to 3; an index outside is refused with one logged error.
    EXPECT_FALSE(g_hooked->GetWheelInfo(4, w));
    EXPECT_FALSE(g_hooked->GetWheelInfo(-1, w));
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(VehicleTest, PedalAndGearbox)
{
    PhysicsVehicle* v = MakeVehicle(DrivingSettings(), Vec3(0, 50, 0));
    ASSERT_NE(v, nullptr);
    btRigidBody* body = v->chassis->GetBody();

    // At rest in neutral the pedal picks the direction at once.
    v->Update(-1.0f, 0.0f, false);
    EXPECT_EQ(v->gear, -1);
    // The reverse test above has changed both values, so the car is put back into neutral with a
    // dead engine before the forward case.
    v->gear = 0;
    v->engineSpeed = 0.0f;
    v->Update(1.0f, 0.0f, false);
    EXPECT_EQ(v->gear, 1);
    // The first full-throttle update: curve(0) x torque scale / 64.
    EXPECT_NEAR(v->engineSpeed, EvaluateCurve(v->curve, 0.0f) * v->torqueScale / 64.0f, 1e-4f);

    // Rolling at 3 m/s in second gear, a negative pedal brakes.
    v->gear = 2;
    v->engineSpeed = 150.0f;
    body->setLinearVelocity(btVector3(0, 0, -3));
    for (int i = 0; i < 4; ++i)
        v->raycastVehicle->getWheelInfo(i).m_deltaRotation = -0.5f;
    v->Update(-0.5f, 0.0f, false);
    // While the car rolls forward the negative pedal turns into brake of the same size, with the
    // throttle cut and the gear kept, rather than selecting reverse as it does at rest.
    EXPECT_EQ(v->brake, 0.5f);
    EXPECT_EQ(v->throttle, 0.0f);
    EXPECT_EQ(v->gear, 2);
    EXPECT_FLOAT_EQ(v->raycastVehicle->getWheelInfo(0).m_brake, 0.5f * v->brakeFactor);

    // Released at 50 rad/s the engine dies into neutral.
    v->gear = 1;
    v->engineSpeed = 50.0f;
    body->setLinearVelocity(btVector3(0, 0, 0));
    for (int i = 0; i < 4; ++i)
        v->raycastVehicle->getWheelInfo(i).m_deltaRotation = 0.0f;
    v->Update(0.0f, 0.0f, false);
    EXPECT_EQ(v->engineSpeed, 0.0f);
    EXPECT_EQ(v->gear, 0);
}

TEST_F(VehicleTest, SteeringFollowsItsRateAndAckermann)
{
    Settings s = DrivingSettings();
    // Words 29 and 33 set a limit of 30 degrees and a rate of 60 degrees per second.
    SetWord(s, 29, 30.0f);
    SetWord(s, 33, 60.0f);
    PhysicsVehicle* v = MakeVehicle(s, Vec3(0, 50, 0), FourWheels(0.8f, 1.3f));
    ASSERT_NE(v, nullptr);
    for (int k = 1; k <= 40; ++k) {
        v->UpdateSteering(1.0f, false);
        if (k == 16) {
            // After 16 steps the angle is 60 x 16 / 64 = 15 degrees. The wheelbase is 2.6, so the
            // turn radius is 2.6 / tan(15) = 9.703. Wheel 0 on the outside gets 2.6 / (9.703 +
            // 0.8) = 0.24754 and wheel 1 on the inside 2.6 / (9.703 - 0.8) = 0.29203. The rear
            // wheels don't steer.
            EXPECT_NEAR(v->steerAngle, 0.2617994f, 1e-5f);
            EXPECT_NEAR(v->steerTangents[0], 0.24754f, 1e-5f);
            EXPECT_NEAR(v->steerTangents[1], 0.29203f, 1e-5f);
            EXPECT_EQ(v->steerTangents[2], 0.0f);
            EXPECT_EQ(v->steerTangents[3], 0.0f);
        }
        // The 30 degree limit is reached at step 32; the remaining steps check that the angle
        // holds there.
        if (k >= 32)
            EXPECT_NEAR(v->steerAngle, 0.5235988f, 1e-5f) << k;
    }
    // Centring runs at the same rate, so it takes 32 steps again and must not arrive early.
    for (int k = 1; k <= 32; ++k) {
        v->UpdateSteering(0.0f, false);
        if (k < 32)
            EXPECT_GT(std::fabs(v->steerAngle), 1e-6f) << k;
    }
    EXPECT_LT(std::fabs(v->steerAngle), 1e-6f);
}

// From another thread during a step the wheel reads give the empty record and
// the tuning setters change nothing; the stepping thread reads the real one.
VehicleWheelInfo g_otherThreadWheel;
VehicleWheelInfo g_steppingThreadWheel;
float g_otherThreadTravel = 0.0f;

void ReadWheelsFromTwoThreads()
{
    if (!g_hooked)
        return;
    g_hooked->GetWheelInfo(0, g_steppingThreadWheel);
    std::thread other([] {
        g_hooked->GetWheelInfo(0, g_otherThreadWheel);
        g_hooked->SetTuning(1.0f, 2.0f, 3.0f, 4.0f);
    });
    // Joining inside the hook keeps the second thread's calls within the step and finishes them
    // before the results are read.
    other.join();
    g_otherThreadTravel = g_hooked->raycastVehicle->m_raycastTuning[0];
}

TEST_F(VehicleTest, WheelReadsFollowTheThreadRule)
{
    g_hooked = MakeVehicle(DrivingSettings(), Vec3(0, 50, 0));
    ASSERT_NE(g_hooked, nullptr);
    PhysicsWorldHooks hooks;
    hooks.preStep = ReadWheelsFromTwoThreads;
    World::SetHooks(hooks);
    // A radius of -1 can't come from the empty record, so the 0 expected below proves that the
    // call wrote the record rather than leaving it alone.
    g_otherThreadWheel.radius = -1.0f;
    World::Step(1.0f / 64.0f);
    World::SetHooks(PhysicsWorldHooks{});
    EXPECT_FLOAT_EQ(g_steppingThreadWheel.radius, 0.35f);
    EXPECT_EQ(g_otherThreadWheel.radius, 0.0f);
    EXPECT_EQ(g_otherThreadTravel, 50.0f);
    // Outside a step the setter takes effect and reaches the wheels, which shows that the refusal
    // above came from the thread and not from the setter itself.
    g_hooked->SetTuning(20.0f, 1000.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_hooked->raycastVehicle->getWheelInfo(3).m_maxSuspensionTravelCm, 20.0f);
    EXPECT_EQ(g_hooked->raycastVehicle->getWheelInfo(3).m_maxSuspensionForce, 1000.0f);
    // This fixture's TearDown does not clear the pointer, so the test must do it before the
    // vehicle is removed.
    g_hooked = nullptr;
}

TEST_F(VehicleTest, SteeringWithoutASpeedRangeUsesTheLowSpeedValues)
{
    Settings s = DrivingSettings();
    // Equal low and high speeds leave a range of zero width, which interpolation would divide by.
    // At 30 m/s, or 108 km/h, the car is far above both, and the low-speed limit and rate still
    // apply.
    SetWord(s, 31, 50.0f);
    SetWord(s, 32, 50.0f);
    PhysicsVehicle* v = MakeVehicle(s, Vec3(0, 50, 0));
    ASSERT_NE(v, nullptr);
    v->chassis->GetBody()->setLinearVelocity(btVector3(0, 0, -30));
    v->UpdateSteering(1.0f, false);
    EXPECT_FLOAT_EQ(v->steerLimit, v->steerAngleLow);
    EXPECT_FLOAT_EQ(v->steerAngle, v->steerRateLow / 64.0f);
}

TEST_F(VehicleTest, ControllerTeleportsAndIsDeletedOnce)
{
    PhysicsController* c =
        World::CreateController(new btCapsuleShape(0.4f, 1.0f), Vec3(0, 2, 0), 0.3f);
    ASSERT_NE(c, nullptr);
    btTransform t = c->ghost->getWorldTransform();
    // A rotation other than identity is set so that the check after Teleport can tell a kept
    // rotation from a reset one.
    t.setRotation(btQuaternion(btVector3(0, 1, 0), 0.5f));
    c->ghost->setWorldTransform(t);
    c->Teleport(Vec3(1, 2, 3));
    const btTransform moved = c->ghost->getWorldTransform();
    EXPECT_EQ(ToVec3(moved.getOrigin()), Vec3(1, 2, 3));
    EXPECT_NEAR(moved.getRotation().angleShortestPath(t.getRotation()), 0.0f, 1e-6f);
    {
        LogCapture log;
        // A position with NaN is refused as a whole: one error is logged and the ghost stays at
        // the last valid place.
        c->Teleport(Vec3(NAN, 0, 0));
        EXPECT_EQ(log.Count(LogLevel::ERROR, "vk2::PhysicsController::Teleport: NaN or INF!"), 1);
        EXPECT_EQ(ToVec3(c->ghost->getWorldTransform().getOrigin()), Vec3(1, 2, 3));
    }
    World::RemoveController(c);
    // Removing twice and deleting twice must both be harmless, as with vehicles.
    World::RemoveController(c);
    EXPECT_EQ(World::GetBulletWorld()->getNumCollisionObjects(), 0);
    World::DeletePendingObjects();
    World::DeletePendingObjects();
}


TEST_F(HookedVehicleTest, WheelStretchedBeyondRestAddsAWeightedPointOnly)
{
    // The top face lies at y = 0. The 128 steps below give the car 2 s to settle on it.
    PhysicsObject* ground = StaticBox(Vec3(0, -0.5f, 0), Vec3(10, 0.5f, 10));
    g_hooked = MakeVehicle(DrivingSettings(), Vec3(0, 0.7f, 0));
    ASSERT_NE(g_hooked, nullptr);
    for (int k = 0; k < 128; ++k)
        World::Step(1.0f / 64.0f);
    btRigidBody* chassisBody = g_hooked->chassis->GetBody();
    auto weightedPoints = [&](std::vector<btManifoldPoint>& out) {
        out.clear();
        btDispatcher* dispatcher = World::GetBulletWorld()->getDispatcher();
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
            btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            // The chassis can be on either side of a manifold, so both are compared. Points of
            // full weight are skipped, which leaves those added for wheels.
            if (manifold->getBody0() != chassisBody && manifold->getBody1() != chassisBody)
                continue;
            for (int p = 0; p < manifold->getNumContacts(); ++p)
                if (GetContactWeight(manifold->getContactPoint(p)) < 1.0f)
                    out.push_back(manifold->getContactPoint(p));
        }
    };
    std::vector<btManifoldPoint> points;
    weightedPoints(points);
    EXPECT_TRUE(points.empty());  // compressed wheels add nothing

    RecordCapture capture;
    capture.Install();
    btWheelInfo& wheel = g_hooked->raycastVehicle->getWheelInfo(0);
    ASSERT_TRUE(wheel.m_raycastInfo.m_isInContact);
    ASSERT_EQ(wheel.m_raycastInfo.m_groundObject, ground->GetBody());
    // The wheel's last ray result is edited by hand to look 0.1 longer than its rest length. The
    // next step acts on it, as the single point of weight 0.6 below shows.
    wheel.m_raycastInfo.m_suspensionLength = wheel.m_suspensionRestLength1 + 0.1f;
    // Saved before the step, which moves the chassis and with it the hard point.
    const Vec3 hardPoint = ToVec3(wheel.m_raycastInfo.m_hardPointWS);
    World::Step(1.0f / 64.0f);
    weightedPoints(points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(GetContactWeight(points[0]), 0.6f, 1e-6f);
    // Which body is A depends on the manifold's order, so the mean of both positions is used; the
    // normal is compared by absolute value for the same reason.
    const Vec3 onChassis = ToVec3(points[0].getPositionWorldOnA() + points[0].getPositionWorldOnB()) * 0.5f;
    EXPECT_LT((onChassis - hardPoint).Length(), 0.11f);
    EXPECT_NEAR(std::fabs(points[0].m_normalWorldOnB.y()), 1.0f, 1e-5f);
    // The added point acts in the solver but must not be reported as a contact of the chassis.
    for (const ContactRecord& r : capture.contacts)
        EXPECT_TRUE(r.objects[0] != g_hooked->chassis && r.objects[1] != g_hooked->chassis);
}

// The car on a flat heightfield of 32 x 32 cells of 8 units.
class DrivingTest : public HookedVehicleTest {
protected:
    void SetUp() override
    {
        HookedVehicleTest::SetUp();
        // 32 cells need 33 samples per side.
        samples_.assign(33 * 33, 0.0f);
        land_ = World::CreateHeightfield(32, 32, 8.0f, 8.0f, samples_.data(), 10.0f, Matrix44{});
        ASSERT_NE(land_, nullptr);
    }
    // A fresh car at the origin, settled for 2 s.
    void Place()
    {
        if (g_hooked)
            World::RemoveVehicle(g_hooked);
        // The old car is freed before a new one is built at the same place. The inputs are zeroed
        // before settling, so callers set pedal and steer after Place.
        World::DeletePendingObjects();
        g_hooked = MakeVehicle(DrivingSettings(), Vec3(0, 0.9f, 0));
        ASSERT_NE(g_hooked, nullptr);
        g_pedal = 0.0f;
        g_steer = 0.0f;
        Run(2.0f);
    }
    void Run(float seconds, const std::function<void()>& each = {})
    {
        const int steps = static_cast<int>(seconds * 64.0f + 0.5f);
        for (int k = 0; k < steps; ++k) {
            World::Step(1.0f / 64.0f);
            // Called after the step, so a pedal change made here takes effect from the next one.
            // An empty function is skipped.
            if (each)
                each();
        }
    }
    Vec3 Position() const
    {
        return ToVec3(g_hooked->chassis->GetBody()->getWorldTransform().getOrigin());
    }
    Vec3 Velocity() const { return ToVec3(g_hooked->chassis->GetBody()->getLinearVelocity()); }
    // Along the ground: the suspension's last impulse, which gravity takes
    // back in the next step, shows in the vertical velocity between steps.
    float GroundSpeed() const
    {
        const Vec3 v = Velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    std::vector<float> samples_;
    PhysicsObject* land_ = nullptr;
};

TEST_F(DrivingTest, RestsOnItsSpringsDrivesShiftsAndBrakesToAStop)
{
    Place();
    // At rest four springs of stiffness 20 carry 1.5 g. The car's mass cancels out: 14.7 / 80 =
    // 0.184 units of compression.
    const float expected = 1.5f * 9.8f / (4.0f * 20.0f);
    for (int i = 0; i < 4; ++i) {
        VehicleWheelInfo w;
        ASSERT_TRUE(g_hooked->GetWheelInfo(i, w));
        EXPECT_TRUE(w.inContact) << i;
        EXPECT_EQ(w.groundObject, land_) << i;
        EXPECT_NEAR(w.compression, expected, 0.05f * expected) << i;
    }
    EXPECT_EQ(g_hooked->gear, 0);

    // Full throttle for 4 s.
    const Vec3 start = Position();
    g_pedal = 1.0f;
    // -2 is not a gear, so it marks that no step has been seen yet; the first one must already be
    // in first gear.
    int firstGear = -2;
    int topGear = 0;
    float topEngine = 0.0f;
    Run(4.0f, [&] {
        if (firstGear == -2)
            firstGear = g_hooked->gear;
        topGear = std::max(topGear, g_hooked->gear);
        topEngine = std::max(topEngine, g_hooked->engineSpeed);
    });
    EXPECT_EQ(firstGear, 1);
    EXPECT_GE(topGear, 2);
    EXPECT_LE(topEngine, g_hooked->maxEngineSpeed);
    const float speed = -Velocity().z;
    EXPECT_GT(speed, 5.0f);
    // The engine limit times the wheel radius 0.35, at a ratio of 1, with 5% to spare.
    EXPECT_LT(speed, 1.05f * g_hooked->maxEngineSpeed * 0.35f / 1.0f);
    const Vec3 moved = Position() - start;
    EXPECT_LT(std::fabs(moved.x), 0.01f * std::fabs(moved.z));

    // Brake above 1 m/s, then let go: the car stops and stays.
    g_pedal = -1.0f;
    float stoppedAfter = -1.0f;
    int k = 0;
    Run(6.0f, [&] {
        ++k;
        // The pedal has to be released before the car stands still, because at rest a negative
        // pedal would select reverse and drive it backwards.
        if (GroundSpeed() < 1.0f)
            g_pedal = 0.0f;
        // -1 means not stopped yet, so the first time is kept even if the speed later rises and
        // falls again.
        if (stoppedAfter < 0.0f && GroundSpeed() < 0.05f)
            stoppedAfter = k / 64.0f;
    });
    EXPECT_GE(stoppedAfter, 0.0f);
    EXPECT_LT(GroundSpeed(), 0.05f);
    EXPECT_EQ(g_hooked->gear, 0);
    EXPECT_EQ(g_hooked->engineSpeed, 0.0f);
    const Vec3 parked = Position();
    Run(1.0f);
    EXPECT_LT((Position() - parked).Length(), 0.01f);
}

TEST_F(DrivingTest, SteeringTurnsTowardTheWheelSideAndMirrors)
{
    float sideways[2] = {};
    const float inputs[2] = {1.0f, -1.0f};
    for (int run = 0; run < 2; ++run) {
        Place();
        const Vec3 start = Position();
        g_pedal = 0.5f;
        g_steer = inputs[run];
        Run(2.0f);
        sideways[run] = Position().x - start.x;
    }
    // Positive steering turns the car toward -x. The opposite input must give the same path
    // mirrored, to within 2%.
    EXPECT_LT(sideways[0], -0.1f);
    EXPECT_NEAR(sideways[1], -sideways[0], 0.02f * std::fabs(sideways[0]));
}

}  // namespace
}  // namespace vk2::test
