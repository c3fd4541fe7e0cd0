// The driving simulation: the inputs applied before each physics sub-step,
// the wheels read after it, boost fuel, righting, the air and slide states,
// the player's controls and the physics passes over the vehicle list.
// Until the driving work lands the steps below keep the vehicle at rest.
#include <cmath>

#include "app/clock/game_clock.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

void Vehicle::ApplyControls() {}

void Vehicle::ReadWheels() {}

bool Vehicle::IsBoostActive() const { return false; }

void Vehicle::UpdateBoost() {}

float Vehicle::GetEffectiveHandicap() const { return handicapCoef; }

bool Vehicle::IsUpsideDown() { return false; }

bool Vehicle::IsParalyzed() const { return GameClock::gameTime < paralyzeUntil; }

void Vehicle::UpdateCantedTime() {}

void Vehicle::UpdateAirState() {}

void Vehicle::UpdateRighting() {}

int Vehicle::ClassifySlide(float& front, float& rear) const {
    front = 0.0f;
    rear = 0.0f;
    return 0;
}

float Vehicle::GetEngineRpm() const {
    if (!physicsVehicle) return 1000.0f;
    const float rpm = std::fmax(physicsVehicle->engineSpeed * 9.549296f, 1000.0f);
    return std::fmin(rpm, physicsVehicle->maxEngineSpeed * 9.549296f);
}

float Vehicle::GetEngineMaxRpm() const {
    return physicsVehicle ? physicsVehicle->maxEngineSpeed * 9.549296f : 8000.0f;
}

int Vehicle::GetEngineGear() const { return physicsVehicle ? physicsVehicle->gear : 0; }

float Vehicle::GetForwardSpeedKmh() const {
    if (!m_physicsObject) return 0.0f;
    Matrix44 m;
    m_physicsObject->GetTransform(m);
    const Vec3 v = m_physicsObject->GetLinearVelocity();
    return -(v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2]) * 3.6f;
}

void Vehicle::ApplyPlayerControls() {}

void Vehicle::AttachToPlayerInput() {}

void Vehicle::UpdateWheelPose() {}

void VehiclePhysicsPreStep() {}

void VehiclePhysicsPostStep() {}

void RegisterVehiclePhysicsPasses() {}

}  // namespace vk2::ai
