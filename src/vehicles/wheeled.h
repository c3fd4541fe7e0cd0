#pragma once
// The wheeled body: an animated model whose collision model has one body
// with four wheel shapes becomes a ray-cast vehicle of the physics layer.
// The class keeps the four wheel records (front left, front right, rear
// left, rear right), the two axles, the link to the physics vehicle, the
// upgrade grades, team and awards, and the kit of five stats that tunes the
// physics description before the body is made. It neither thinks nor makes
// physics through the ordinary entry point: the vehicle derived from it
// calls CreateVehiclePhysics. Main thread.
#include <cfloat>
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/animated_entity.h"
#include "entity/vehicle_settings.h"

namespace vk2 {
class PhysicsVehicle;
struct PhysicsVehicleParams;
struct VehicleWheelInfo;
}  // namespace vk2

namespace vk2::ai {

// Wheel and axle indices.
enum WheelIndex : int { kWheelFL = 0, kWheelFR = 1, kWheelRL = 2, kWheelRR = 3 };
constexpr int kWheelCount = 4;
// The sound id of the tyre cues, stopped at every think and on removal.
constexpr int kTireSoundId = 14;
// The collision group of vehicle bodies.
constexpr int kVehicleCollisionGroup = 13;

class GameMaterial;

struct WheelState {
    VehicleWheelInfo* physicsWheel = nullptr;  // the physics vehicle's record
    int32_t spinBone = -1;
    int32_t wheelId = 0;  // 15..18
    float value0 = 0.0f;
    float value1 = 0.0f;
    EntityHandle attached = kNoEntity;
    float partHealth = 1.0f;  // health ratio of the wheel's part
    Vec3 waterPoint;
    Vec3 waterNormal;
    int32_t skidDecal = -1;
    int32_t previousSkidDecal = -1;
    bool skidding = false;
    float skidIntensity = 0.0f;  // 0..1
    float skidWidth = 0.0f;
    float skidState[2] = {0.0f, 0.0f};
    float waterContact[4] = {};
    float wheelValue = 0.0f;  // from the settings entry at physics creation
    // The ground under the wheel (the water probe's, or the physics
    // contact's), whether it dips into water, and the skidmark's last mode
    // (0 none, 1 skid, 2 blood) and ground material.
    Vec3 groundPoint;
    Vec3 groundNormal{0.0f, 1.0f, 0.0f};
    bool inWater = false;
    int32_t skidMode = 0;
    const GameMaterial* skidMaterial = nullptr;
    float bloodSkidUntil = 0.0f;
};

struct Axle {
    float value = 0.0f;  // from the settings entry at physics creation
    WheelState* left = nullptr;
    WheelState* right = nullptr;
    int32_t ids[2] = {0, 0};  // 19, 20 front; 21, 22 rear
};

class Wheeled : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static Wheeled* Cast(BaseEntity* entity);

    Wheeled();
    // Releases the wheels' live skidmark decals.
    ~Wheeled() override;

    // --- Overridden operations.
    void Spawn(const ScriptDict& defTable) override;
    // The def's model and every def its "broken_defs" name.
    bool Precache() override;
    void Think() override {}
    // The wheels' attached entities, the tyre cues, then BaseEntity's.
    void Remove() override;
    // Vehicles make their body through CreateVehiclePhysics: false here.
    bool CreatePhysics() override { return false; }
    void DestroyPhysics() override;
    void UpdateFromPhysics() override;

    // --- Operations added by this class.
    // Stores a pose value (the vehicle also forwards it to a part).
    virtual void SetPoseValue(int index, float value);

    // Builds the physics vehicle from the collision model and the settings
    // entry; false (logged) when either is missing or refused. The entity
    // stays alive without physics then.
    bool CreateVehiclePhysics();
    // Stops the tyre cues (id 14); the vehicle calls it at each think.
    void UpdateTireSound();
    // appliedKit = the base kit plus the grade, team and award kits; the
    // description, boost consumption and durability follow from it.
    void ApplyKit(const VehicleKit& baseKit, PhysicsVehicleParams& description);

    PhysicsVehicle* GetPhysicsVehicle() const { return physicsVehicle; }
    const VehicleSettings* GetSettings() const { return settings; }

    // --- Fields.
    const VehicleSettings* settings = nullptr;
    WheelState wheels[kWheelCount];
    Axle frontAxle;
    Axle rearAxle;
    int32_t wheelsInContact = 0;
    float wheelSpinSum = 0.0f;
    PhysicsVehicle* physicsVehicle = nullptr;
    VehicleKit appliedKit;
    int32_t bodyGrade = 0;
    int32_t engineGrade = 0;
    int32_t chassisGrade = 0;
    int32_t teamId = 0;
    int32_t awards = 0;
    float durability = 1.0f;
    float boostConsumption = 10.0f;
    float boostAccumulate = 10.0f;
    float boostEmpty = 15.0f;
    // The off-road values of the last kit: the grip (also the axles'
    // friction slip), its scaled form and the two further values.
    float offroadGrip = 0.0f;
    float offroadScaled = 0.0f;
    float offroadB = 0.0f;
    float offroadC = 0.0f;

protected:
    // Ends the wheels' skidmarks: both decal handles released, state cleared.
    void EndSkidmarks();
};

// Precaches a wheeled vehicle's def and its "broken_defs"; false when the
// def fails.
bool PrecacheWheeledDef(const char* name);

}  // namespace vk2::ai
