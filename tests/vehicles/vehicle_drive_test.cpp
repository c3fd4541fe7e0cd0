// The driving simulation of a vehicle on flat ground: the physics passes
// over the vehicle list, boost, paralysis, righting, air state, skids and
// slides, the handbrake's grip, the handicap, the read-outs without physics
// and the player's controls through an input record.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drive_fixture.h"

namespace vk2::ai::test {
namespace {

TEST_F(VehicleDriveTest, ReadOutsWithoutPhysics)
{
    DriveCar* car = Car(Vec3(0, 5, 0), false);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetEngineRpm(), 1000.0f);
    EXPECT_EQ(car->GetEngineMaxRpm(), 8000.0f);
    EXPECT_EQ(car->GetForwardSpeedKmh(), 0.0f);
    EXPECT_EQ(car->GetEngineGear(), 0);
    EXPECT_FALSE(car->IsBoostActive());
    car->ApplyControls();  // nothing to drive
    car->ReadWheels();
    EXPECT_EQ(car->wheelsInContact, 0);
}

TEST_F(VehicleDriveTest, PassesDriveTheListedCarsAndReadTheirWheels)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(1.5f);
    EXPECT_EQ(car->wheelsInContact, 4);
    EXPECT_EQ(car->GetEngineRpm(), 1000.0f);
    // The ground damping holds while the wheels touch.
    EXPECT_NEAR(car->GetPhysicsObject()->GetBody()->getLinearDamping(), 0.05f, 1e-6f);

    car->throttle = 1.0f;
    Run(2.0f);
    EXPECT_GT(car->GetForwardSpeedKmh(), 15.0f);
    EXPECT_GT(car->GetEngineRpm(), 1000.0f);
    EXPECT_LE(car->GetEngineRpm(), car->GetEngineMaxRpm() + 0.01f);
    EXPECT_GT(car->wheelSpinSum, 0.0f);
    // The samples of the last step.
    EXPECT_LT(car->bodyVelocity.z, -3.0f);
    EXPECT_LT(car->previousVelocity.z, -3.0f);

    // A removed car (flag bit 3) gets no steps: its steering no longer
    // reaches the physics vehicle.
    car->SetFlag(EntityFlags::kRemoved, true);
    car->steering = 1.0f;
    Run(0.2f);
    EXPECT_EQ(car->GetPhysicsVehicle()->steeringInput, 0.0f);
    car->SetFlag(EntityFlags::kRemoved, false);
    Run(0.2f);
    EXPECT_EQ(car->GetPhysicsVehicle()->steeringInput, 1.0f);
}

TEST_F(VehicleDriveTest, ParalysedCarGetsNoThrottleOrSteering)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(1.0f);
    car->throttle = 1.0f;
    car->steering = 1.0f;
    car->paralyzeUntil = GameClock::gameTime + 10.0f;
    EXPECT_TRUE(car->IsParalyzed());
    Run(1.0f);
    EXPECT_EQ(car->GetPhysicsVehicle()->throttle, 0.0f);
    EXPECT_EQ(car->GetPhysicsVehicle()->steeringInput, 0.0f);
    EXPECT_LT(std::fabs(car->GetForwardSpeedKmh()), 1.0f);
    car->paralyzeUntil = 0.0f;
    Run(0.5f);
    EXPECT_GT(car->GetPhysicsVehicle()->throttle, 0.0f);
    EXPECT_EQ(car->GetPhysicsVehicle()->steeringInput, 1.0f);
}

TEST_F(VehicleDriveTest, BoostSpendsItsFuelLocksAndForcesFullThrottle)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(1.0f);
    // A new vehicle starts empty and locked.
    EXPECT_EQ(car->boostFuel, 0.0f);
    EXPECT_TRUE(car->boostLocked);
    car->boostFuel = 30.0f;
    car->boostLocked = false;
    car->boostConsumption = 10.0f;
    car->boostRequested = true;
    car->throttle = 0.2f;
    EXPECT_TRUE(car->IsBoostActive());
    Run(0.5f, car);
    EXPECT_FLOAT_EQ(car->GetPhysicsVehicle()->throttle, 1.0f);
    // 30 at 10 a second: empty after 3 s.
    Run(2.45f, car);
    EXPECT_GT(car->boostFuel, 0.0f);
    Run(0.05f, car);
    EXPECT_EQ(car->boostFuel, 0.0f);
    EXPECT_TRUE(car->boostLocked);
    EXPECT_FALSE(car->IsBoostActive());
    Run(0.25f, car);
    EXPECT_NEAR(car->GetPhysicsVehicle()->throttle, 0.2f, 1e-6f);
    // Back to the empty mark (15 at 10 a second) before it boosts again.
    ASSERT_EQ(car->boostAccumulate, 10.0f);
    ASSERT_EQ(car->boostEmpty, 15.0f);
    Run(1.0f, car);
    EXPECT_TRUE(car->boostLocked);
    EXPECT_NEAR(car->boostFuel, 12.5f, 1e-4f);
    Run(0.3f, car);
    EXPECT_FALSE(car->boostLocked);
    EXPECT_TRUE(car->IsBoostActive());

    // Infinite boost spends nothing but still needs fuel above 0.
    cvars::veh_infiniteBoost.SetInt(1);
    const float fuel = car->boostFuel;
    Run(1.0f, car);
    EXPECT_FLOAT_EQ(car->boostFuel, fuel);
    car->boostFuel = 0.0f;
    EXPECT_FALSE(car->IsBoostActive());
    // Braking and reversing refuse it too.
    car->boostFuel = 50.0f;
    car->brake = true;
    EXPECT_FALSE(car->IsBoostActive());
    car->brake = false;
    car->GetPhysicsVehicle()->gear = -1;
    EXPECT_FALSE(car->IsBoostActive());
}

TEST_F(VehicleDriveTest, InTheAirBoostForcesThrottleAndRightingWaits)
{
    DriveCar* car = Car(Vec3(0, 30, 0));
    ASSERT_NE(car, nullptr);
    car->airborne = true;
    car->flipping = true;
    car->boostFuel = 50.0f;
    car->boostLocked = false;
    car->boostRequested = true;
    car->GetPhysicsObject()->SetAngularVelocity(Vec3(0, 0, 0));
    car->ApplyControls();
    EXPECT_FLOAT_EQ(car->GetPhysicsVehicle()->throttle, 1.0f);
    // No righting torque in the air.
    EXPECT_EQ(car->GetPhysicsObject()->GetAngularVelocity().Length(), 0.0f);

    // On the ground righting takes over: no boost, no throttle.
    car->airborne = false;
    car->SetTransform(Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 0, 1), 1.5707963f)));
    car->ApplyControls();
    EXPECT_EQ(car->GetPhysicsVehicle()->throttle, 0.0f);
    EXPECT_GT(car->GetPhysicsObject()->GetAngularVelocity().Length(), 0.0f);
}

TEST_F(VehicleDriveTest, OnItsSideItRightsAfterHalfASecondOnItsRoofNot)
{
    // The decision alone, thinking every 0.1 s.
    DriveCar* side = Car(Vec3(0, 5, 0), false);
    ASSERT_NE(side, nullptr);
    side->SetTransform(Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 0, 1), 1.5707963f)));
    GameClock::delta = 0.1f;
    int firstFlip = -1;
    // As the think orders them: the decision, then the tilt time.
    for (int k = 1; k <= 8; ++k) {
        GameClock::gameTime += 0.1f;
        side->UpdateRighting();
        side->UpdateCantedTime();
        if (side->flipping && firstFlip < 0)
            firstFlip = k;
    }
    // The first think on its side starts the count: 0.6 s later it rights.
    EXPECT_EQ(firstFlip, 7);
    DriveCar* roof = Car(Vec3(10, 5, 0), false);
    roof->SetTransform(Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 0, 1), 3.1415926f)));
    for (int k = 0; k < 20; ++k) {
        GameClock::gameTime += 0.1f;
        roof->UpdateRighting();
        roof->UpdateCantedTime();
        EXPECT_FALSE(roof->flipping) << k;
    }
    EXPECT_TRUE(roof->IsUpsideDown());
    EXPECT_GT(roof->cantedTime, 1.0f);
    // In the air the tilt does not count.
    roof->airborne = true;
    roof->UpdateCantedTime();
    EXPECT_EQ(roof->cantedTime, 0.0f);

    // The torque stands a car on its side back on its wheels (a car of a
    // ton and a half, whose spin the damping holds less).
    SetWord(settings_, 1, 1500.0f);
    const Matrix44 onItsSide = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 0, 1), 1.5707963f));
    DriveCar* car = Car(Vec3(0, 1.3f, 20), true, &onItsSide);
    ASSERT_NE(car, nullptr);
    GameClock::delta = 0.05f;
    EXPECT_LT(UpY(car->GetPhysicsObject()), 0.01f);
    bool flipped = false;
    for (int k = 0; k < 40 && !flipped; ++k) {
        Run(0.05f, car);
        flipped = car->flipping;
    }
    EXPECT_TRUE(flipped);
    Run(4.0f, car);
    EXPECT_GT(UpY(car->GetPhysicsObject()), 0.9f);
    EXPECT_EQ(car->wheelsInContact, 4);
}

TEST_F(VehicleDriveTest, SlidingSidewaysSkidsAndClassifies)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(1.0f);
    for (const WheelState& w : car->wheels) {
        EXPECT_FALSE(w.skidding);
        EXPECT_EQ(w.skidIntensity, 0.0f);
    }
    // Thrown sideways at 20 m/s: lateral slip, the rear ratio as the front.
    car->GetPhysicsObject()->SetLinearVelocity(Vec3(20, 0, -2));
    World::Step(1.0f / 64.0f);
    int skidding = 0;
    for (const WheelState& w : car->wheels) {
        EXPECT_GT(w.skidIntensity, 0.1f);
        skidding += w.skidding;
    }
    EXPECT_EQ(skidding, 0);  // the wheels roll with the ground
    float front = 0, rear = 0;
    EXPECT_NE(car->ClassifySlide(front, rear), 0);
    EXPECT_GT(std::fabs(front), 0.2f);

    // Off the ground: no skid, no slide.
    car->GetPhysicsObject()->Teleport(Vec3(0, 40, 0));
    World::Step(1.0f / 64.0f);
    for (const WheelState& w : car->wheels)
        EXPECT_EQ(w.skidIntensity, 0.0f);
    EXPECT_EQ(car->wheelsInContact, 0);
    EXPECT_EQ(car->ClassifySlide(front, rear), 0);
}

TEST_F(VehicleDriveTest, HandbrakeGripAndHandicapReachThePhysicsVehicle)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(0.5f);
    PhysicsVehicle* pv = car->GetPhysicsVehicle();
    const auto rearGrip = [pv] { return pv->raycastVehicle->getWheelInfo(2).m_frictionSlip; };
    EXPECT_FLOAT_EQ(rearGrip(), 2.0f);
    car->handbrake = true;
    Run(0.1f);
    EXPECT_EQ(pv->handbrake, 1);
    EXPECT_FLOAT_EQ(rearGrip(), 0.6f);
    EXPECT_FLOAT_EQ(pv->raycastVehicle->getWheelInfo(0).m_frictionSlip, 2.0f);
    car->handbrake = false;
    Run(0.1f);
    EXPECT_FLOAT_EQ(rearGrip(), 2.0f);

    // The handicap scales the gearing within [0.5, 2] and stiffens the
    // second and fourth suspension values.
    car->handicapCoef = 2.0f;
    Run(0.1f);
    EXPECT_FLOAT_EQ(pv->finalDrive, 0.5f);
    EXPECT_FLOAT_EQ(pv->raycastVehicle->m_raycastTuning[1], 60000.0f * 5.0f);
    EXPECT_FLOAT_EQ(pv->raycastVehicle->m_raycastTuning[0], 50.0f);
    car->handicapCoef = 0.8f;
    car->weakness = true;
    EXPECT_FLOAT_EQ(car->GetEffectiveHandicap(), 0.8f * 0.95f);
    Run(0.1f);
    EXPECT_NEAR(pv->finalDrive, 1.0f / (0.8f * 0.95f), 1e-5f);
    EXPECT_FLOAT_EQ(pv->raycastVehicle->m_raycastTuning[1], 60000.0f);
    // The brake flag reaches the drivetrain as the engine cut.
    car->brake = true;
    Run(0.1f);
    EXPECT_EQ(pv->engineOff, 1);
}

TEST_F(VehicleDriveTest, ThePlayersRecordDrivesTheCarItAttaches)
{
    GameLogic* logic = CreateGameLogic();
    ASSERT_NE(logic, nullptr);
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    // A car of no racer becomes the local slot's and its record's.
    car->SetControlledByPlayer(true);
    EXPECT_EQ(logic->playerSlots[0].entity, car->GetHandle());
    EXPECT_EQ(logic->controllers[0].vehicle, car->GetHandle());
    EXPECT_TRUE(car->Controls().playerDriven);
    EXPECT_EQ(GetLocalDrivenVehicle(), car);

    PlayerInputRecord& record = logic->controllers[0];
    record.source = kInputKeyboard;
    record.keyBits = KeyBit::kForward | KeyBit::kLeft | KeyBit::kHeld6;
    record.buttonBits = ButtonBit::kHeld2 | ButtonBit::kHeldSound;
    record.actionBits = ActionBit::kToggleSwitch;
    ApplyInput(record, true);
    car->ApplyPlayerControls();
    EXPECT_EQ(car->throttle, 1.0f);
    EXPECT_EQ(car->steering, -1.0f);
    EXPECT_TRUE(car->handbrake);
    EXPECT_TRUE(car->boostRequested);
    EXPECT_TRUE(car->horn);
    EXPECT_TRUE(car->m_headlight);
    // The switch toggles; a headlight set elsewhere stays.
    car->ApplyPlayerControls();
    EXPECT_TRUE(car->m_headlight);
    car->m_headlight = false;
    car->ApplyPlayerControls();
    EXPECT_FALSE(car->m_headlight);
    record.actionBits = ActionBit::kToggleSwitch;
    ApplyInput(record, true);
    car->ApplyPlayerControls();
    EXPECT_TRUE(car->m_headlight);

    // Detaching through the record gives control up and clears the inputs.
    AttachVehicle(record, nullptr);
    EXPECT_FALSE(car->controlledByPlayer);
    EXPECT_FALSE(car->Controls().playerDriven);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_FALSE(car->handbrake);
    // Attaching through the record takes it again.
    AttachVehicle(record, car);
    EXPECT_TRUE(car->controlledByPlayer);
    // A released car ignores the record's actions.
    car->SetControlledByPlayer(false);
    record.actionBits = ActionBit::kToggleSwitch;
    ApplyInput(record, true);
    car->ApplyPlayerControls();
    EXPECT_TRUE(car->m_headlight);
    EXPECT_FALSE(car->Controls().playerDriven);
    DestroyGameLogic();
}

TEST_F(VehicleDriveTest, WheelPoseValuesFollowTheSteeringAndSprings)
{
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    car->steering = 1.0f;
    Run(1.0f);
    car->UpdateWheelPose();
    PhysicsVehicle* pv = car->GetPhysicsVehicle();
    EXPECT_NEAR(car->m_poseParameters[kPoseVehicleSteer], pv->steerAngle / pv->steerLimit, 1e-6f);
    EXPECT_GT(car->m_poseParameters[kPoseVehicleSteer], 0.5f);
    for (int i = 0; i < 4; ++i) {
        const float expected = pv->wheels[i].compression / pv->wheels[i].restLength;
        EXPECT_NEAR(car->m_poseParameters[kPoseWheelSuspension + i], expected, 1e-6f) << i;
        EXPECT_GT(expected, 0.0f);
    }
}

}  // namespace
}  // namespace vk2::ai::test
