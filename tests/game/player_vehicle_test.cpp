// A player's input record driving a physics vehicle: a test class whose
// record's parent is "Vehicle" carries a raycast car on flat ground; its
// pre-step feeds the car the throttle and steer the record wrote. The
// record is the game logic's first one, sampled from a virtual pad. The
// camera manager's chase mode follows the car the record drives.
#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/cameras/cameras.h"
#include "app/cameras/view_world.h"
#include "app/input/input_devices.h"
#include "core/console/cvar_table.h"

#include "entity/entity_fixture.h"
#include "entity/entity_view_world.h"
#include "entity/game_logic.h"
#include "entity/player_input.h"
#include "game/game_camera_world.h"
#include "physics/collision_image.h"
#include "physics/collision_model.h"
#include "physics/physics_object.h"
#include "physics/physics_test_support.h"
#include "physics/physics_vehicle.h"
#include "physics/small_car.h"

namespace vk2::ai::test {
namespace {

using World = PhysicsWorld;

class TestCar : public BaseEntity, public PlayerDrivenVehicle {
public:
    static ClassInfo& Record()
    {
        static ClassInfo info("TestCar", sizeof(TestCar), &CreateClassInstance<TestCar>, &DestroyClassInstance,
                              FindClassInfo("Vehicle"));
        return info;
    }
    TestCar() { SetClassInfo(&Record()); }
    VehicleControls& Controls() override { return controls; }
    bool IsControlBlocked() const override { return false; }
    float ForwardSpeed() override
    {
        const btVector3 v = body->chassis->GetBody()->getLinearVelocity();
        return -v.z();
    }
    void StopSoundsWithId(int) override {}
    bool GetVelocitySamples(Vec3& after, Vec3& before) override
    {
        after = before = vk2::test::ToVec3(body->chassis->GetBody()->getLinearVelocity());
        return true;
    }

    VehicleControls controls;
    PhysicsVehicle* body = nullptr;
};
TestCar* g_car = nullptr;


class PlayerVehicleTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        hadDevices_ = GetInputDevices() != nullptr;
        CreateInputDevices();
        pad_ = std::make_unique<vk2::test::VirtualPad>("car pad");
        ASSERT_TRUE(pad_->ok()) << SDL_GetError();
        RegisterClassInfo(TestCar::Record());
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'TestCar' } }"));
        World::Init();
        ASSERT_TRUE(World::CreateWorld());
        for (int g = 0; g < World::kGroupCount; ++g)
            World::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        PhysicsWorldHooks hooks;
        hooks.preStep = [] {
            if (g_car)
                g_car->body->Update(g_car->controls.throttle, g_car->controls.steer, false);
        };
        // The entity stands where its body is, as a vehicle's think puts it.
        hooks.postStep = [] {
            if (g_car) {
                g_car->body->SyncWheels();
                g_car->SetTransform(BtTransformToMatrix44(g_car->body->chassis->GetBody()->getWorldTransform()));
            }
        };
        World::SetHooks(hooks);
        samples_.assign(33 * 33, 0.0f);
        ASSERT_NE(World::CreateHeightfield(32, 32, 8.0f, 8.0f, samples_.data(), 10.0f, Matrix44{}), nullptr);
        bytes_ = vk2::test::SmallCarImage().Build();
        ASSERT_TRUE(model_.Load(bytes_.data(), uint32_t(bytes_.size())));
        logic_ = CreateGameLogic();
        record_ = &logic_->controllers[0];
        record_->source = kInputPad;
        GetInputDevices()->PollGamepads();
        ASSERT_TRUE(IsXInputPadConnected(GetInputDevices()->primaryPad));
        record_->padIndex = GetInputDevices()->primaryPad;
        g_car = static_cast<TestCar*>(m_container->SpawnEntityByDefName("car", "car"));
        ASSERT_NE(g_car, nullptr);
        Place();
        AttachVehicle(*record_, g_car);
    }
    void TearDown() override
    {
        if (cameras_) {
            cameras_->Shutdown();
            cameras_.reset();
            cvars::cam_mode.SetInt(0);
        }
        SetViewWorld(nullptr);
        SetCameraWorld(nullptr);
        pad_.reset();
        if (GetInputDevices())
            GetInputDevices()->PollGamepads();
        if (!hadDevices_)
            DestroyInputDevices();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        g_car = nullptr;
        World::SetHooks(PhysicsWorldHooks{});
        while (World::VehicleCount() > 0)
            World::RemoveVehicle(World::GetVehicle(0));
        World::DestroyWorld();
        DestroyGameLogic();
        EntityTest::TearDown();
    }
    // A fresh car at the origin, settled for 2 s.
    void Place()
    {
        if (g_car->body)
            World::RemoveVehicle(g_car->body);
        World::DeletePendingObjects();
        PhysicsVehicleParams params;
        const auto settings = vk2::test::SmallCarSettings();
        ASSERT_TRUE(BuildVehicleParams(model_, params, settings.data()));
        g_car->body = CreateVehicleBody(model_, nullptr, vk2::test::At(0, 0.9f, 0), params);
        ASSERT_NE(g_car->body, nullptr);
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
            pad_->Axis(axis, 0);
        Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
        Drive(2.0f);
    }
    // The pad read, sampled into the record, applied and the world stepped,
    // 64 times a second.
    void Drive(float seconds)
    {
        for (int k = 0; k < int(seconds * 64.0f + 0.5f); ++k) {
            GetInputDevices()->PollGamepads();
            SamplePad(*record_);
            ApplyInput(*record_, false);
            World::Step(1.0f / 64.0f);
            if (cameras_)
                cameras_->Update(1.0f / 64.0f);
        }
    }
    // The camera manager over the game's entity and camera worlds, in the
    // chase mode.
    void StartChaseCamera()
    {
        SetViewWorld(&GetEntityViewWorld());
        SetCameraWorld(&cameraWorld_);
        cameras_ = std::make_unique<Cameras>();
        cameras_->Init();
        cvars::cam_mode.SetInt(2);
        cameras_->Update(0.0f);
    }
    // The chase camera's place in the car's frame: x to the right, z behind.
    Vec3 CameraInCarFrame()
    {
        const Matrix44& m = g_car->GetWorldTransform();
        const Vec3 d = cameras_->vehicleCamera1.position - m.GetRow(3);
        return {d.Dot(m.GetRow(0).GetNormalized()), d.Dot(m.GetRow(1).GetNormalized()),
                d.Dot(m.GetRow(2).GetNormalized())};
    }
    // A trigger pulled to a byte value (0..255) of the record: the virtual
    // pad's trigger axes span the whole axis range, released at its bottom.
    void Trigger(int axis, int byte) { pad_->Axis(axis, -32768 + byte * 65535 / 255); }
    Vec3 Position() const { return vk2::test::ToVec3(g_car->body->chassis->GetBody()->getWorldTransform().getOrigin()); }

    std::vector<float> samples_;
    CollisionModel model_;
    std::vector<uint8_t> bytes_;
    GameLogic* logic_ = nullptr;
    PlayerInputRecord* record_ = nullptr;
    std::unique_ptr<vk2::test::VirtualPad> pad_;
    bool hadDevices_ = false;
    GameCameraWorld cameraWorld_;
    std::unique_ptr<Cameras> cameras_;
};

TEST_F(PlayerVehicleTest, TriggersDriveTheStickSteersBothTriggersHold)
{
    // The right trigger drives forward (-z).
    Vec3 start = Position();
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 255);
    Drive(2.0f);
    EXPECT_EQ(record_->rightTrigger, 255);
    EXPECT_EQ(g_car->controls.throttle, 1.0f);
    EXPECT_LT(Position().z - start.z, -1.0f);

    // The left stick turns: right and left mirror each other.
    float sideways[2] = {};
    const int16_t sticks[2] = {32767, -32768};
    for (int run = 0; run < 2; ++run) {
        Place();
        start = Position();
        Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 140);
        pad_->Axis(SDL_CONTROLLER_AXIS_LEFTX, sticks[run]);
        Drive(2.0f);
        EXPECT_EQ(record_->leftX, sticks[run]);
        sideways[run] = Position().x - start.x;
    }
    EXPECT_GT(std::fabs(sideways[0]), 0.1f);
    EXPECT_LT(sideways[0] * sideways[1], 0.0f);

    // Both triggers on a car at rest: no throttle, it stays.
    Place();
    start = Position();
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 255);
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 255);
    Drive(1.0f);
    EXPECT_EQ(g_car->controls.throttle, 0.0f);
    EXPECT_LT((Position() - start).Length(), 0.05f);
}

TEST_F(PlayerVehicleTest, TheRightThumbTurnsTheLookBack)
{
    // What the cameras ask of the game: the first record's look.
    GameCameraWorld world;
    float yaw = 1.0f;
    bool back = true;
    ASSERT_TRUE(world.GetPlayerLook(0, &yaw, &back));
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_FALSE(back);
    // The right stick pulled back: the view turns round.
    pad_->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    Drive(1.0f / 64.0f);
    ASSERT_TRUE(world.GetPlayerLook(0, &yaw, &back));
    EXPECT_NEAR(std::fabs(yaw), 3.14159265f, 1e-5f);
    // Half-way to the right: a quarter turn; the stick's press looks back.
    pad_->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    pad_->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad_->Button(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    Drive(1.0f / 64.0f);
    ASSERT_TRUE(world.GetPlayerLook(0, &yaw, &back));
    EXPECT_NEAR(yaw, 1.5707963f, 1e-5f);
    EXPECT_TRUE(back);
}

TEST_F(PlayerVehicleTest, TheChaseCameraFollowsTheDrivenCarAndTheRightThumbLooksBack)
{
    // The local player is the car the first record drives.
    EXPECT_EQ(GetEntityViewWorld().GetLocalPlayer(), g_car->GetHandle());
    CameraVehicle seen;
    ASSERT_TRUE(cameraWorld_.GetVehicle(g_car->GetHandle(), &seen));
    EXPECT_FALSE(cameraWorld_.GetVehicle(kNoEntityId, &seen));
    StartChaseCamera();
    Drive(1.0f);
    ASSERT_EQ(cameras_->currentMode, 2);
    ASSERT_EQ(cameras_->ActiveCamera(), &cameras_->vehicleCamera1);

    // Behind the car (its +z) and above it, looking at it.
    const Vec3 rest = CameraInCarFrame();
    EXPECT_GT(rest.z, 4.0f) << rest.x << " " << rest.y << " " << rest.z;
    EXPECT_GT(rest.y, 1.0f);
    EXPECT_LT(std::fabs(rest.x), 0.5f);
    EXPECT_LT((cameras_->vehicleCamera1.target - g_car->GetPos()).Length(), 2.5f);

    // It drives off: the camera goes with it and stays behind.
    const Vec3 start = g_car->GetPos();
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 255);
    Drive(2.0f);
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    EXPECT_LT(g_car->GetPos().z - start.z, -1.0f);
    const Vec3 driving = CameraInCarFrame();
    EXPECT_GT(driving.z, 4.0f) << driving.x << " " << driving.y << " " << driving.z;
    EXPECT_LT(std::fabs(driving.x), 1.0f);

    // The right stick pulled back turns the view round (yaw pi): the camera
    // comes round in front of the car.
    pad_->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    Drive(2.0f);
    EXPECT_NEAR(std::fabs(cameras_->vehicleCamera1.currentYaw), 180.0f, 1.0f);
    const Vec3 turned = CameraInCarFrame();
    EXPECT_LT(turned.z, -4.0f) << turned.x << " " << turned.y << " " << turned.z;
    // Released, it comes back behind.
    pad_->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    Drive(2.0f);
    EXPECT_GT(CameraInCarFrame().z, 4.0f);
    // The right stick's press turns the chase yaw to pi at once.
    pad_->Button(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    Drive(1.0f / 64.0f);
    EXPECT_TRUE(cameras_->vehicleCamera1.lookBack);
    EXPECT_NEAR(std::fabs(cameras_->vehicleCamera1.yawRotation.y), 1.0f, 1e-5f);
    Drive(1.0f);
    EXPECT_LT(CameraInCarFrame().z, -4.0f);
}

}  // namespace
}  // namespace vk2::ai::test
