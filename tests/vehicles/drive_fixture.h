/*
 * Spawns cars, gives them physics bodies and moves world, clock and car forward together in equal
 * steps. SetUp registers the classes, creates the world with its ground and loads the collision
 * model. Car then spawns an entity and ties it to a body built from that model, and Run steps the
 * result. The cars share the fixture's settings and model. TearDown cuts the ties between cars and
 * bodies before it clears the entities and destroys the world.
 */
#pragma once
// A car on flat physics ground for the driving tests: a vehicle whose body the
// test builds from the small car image, on a heightfield of 256 x 256 units,
// stepped at 0.05 s.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ai/ai_manager.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "entity/physics_shared.h"
#include "entity/player_input.h"
#include "physics/collision_image.h"
#include "physics/collision_model.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "physics/physics_world_hooks.h"
#include "physics/small_car.h"
#include "vehicles/vehicle.h"

namespace vk2::ai::test {

using World = PhysicsWorld;
using vk2::test::CollisionImage;

// A vehicle whose physics the test builds (the model-less way).
class DriveCar : public Vehicle {
public:
    // Built on first use and shared by the constructor and the registration in SetUp, so both
    // refer to the same record.
    static ClassInfo& Record()
    {
        static ClassInfo info("DriveCar", sizeof(DriveCar), &CreateClassInstance<DriveCar>, &DestroyClassInstance,
                              Vehicle::s_record);
        return info;
    }
    DriveCar() { SetClassInfo(&Record()); }
    // Links both ways: the car points at the vehicle and its chassis, and the chassis names the
    // car as its owner. The wheel pointers lead into the vehicle's own array, so they are valid
    // only as long as the vehicle is.
    void Attach(PhysicsVehicle* vehicle)
    {
        physicsVehicle = vehicle;
        m_physicsObject = vehicle->chassis;
        m_physicsObject->m_owner = this;
        for (int i = 0; i < kWheelCount; ++i)
            wheels[i].physicsWheel = &vehicle->wheels[i];
    }
    // The owner link is cut while the chassis still exists. The car's pointers are cleared
    // afterwards, since they lead into a vehicle that has been given up. Without a vehicle, only
    // the clearing is done.
    void Detach()
    {
        if (physicsVehicle) {
            physicsVehicle->chassis->m_owner = nullptr;
            World::RemoveVehicle(physicsVehicle);
        }
        physicsVehicle = nullptr;
        m_physicsObject = nullptr;
        for (WheelState& w : wheels)
            w.physicsWheel = nullptr;
    }
};

// Copies the bits of the float as they are, without a numeric conversion to the block's element
// type.
inline void SetWord(VehicleSettings& s, int n, float v) { std::memcpy(&s.block[n], &v, 4); }

// The small car with grip factor 1 and handbrake grip 0.3.
inline VehicleSettings CarSettings()
{
    VehicleSettings s;
    s.name = "drive_car";
    vk2::test::WriteSmallCarSettings(s.block);
    // Set after the whole block has been written, so that this value stands.
    SetWord(s, 12, 1.0f);
    s.groundDamping = 0.05f;
    s.handbrakeGrip = 0.3f;
    return s;
}

class VehicleDriveTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        RegisterVehicleClasses();
        // Registered before the definitions are loaded, since the car definition names this class.
        RegisterClassInfo(DriveCar::Record());
        ASSERT_NE(AIManager::Create(), nullptr);
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'DriveCar' } }"));
        World::Init();
        ASSERT_TRUE(World::CreateWorld());
        for (int g = 0; g < World::kGroupCount; ++g)
            World::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        PhysicsWorldHooks hooks;
        hooks.preStep = PhysicsPreStep;
        hooks.postStep = PhysicsPostStep;
        World::SetHooks(hooks);
        // A grid of 32 cells needs 33 samples along each side. At 8 units a cell, that makes 256.
        samples_.assign(33 * 33, 0.0f);
        ASSERT_NE(World::CreateHeightfield(32, 32, 8.0f, 8.0f, samples_.data(), 10.0f, Matrix44{}), nullptr);
        bytes_ = vk2::test::SmallCarImage().Build();
        ASSERT_TRUE(model_.Load(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
        settings_ = CarSettings();
        GameClock::gameTime = 100.0f;
        GameClock::delta = 0.05f;
    }
    void TearDown() override
    {
        // Bodies are released first, while both the cars and the world still exist.
        for (DriveCar* car : cars_)
            car->Detach();
        cars_.clear();
        World::SetHooks(PhysicsWorldHooks{});
        World::DeletePendingObjects();
        m_container->Clear();
        World::DestroyWorld();
        AIManager::Destroy();
        // This cvar outlives the test, so a test that turns it on must not affect the next.
        cvars::veh_infiniteBoost.SetInt(0);
        EntityTest::TearDown();
    }
    // A car at the point (optionally turned), with physics when asked.
    DriveCar* Car(const Vec3& at, bool physics = true, const Matrix44* turn = nullptr)
    {
        const EntityHandle h =
            m_container->SpawnEntity(GetEntityDefs()->Find("car"), "car", "car", kNoEntity, false);
        DriveCar* car = static_cast<DriveCar*>(m_container->GetEntity(h));
        if (!car)
            return nullptr;
        Matrix44 m = turn ? *turn : Matrix44{};
        // Only the position row is replaced, so the rotation passed in turn is kept.
        m.SetRow(3, at, 1.0f);
        car->SetTransform(m);
        // All cars point at the one settings object, so a change to it reaches each of them.
        car->settings = &settings_;
        if (physics) {
            PhysicsVehicleParams params;
            if (!BuildVehicleParams(model_, params, settings_.Block()))
                return nullptr;
            PhysicsVehicle* pv = CreateVehicleBody(model_, nullptr, m, params);
            if (!pv)
                return nullptr;
            car->Attach(pv);
            // Only cars with a body are listed, as these are the ones TearDown has to detach.
            cars_.push_back(car);
        }
        return car;
    }
    // Fixed sub-steps of the world, the car's think steps between frames.
    void Run(float seconds, DriveCar* car = nullptr)
    {
        // Half a frame is added before the cut to an integer, so a quotient just under 20 still
        // gives 20 frames for one second.
        const int frames = static_cast<int>(seconds / 0.05f + 0.5f);
        for (int k = 0; k < frames; ++k) {
            World::Step(0.05f);
            GameClock::gameTime += 0.05f;
            // The world and the clock advance in any case. The think steps run only for the car
            // passed in, after the physics step and at the new time.
            if (car) {
                car->UpdateRighting();
                car->UpdateCantedTime();
                car->UpdateBoost();
            }
        }
    }
    // The vertical part of the body's up axis: 1 when upright, 0 on its side, -1 on its roof.
    static float UpY(PhysicsObject* body)
    {
        Matrix44 m;
        body->GetTransform(m);
        return m.m[1][1];
    }

    std::vector<float> samples_;
    // Declared ahead of the model loaded from it, so it is destroyed after the model.
    std::vector<uint8_t> bytes_;
    CollisionModel model_;
    VehicleSettings settings_;
    std::vector<DriveCar*> cars_;
};

}  // namespace vk2::ai::test
