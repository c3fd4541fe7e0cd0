#pragma once
// The small animated entities around a vehicle: VehiclePart (a detachable
// wheel, engine or body piece with its hit volume, dirt vectors, light
// parameters and its launch as debris), RoadTrain (a looping work sound
// while its animation runs) and Cabin (the body shown in place of the
// vehicle's; one animation event switches the vehicle's headlight).
#include "entity/animated_entity.h"

namespace vk2 {
class PhysicsObject;
}

namespace vk2::ai {

// The part and cabin sound and event numbers.
constexpr int kRoadTrainWorkSoundId = 6;
constexpr uint32_t kCabinHeadlightFrameCommand = 39;
// Collision group of loose pieces.
constexpr int kDebrisCollisionGroup = 5;

class VehiclePart : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static VehiclePart* Cast(BaseEntity* entity);

    VehiclePart();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override {}
    bool CreatePhysics() override { return true; }

    void SetDirt(const Vec3& clean, const Vec3& dust, const Vec3& mud);
    void SetLightParam0(bool on);
    void SetLightParam1(bool on);
    // The part as free debris with these velocities; its body or null.
    PhysicsObject* Launch(const Vec3& velocity, const Vec3& spin);

    float hitRadius = 0.8f;
    Vec3 hitBoxMin;
    Vec3 hitBoxMax;
    Vec3 cleanFactors{1.0f, 1.0f, 1.0f};
    Vec3 dustColor;
    Vec3 mudColor;

private:
    void SetLightParam(int slot, bool on);
};

class RoadTrain : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    RoadTrain();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
};

class Cabin : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    Cabin();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override {}
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    uint32_t reserved[5] = {};
};

// The parts view's colour of a part: green at full health to red near 0,
// white for a part without a maximum.
uint32_t VehiclePartDebugColour(float health, float maxHealth);

// Fills the three records (from RegisterVehicleClasses).
void RegisterVehiclePartClasses();

}  // namespace vk2::ai
