#pragma once
// Vehicles and character controllers: objects made of more than one rigid
// body. A vehicle is a chassis body driven by Bullet's raycast vehicle with
// four wheels, an engine with a torque curve, an automatic gearbox, speed-
// dependent steering with Ackermann geometry, brakes and a handbrake. A
// controller wraps Bullet's kinematic character controller and its ghost.
//
// Vehicle operations run on the stepping thread inside the sub-step hooks or
// on the main thread outside steps; the wheel reads and the tuning setters
// follow the thread rule (physics_object.h).
#include <cstdint>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

class btKinematicCharacterController;
class btPairCachingGhostObject;
class btConvexShape;

namespace vk2 {

class CollisionModel;
class PhysicsObject;
struct PhysicsMaterial;

// The vehicle settings record is 70 32-bit words; word 59 is an integer,
// every other word a float.
constexpr int kVehicleSettingsWords = 70;

struct VehicleAxleParams {
    float radius = 0.0f;
    float halfTrack = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Wheel mass, friction slip, roll influence, suspension rest length,
    // suspension stiffness, suspension damping.
    float wheelMass = 0.0f;
    float frictionSlip = 0.0f;
    float rollInfluence = 0.0f;
    float restLength = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
};

struct PhysicsVehicleParams {
    float mass = 0.0f;
    Vec3 centreOfMass;
    float linearDamping = 0.0f;
    float chassisTuning3[3] = {};
    float chassisTuning = 0.0f;
    float raycastTuning[5] = {};
    VehicleAxleParams front;  // negative z: wheels 0 and 1, steered
    VehicleAxleParams rear;   // positive z: wheels 2 and 3
    float steerAngleLow = 0.0f;
    float steerAngleHigh = 0.0f;
    float lowSpeed = 0.0f;
    float highSpeed = 0.0f;
    float steerRateLow = 0.0f;
    float steerRateHigh = 0.0f;
    float steerRateBoost = 0.0f;
    float engineFriction = 0.0f;
    float torqueScale = 0.0f;
    float maxEngineSpeed = 0.0f;
    float torqueCurve[20] = {};
    int32_t gearCount = 0;
    float gearRatios[5] = {};
    float reverseRatio = 0.0f;
    float shiftUpSpeed = 0.0f;
    float shiftDownSpeed = 0.0f;
    float clutchCoupling = 0.0f;
    float brakeFactor = 0.0f;
};

// Fills the record from the collision model's wheel shapes and the settings
// words; false (with an ERROR) when the model or the settings are refused.
bool BuildVehicleParams(const CollisionModel& model, PhysicsVehicleParams& out,
                        const void* settings);

struct VehicleCurve {
    int32_t count = 20;
    float values[20] = {};
    float minimum = 0.0f;
    float maximum = 0.0f;
    float indexScale = 0.0f;
};

// Uniform Catmull-Rom through the values, x clamped to [minimum, maximum].
float EvaluateCurve(const VehicleCurve& curve, float x);

struct VehicleWheelInfo {
    float radius = 0.0f;
    Vec3 connectionPoint;
    Vec3 axle;
    Vec3 direction;
    float restLength = 0.0f;
    float mass = 0.0f;
    float inverseInertia = 0.0f;
    float frictionSlip = 0.0f;
    float rollInfluence = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float shownRotation = 0.0f;
    float rotation = 0.0f;
    float previousRotation = 0.0f;
    float spin = 0.0f;  // radians per second, positive driving forward
    float compression = 0.0f;
    PhysicsObject* groundObject = nullptr;
    Vec3 contactPoint;
    Vec3 contactNormal;
    Vec3 contactVelocity;
    // Slip speeds at the contact (m/s, 0 off the ground): along the rolling
    // direction less the wheel's own rolling speed, and along the axle.
    float forwardSlip = 0.0f;
    float sideSlip = 0.0f;
    uint8_t inContact = 0;
    uint8_t blocked = 0;
    uint8_t locked = 0;
    float driveForce = 0.0f;
    float brakeForce = 0.0f;
    float skidInfo = 0.0f;
    // What the vehicle's water probe found: the settings' water factor times
    // the wheel's disc area times its wheel value in water, else the wheel
    // value (stored; the drivetrain does not read it).
    float water = 0.0f;
    // A wheel that lost its tyre runs on its rim: the radius it had before.
    uint8_t shrunk = 0;
    float savedRadius = 0.0f;
};

// Casts the wheels' rays: closest hit among objects with collisions on whose
// kind (1 static, 2 others) and group match; only rigid bodies with contact
// response count.
class VehicleRaycaster : public btVehicleRaycaster {
public:
    VehicleRaycaster(btDynamicsWorld* world, uint32_t kinds, uint32_t mask)
        : m_world(world), m_kinds(kinds), m_mask(mask)
    {
    }
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

    // Bullet's vehicle keeps a fixed body as every wheel's ground; the hits
    // of one vehicle update are kept here in wheel order to put the real
    // ground back.
    void BeginUpdate() { m_castCount = 0; }
    btCollisionObject* Hit(int i) const { return i < m_castCount ? m_hits[i] : nullptr; }

private:
    btCollisionObject* m_hits[4] = {};
    int m_castCount = 0;
    btDynamicsWorld* m_world;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// Bullet's raycast vehicle with our wheel locks: a locked wheel gets no
// engine force and its full friction as brake.
ATTRIBUTE_ALIGNED16(class) PhysicsRaycastVehicle : public btRaycastVehicle {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    PhysicsRaycastVehicle(const btVehicleTuning& tuning, btRigidBody* chassis,
                          VehicleRaycaster* raycaster)
        : btRaycastVehicle(tuning, chassis, raycaster), m_raycaster(raycaster)
    {
    }
    void updateVehicle(btScalar step) override;

    VehicleRaycaster* m_raycaster;
    uint8_t m_locked[4] = {};
    uint8_t m_handbrakeOff = 1;
    // Tuning values kept for the vehicle code: the five raycast values, the
    // chassis value and the three chassis values.
    float m_raycastTuning[5] = {};
    float m_chassisTuning = 0.0f;
    float m_chassisTuning3[3] = {};
};

// Null during a step.
PhysicsRaycastVehicle* CreateRaycastVehicle(btDynamicsWorld* world, btRigidBody* chassis);

class PhysicsVehicle;
// The raycast vehicle and its raycaster, then the chassis body.
void DeleteRaycastVehicle(PhysicsVehicle* vehicle);

class PhysicsVehicle {
public:
    PhysicsVehicle();
    virtual ~PhysicsVehicle();
    PhysicsVehicle(const PhysicsVehicle&) = delete;
    PhysicsVehicle& operator=(const PhysicsVehicle&) = delete;

    // Once per sub-step before the raycast vehicle runs. a in -1..1 is the
    // pedal: negative brakes or reverses.
    void Update(float a, float steering, bool boost);
    void UpdateSteering(float input, bool boost);
    // After each sub-step: drive force, brake force and skid of each wheel,
    // and its spin, contact and slip speeds of the step just taken.
    void SyncWheels();
    // A copy of the record; false for an index outside 0..3, and the empty
    // record from another thread during a step.
    bool GetWheelInfo(int index, VehicleWheelInfo& out) const;
    // The four suspension values and the fifth, the rear wheels' grip
    // factor (their built friction slip times it; not positive: times 1).
    void SetTuning(float a, float b, float c, float d);
    void SetTuning5(float e);
    // The wheel runs on its rim: its radius (saved once) becomes factor x
    // radius; RestoreWheelRadius gives a shrunk wheel its radius back.
    // Nothing for an index outside 0..3.
    void ShrinkWheel(int index, float factor);
    void RestoreWheelRadius(int index);
    // Applies the raycast tuning to Bullet's wheels (travel, force, rear
    // grip).
    void ApplyTuning();

    PhysicsObject* chassis = nullptr;
    float throttle = 0.0f;
    float brake = 0.0f;
    float steeringInput = 0.0f;
    uint8_t handbrake = 0;
    uint8_t reverseRequest = 0;
    float steerAngleHigh = 0.0f;
    float steerAngleLow = 0.0f;
    float lowSpeed = 0.0f;
    float highSpeed = 0.0f;
    float steerLimit = 0.0f;
    float steerRateHigh = 0.0f;
    float steerRateLow = 0.0f;
    float steerRateBoost = 0.0f;
    float steerAngle = 0.0f;
    float steerTangents[4] = {};
    float accelerator = 0.0f;
    float reverseValue = 0.0f;
    float engineFriction = 0.0f;
    float torqueScale = 0.0f;
    VehicleCurve curve;
    float engineSpeed = 0.0f;
    float maxEngineSpeed = 0.0f;
    float clutchCoupling = 0.0f;
    float shiftUpSpeed = 0.0f;
    float shiftDownSpeed = 0.0f;
    int32_t gearCount = 1;
    float gearRatios[5] = {};
    float reverseRatio = 0.0f;
    float brakeFactor = 0.0f;
    float clutchTorque = 0.0f;
    float brakeForce = 0.0f;
    int32_t gear = 0;  // -1 reverse, 0 neutral, 1 and up forward
    int32_t drivingGear = 0;
    uint8_t stopped = 1;
    uint8_t engineOff = 0;
    float finalDrive = 1.0f;
    VehicleWheelInfo wheels[4];
    PhysicsRaycastVehicle* raycastVehicle = nullptr;
    uint8_t pending = 0;

private:
    // Bullet's contact of wheel i into its record, with the slip speeds;
    // true when it touches the ground.
    bool ReadWheelContact(int i);
};

// A character's kinematic controller with its ghost object and shape.
class PhysicsController {
public:
    PhysicsController() = default;
    // Deletes the controller, the ghost object and its shape.
    virtual ~PhysicsController();
    PhysicsController(const PhysicsController&) = delete;
    PhysicsController& operator=(const PhysicsController&) = delete;

    // The ghost's translation becomes the position; rotation and velocities
    // stay. Thread rule and finite test as the objects'.
    void Teleport(const Vec3& position);

    btKinematicCharacterController* controller = nullptr;
    btPairCachingGhostObject* ghost = nullptr;
    uint8_t addedToWorld = 0;
    uint8_t pending = 0;
};

// PhysicsWorld::CreateVehicle of the model's single body with the material
// (null: the default material); null when the model has no body.
PhysicsVehicle* CreateVehicleBody(const CollisionModel& model, PhysicsMaterial* material,
                                  const Matrix44& transform, const PhysicsVehicleParams& params);

}  // namespace vk2
