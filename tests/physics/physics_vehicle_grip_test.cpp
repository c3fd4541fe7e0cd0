// The rear-grip tuning value and the wheels' slip speeds of the physics
// vehicle.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "collision_image.h"
#include "physics/collision_model.h"
#include "physics/physics_vehicle.h"
#include "physics_test_support.h"
#include "small_car.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;
using Settings = std::array<uint32_t, kVehicleSettingsWords>;

// The settings are raw 32-bit words, so the float's bits are copied; a plain assignment would
// convert 3.0f to the integer 3.
void SetWord(Settings& s, int n, float v) { std::memcpy(&s[n], &v, 4); }

// The small car with rear grip 3.
Settings CarSettings()
{
    Settings s = SmallCarSettings();
    // Word 27 is the friction slip of the rear axle; the front axle has its own in word 17.
    SetWord(s, 27, 3.0f);
    return s;
}

PhysicsVehicle* g_car = nullptr;
float g_pedal = 0.0f, g_steer = 0.0f;

void PreStep()
{
    if (g_car)
        g_car->Update(g_pedal, g_steer, false);
}

void PostStep()
{
    if (g_car)
        g_car->SyncWheels();
}

// The car settled on a flat heightfield.
class VehicleGripTest : public PhysicsTest {
protected:
    // The base goes first because it creates the world and resets the hooks. The ground must exist
    // before Place, which steps the world to let the car settle. The samples and the image bytes
    // are members, so the pointers handed out stay valid for the whole test.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        PhysicsWorldHooks hooks;
        hooks.preStep = PreStep;
        hooks.postStep = PostStep;
        World::SetHooks(hooks);
        samples_.assign(33 * 33, 0.0f);
        ASSERT_NE(World::CreateHeightfield(32, 32, 8.0f, 8.0f, samples_.data(), 10.0f, Matrix44{}), nullptr);
        bytes_ = SmallCarImage().Build();
        ASSERT_TRUE(model_.Load(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
        Place();
    }
    void TearDown() override
    {
        // Cleared first so that the hooks can't reach a removed car; vehicles then go before the
        // base class removes single bodies.
        g_car = nullptr;
        while (World::VehicleCount() > 0)
            World::RemoveVehicle(World::GetVehicle(0));
        PhysicsTest::TearDown();
    }
    void Place()
    {
        if (g_car)
            World::RemoveVehicle(g_car);
        World::DeletePendingObjects();
        const Settings settings = CarSettings();
        PhysicsVehicleParams params;
        ASSERT_TRUE(BuildVehicleParams(model_, params, settings.data()));
        g_car = CreateVehicleBody(model_, nullptr, At(0, 0.9f, 0), params);
        ASSERT_NE(g_car, nullptr);
        g_pedal = g_steer = 0.0f;
        Run(2.0f);
    }
    void Run(float seconds)
    {
        // Adding 0.5 rounds to whole steps: 0.25 s gives 16 steps, 0.1 s gives 6.
        for (int k = 0; k < static_cast<int>(seconds * 64.0f + 0.5f); ++k)
            World::Step(1.0f / 64.0f);
    }
    float Grip(int wheel) const { return g_car->raycastVehicle->getWheelInfo(wheel).m_frictionSlip; }
    VehicleWheelInfo Wheel(int i) const
    {
        VehicleWheelInfo w;
        // EXPECT is needed here, as ASSERT works only in functions that return void.
        EXPECT_TRUE(g_car->GetWheelInfo(i, w));
        return w;
    }

    std::vector<float> samples_;
    std::vector<uint8_t> bytes_;
    CollisionModel model_;
};

TEST_F(VehicleGripTest, FifthTuningValueScalesTheRearGripOnly)
{
    // Settings word 12 is 0: the grip stays as built.
    EXPECT_FLOAT_EQ(Grip(0), 2.0f);
    EXPECT_FLOAT_EQ(Grip(2), 3.0f);
    struct Case {
        float factor, rear;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The factor multiplies the built grip of 3, not the current one: after 2.0 has given 6, a
    // factor of 0 gives 3 again. Zero, negative and NaN factors all mean the built grip. The 0.25
    // comes last because the checks after SetTuning expect its 0.75.
    for (const Case& c : {Case{0.5f, 1.5f}, {2.0f, 6.0f}, {0.0f, 3.0f}, {-1.0f, 3.0f}, {nan, 3.0f}, {0.25f, 0.75f}}) {
        g_car->SetTuning5(c.factor);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(Grip(i), i < 2 ? 2.0f : c.rear) << c.factor << " wheel " << i;
    }
    // The suspension setter keeps the factor.
    g_car->SetTuning(50.0f, 60000.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(Grip(3), 0.75f);
    EXPECT_FLOAT_EQ(Grip(1), 2.0f);
}

TEST_F(VehicleGripTest, SlipSpeedsAlongTheWheelAndAlongTheAxle)
{
    for (int i = 0; i < 4; ++i) {
        const VehicleWheelInfo w = Wheel(i);
        ASSERT_TRUE(w.inContact) << i;
        EXPECT_NEAR(w.forwardSlip, 0.0f, 0.05f) << i;
        EXPECT_NEAR(w.sideSlip, 0.0f, 0.05f) << i;
    }
    // Rolling forward (chassis -z) the wheels turn with the ground.
    g_pedal = 1.0f;
    Run(2.0f);
    g_pedal = 0.0f;
    Run(0.25f);
    for (int i = 0; i < 4; ++i) {
        const VehicleWheelInfo w = Wheel(i);
        // The rim speed proves that the wheels really turn, so the small slip below is not that of
        // a parked car.
        EXPECT_GT(w.spin * w.radius, 2.0f) << i;
        EXPECT_NEAR(w.forwardSlip, 0.0f, 0.1f) << i;
    }

    // A wheel that does not turn slides at the ground speed; sideways motion
    // is slip along the axle (+x with the wheels straight).
    btRigidBody* body = g_car->chassis->GetBody();
    // Without rotation all four wheels see the same ground velocity. Update is then called by
    // hand, with no world step that could change the velocities set here.
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setLinearVelocity(btVector3(3, 0, -5));
    for (int i = 0; i < 4; ++i)
        g_car->raycastVehicle->getWheelInfo(i).m_deltaRotation = 0.0f;
    g_car->steerAngle = 0.0f;
    g_car->Update(0.0f, 0.0f, false);
    for (int i = 0; i < 4; ++i) {
        const VehicleWheelInfo w = Wheel(i);
        EXPECT_NEAR(w.forwardSlip, 5.0f, 0.05f) << i;
        EXPECT_NEAR(w.sideSlip, 3.0f, 0.05f) << i;
    }
}

TEST_F(VehicleGripTest, WheelsOffTheGroundHaveNoSlip)
{
    btRigidBody* body = g_car->chassis->GetBody();
    btTransform t = body->getWorldTransform();
    t.setOrigin(btVector3(0, 40, 0));
    body->setWorldTransform(t);
    body->setLinearVelocity(btVector3(4, 0, -6));
    // Six steps of falling cost far less than one unit of the 40, so the wheel rays still find no
    // ground while the chassis keeps moving.
    Run(0.1f);
    for (int i = 0; i < 4; ++i) {
        const VehicleWheelInfo w = Wheel(i);
        EXPECT_FALSE(w.inContact) << i;
        EXPECT_EQ(w.forwardSlip, 0.0f) << i;
        EXPECT_EQ(w.sideSlip, 0.0f) << i;
    }
}

// A low rear grip lets the tail swing out: the same steered run turns the
// car further.
TEST_F(VehicleGripTest, LowRearGripTurnsTheCarFurther)
{
    float yaw[2] = {};
    const float factors[2] = {1.0f, 0.02f};
    for (int run = 0; run < 2; ++run) {
        // A new car for each run keeps the first run's speed, heading and factor out of the
        // second. The factor is set after the straight run, so both cars begin the turn alike.
        Place();
        g_pedal = 1.0f;
        Run(2.0f);
        g_car->SetTuning5(factors[run]);
        g_steer = 1.0f;
        Run(1.0f);
        // Column 2 is the chassis z axis in world space, so the angle is 0 for an unturned car.
        // Its sign depends on the side of the turn, hence the absolute values below.
        const btVector3 z = g_car->chassis->GetBody()->getWorldTransform().getBasis().getColumn(2);
        yaw[run] = std::atan2(z.x(), z.z());
    }
    EXPECT_GT(std::fabs(yaw[1]), std::fabs(yaw[0]) + 0.05f) << yaw[0] << " " << yaw[1];
}

}  // namespace
}  // namespace vk2::test
