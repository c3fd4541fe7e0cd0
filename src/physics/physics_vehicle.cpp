/*
 * Turns a flat settings block and a one-body collision model into a drivable car on Bullet's
 * raycast vehicle, and sets up and removes character controllers in the same world. The settings
 * are checked and converted once into a parameter record, from which the factory builds the
 * chassis body, four wheels and tuning. Each update reads what Bullet left in its wheels, runs
 * steering, gearbox, clutch and engine on it, and writes steering, drive and brake back for
 * Bullet's next step. Wheels 0 and 1 are the front axle and 2 and 3 the rear, and several steps
 * depend on that order. Removal takes things out of the world and queues them, while the
 * destructors delete the Bullet parts.
 */
#include "physics/physics_vehicle.h"

#include <cmath>
#include <cstring>
#include <new>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "core/kernel/logger.h"
#include "physics/collision_model.h"
#include "physics/physics_dispatch.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_hooks.h"
#include "physics/physics_world_state.h"

namespace vk2 {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kKmhToMs = 0.2777778f;
constexpr float kRpmToRadS = 0.10471976f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kIdleSpeed = 52.35988f;  // 500 rpm
constexpr uint32_t kRayKinds = 1;        // static bodies only
// A wheel ray accepts an object only if its group word has bit 0 or bit 1 set.
constexpr uint32_t kRayMask = 3;
// A bit number, not a mask: the chassis gets group 1 << 13 = 8192, which kRayMask does not cover.
constexpr int kChassisGroup = 13;
// A locked wheel asks for more brake than any tyre gives; the grip of the
// wheel on the ground (below) is what it gets.
constexpr btScalar kLockBrake = btScalar(1e9);

// The most a braking wheel can take from the ground in one step: its load
// times its grip. Bullet caps a rolling wheel's brake at the impulse that
// stops the contact outright and limits it by the grip only while the wheel
// also pushes sideways, so a locked wheel driving straight would stop the
// car within a step and tip it onto its nose. The load is that of the last
// step (the suspension is solved inside Bullet's update), so a wheel that
// has just touched down brakes from its next step on.
btScalar BrakeGripLimit(const btWheelInfo& wheel, btScalar step)
{
    // A wheel in the air gets a limit of zero, so its brake has no effect until the step after it
    // lands.
    if (!wheel.m_raycastInfo.m_isInContact)
        return 0;
    const btScalar grip = wheel.m_frictionSlip > 0 ? wheel.m_frictionSlip : btScalar(0);
    // The result is an impulse, the unit Bullet uses for m_brake. A load of 3200 with grip 1.5 and
    // a step of 1/64 gives 75.
    return wheel.m_wheelsSuspensionForce * step * grip;
}

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// Reads the n-th 4-byte word of the settings as a float. The copy avoids any demand on the block's
// alignment. Nothing here knows the block's length: the highest word read below is 69, so the
// caller must supply at least 280 bytes.
float Word(const void* settings, int n)
{
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(settings) + 4 * n, 4);
    return value;
}

int32_t IntWord(const void* settings, int n)
{
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(settings) + 4 * n, 4);
    return value;
}

// Logs the reason and returns false, so that a failed check can report and leave in one statement.
bool Refuse(const char* message)
{
    VK2_ERROR("PhysicsShared: %s", message);
    return false;
}

// The tolerance is absolute. A NaN on either side compares false and so counts as a difference.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 0.001f;
}

// A NaN comes back unchanged, because both comparisons fail.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Fills one axle from one of its wheels; the other side is assumed to mirror it, which the caller
// has checked. The six word numbers are, in order, wheel mass, friction slip, roll influence, rest
// length, stiffness and damping. They are passed in because the front and rear blocks store them
// in a different order.
void FillAxle(VehicleAxleParams& axle, const CollisionShapeRecord& wheel, const void* settings,
              const int (&words)[6])
{
    axle.radius = wheel.Param(0);
    axle.halfTrack = std::fabs(wheel.transform[9]);
    axle.y = wheel.transform[10];
    axle.z = wheel.transform[11];
    axle.wheelMass = Word(settings, words[0]);
    axle.frictionSlip = Word(settings, words[1]);
    axle.rollInfluence = Word(settings, words[2]);
    axle.restLength = Word(settings, words[3]);
    axle.stiffness = Word(settings, words[4]);
    axle.damping = Word(settings, words[5]);
}

}  // namespace

// --- Parameters.

bool BuildVehicleParams(const CollisionModel& model, PhysicsVehicleParams& out,
                        const void* settings)
{
    // The caller's record is written only after every check has passed, so a refusal leaves it as
    // it was.
    if (!settings)
        return Refuse("Invalid vehicle settings!");
    if (model.BodyCount() != 1)
        return Refuse("Invalid model! For simple dynamic physics only one body allowed!");
    if (model.JointCount() > 0)
        return Refuse("Invalid model! For simple dynamic physics joint not allowed!");
    const CollisionBodyRecord& body = model.Body(0);
    // Wheels by side: [z >= 0][x >= 0].
    const CollisionShapeRecord* classes[2][2] = {};
    int wheelCount = 0;
    for (int i = 0; i < body.shapeCount; ++i) {
        const CollisionShapeRecord& shape = body.firstShape[i];
        if (shape.type != CollisionShapeType::kWheel)
            continue;
        ++wheelCount;
        // The front of the chassis is -z, so index 0 is the front axle. A wheel at x = -0.8, z =
        // -1.4 lands in classes[0][0].
        const int back = shape.transform[11] < 0.0f ? 0 : 1;
        const int right = shape.transform[9] < 0.0f ? 0 : 1;
        // A second wheel in the same quarter replaces the first. With exactly four wheels this
        // leaves another quarter empty, which the null check below catches.
        classes[back][right] = &shape;
    }
    if (body.shapeCount < 1 || wheelCount != 4)
        return Refuse("Invalid collision model! Not enough wheel shapes!");
    for (auto& axle : classes)
        for (const CollisionShapeRecord* wheel : axle)
            if (!wheel)
                return Refuse("Invalid collision model! Invalid wheel shape poistion!");
    for (auto& axle : classes) {
        const CollisionShapeRecord& a = *axle[0];
        const CollisionShapeRecord& b = *axle[1];
        if (!Near(a.Param(0), b.Param(0)))
            return Refuse("Invalid collision model! Wheel on same axle have diffrrent radius!");
        // Mirrored x positions must cancel out: -0.80 and 0.80 pass, while -0.80 and 0.81 leave
        // 0.01 and are refused. This is what lets one wheel describe the whole axle from here on.
        if (std::fabs(a.transform[9] + b.transform[9]) > 0.001f ||
            !Near(a.transform[10], b.transform[10]) || !Near(a.transform[11], b.transform[11]))
            return Refuse("Invalid collision model! Wheel position on same axle non symmetric!");
    }
    // Values the update indexes or divides by.
    const int32_t gears = IntWord(settings, 59);
    // The ratio table has five entries, and the gearbox indexes it with the current gear minus
    // one.
    if (gears < 1 || gears > 5)
        return Refuse("Invalid vehicle settings! Gear count outside 1..5!");
    // Gear changes divide by the current gear's ratio. Only the gears in use are checked; the
    // remaining entries are copied as they are.
    for (int g = 0; g < gears; ++g)
        if (Word(settings, 60 + g) == 0.0f || !IsFiniteFloat(Word(settings, 60 + g)))
            return Refuse("Invalid vehicle settings! Zero gear ratio!");
    // Written as a negated comparison so that NaN is refused too.
    if (!(Word(settings, 38) > 0.0f))
        return Refuse("Invalid vehicle settings! Maximum engine speed not positive!");

    PhysicsVehicleParams p;
    p.mass = Word(settings, 1);
    // The centre of mass sits on the centre line, midway between the axles: a front z of -1.4 and
    // a rear z of 1.2 give -0.1. Its height comes from the settings.
    p.centreOfMass = Vec3(0.0f, Word(settings, 2),
                          0.5f * (classes[0][0]->transform[11] + classes[1][0]->transform[11]));
    p.linearDamping = Word(settings, 3);
    for (int i = 0; i < 3; ++i)
        p.chassisTuning3[i] = -Word(settings, 4 + i);
    p.chassisTuning = Word(settings, 7);
    for (int i = 0; i < 5; ++i)
        p.raycastTuning[i] = Word(settings, 8 + i);
    FillAxle(p.front, *classes[0][0], settings, {16, 17, 18, 19, 20, 21});
    FillAxle(p.rear, *classes[1][0], settings, {23, 27, 28, 24, 25, 26});
    // From here angles go from degrees to radians, road speeds from km/h to m/s and engine speeds
    // from rpm to rad/s, so that the update needs no conversions. For example, 90 km/h becomes 25
    // m/s.
    p.steerAngleLow = Word(settings, 29) * kDegToRad;
    p.steerAngleHigh = Word(settings, 30) * kDegToRad;
    p.lowSpeed = Word(settings, 31) * kKmhToMs;
    p.highSpeed = Word(settings, 32) * kKmhToMs;
    p.steerRateLow = Word(settings, 33) * kDegToRad;
    p.steerRateHigh = Word(settings, 34) * kDegToRad;
    p.steerRateBoost = Word(settings, 35) * kDegToRad;
    p.engineFriction = Word(settings, 36);
    p.torqueScale = Word(settings, 37);
    p.maxEngineSpeed = Word(settings, 38) * kRpmToRadS;
    for (int i = 0; i < 20; ++i)
        p.torqueCurve[i] = Word(settings, 39 + i);
    p.gearCount = gears;
    for (int i = 0; i < 5; ++i)
        p.gearRatios[i] = Word(settings, 60 + i);
    p.reverseRatio = Word(settings, 65);
    p.shiftUpSpeed = Word(settings, 66) * kRpmToRadS;
    p.shiftDownSpeed = Word(settings, 67) * kRpmToRadS;
    p.clutchCoupling = Word(settings, 68);
    p.brakeFactor = Word(settings, 69);
    out = p;
    return true;
}

// Samples a table of evenly spaced values with a cubic (Catmull-Rom) that passes through each of
// them. Inputs outside the range take the value at the nearer end, and an empty table gives zero.
float EvaluateCurve(const VehicleCurve& curve, float x)
{
    const int n = curve.count;
    if (n <= 0)
        return 0.0f;
    if (n == 1)
        return curve.values[0];
    x = Clamp(x, curve.minimum, curve.maximum);
    // u is the position in table steps. With 20 values over 0..600 the scale is 19/600, so x = 300
    // gives u = 9.5: halfway between values 9 and 10.
    const float u = (x - curve.minimum) * curve.indexScale;
    int i = static_cast<int>(u);
    if (i < 0)
        i = 0;
    // At the very top u can reach n - 1. Staying on the last segment keeps i + 1 inside the table,
    // and t then becomes 1.
    if (i > n - 2)
        i = n - 2;
    const float t = u - static_cast<float>(i);
    const float p1 = curve.values[i];
    const float p2 = curve.values[i + 1];
    // At either end the missing neighbour is extended in a straight line: first values of 100 and
    // 120 give an assumed 80 before them.
    const float p0 = i > 0 ? curve.values[i - 1] : 2.0f * p1 - p2;
    const float p3 = i + 2 < n ? curve.values[i + 2] : 2.0f * p2 - p1;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
}

// --- The raycaster.

namespace {

// Keeps the closest hit among the objects that pass the filter. The override does not call the
// base test, so Bullet's own filter group and mask play no part in wheel rays.
struct VehicleRayCallback : public btCollisionWorld::ClosestRayResultCallback {
    VehicleRayCallback(const btVector3& from, const btVector3& to, uint32_t kinds, uint32_t mask)
        : ClosestRayResultCallback(from, to), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* candidate =
            static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PhysicsObject* object =
            static_cast<const PhysicsObject*>(candidate->getUserPointer());
        // Bullet objects without a PhysicsObject behind them are passed over, as are objects whose
        // collisions are switched off.
        if (!object || (object->GetFlags() & ObjectFlags::kCollisionsOff))
            return false;
        // The values match QueryKinds. A kinematic body is not a static object to Bullet, so it
        // counts as moving.
        const uint32_t kind = candidate->isStaticObject() ? 1u : 2u;
        return (kind & m_kinds) != 0 && (object->GetGroup() & m_mask) != 0;
    }
    uint32_t m_kinds;
    uint32_t m_mask;
};

}  // namespace

// Bullet calls this for each wheel in turn during its update. A null result means the wheel has no
// ground under it.
void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                btVehicleRaycasterResult& result)
{
    // The slot is taken before the ray is tested, so a miss uses one up as well. That keeps slot
    // numbers equal to wheel numbers: if wheel 1 misses, wheel 2 still records into slot 2.
    const int slot = m_castCount < 4 ? m_castCount++ : -1;
    if (slot >= 0)
        m_hits[slot] = nullptr;
    VehicleRayCallback callback(from, to, m_kinds, m_mask);
    m_world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return nullptr;
    const btRigidBody* body = btRigidBody::upcast(callback.m_collisionObject);
    // A body that gives no contact response, such as a trigger, must not hold up a wheel.
    if (!body || !body->hasContactResponse())
        return nullptr;
    if (slot >= 0)
        m_hits[slot] = const_cast<btRigidBody*>(body);
    result.m_hitPointInWorld = callback.m_hitPointWorld;
    result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
    result.m_distFraction = callback.m_closestHitFraction;
    return const_cast<btRigidBody*>(body);
}

// The brakes are limited first, from the contacts and suspension load of the previous step, and
// then Bullet casts the rays, solves the suspension and applies the forces.
void PhysicsRaycastVehicle::updateVehicle(btScalar step)
{
    for (int i = 0; i < getNumWheels(); ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        if (i < 4 && m_locked[i]) {
            // Bullet looks at a wheel's brake only when its engine force is zero, so without this
            // line a locked wheel would go on driving.
            wheel.m_engineForce = 0;
            wheel.m_brake = kLockBrake;
        }
        // A locked or braking wheel slides at its grip, not harder.
        if (wheel.m_brake > 0)
            wheel.m_brake = btMin(wheel.m_brake, BrakeGripLimit(wheel, step));
    }
    // This has to come before Bullet's update, whose ray casts fill the hit slots for this step.
    m_raycaster->BeginUpdate();
    btRaycastVehicle::updateVehicle(step);
    for (int i = 0; i < getNumWheels() && i < 4; ++i) {
        btWheelInfo::RaycastInfo& info = m_wheelInfo[i].m_raycastInfo;
        // Bullet stores its shared fixed body as the ground of a touching wheel. Putting the real
        // hit in its place lets ReadWheelContact find the object. It is done after the update
        // because Bullet uses its own value in the friction solve.
        if (info.m_isInContact && m_raycaster->Hit(i))
            info.m_groundObject = m_raycaster->Hit(i);
    }
}

// Returns null while the world is stepping. Bullet's vehicle does not own its raycaster, so
// whoever deletes the vehicle must delete the raycaster as well.
PhysicsRaycastVehicle* CreateRaycastVehicle(btDynamicsWorld* world, btRigidBody* chassis)
{
    if (PhysicsState().stepping || !world || !chassis)
        return nullptr;
    VehicleRaycaster* raycaster = new VehicleRaycaster(world, kRayKinds, kRayMask);
    btRaycastVehicle::btVehicleTuning tuning;
    PhysicsRaycastVehicle* vehicle = new PhysicsRaycastVehicle(tuning, chassis, raycaster);
    // Right is x, up is y and the forward axis is z. The car's front points along -z, so a forward
    // speed taken from Bullet's forward vector is negative.
    vehicle->setCoordinateSystem(0, 1, 2);
    return vehicle;
}

void DeleteRaycastVehicle(PhysicsVehicle* vehicle)
{
    if (!vehicle || !vehicle->raycastVehicle)
        return;
    // The body and the raycaster are reached through the vehicle, so both pointers are fetched
    // before it is deleted. The body goes last because the vehicle refers to it.
    PhysicsRaycastVehicle* raycast = vehicle->raycastVehicle;
    btRigidBody* chassis = raycast->getRigidBody();
    VehicleRaycaster* raycaster = raycast->m_raycaster;
    delete raycast;
    delete raycaster;
    vehicle->raycastVehicle = nullptr;
    DeleteRigidBody(chassis);
}

// --- The vehicle.

PhysicsVehicle::PhysicsVehicle() = default;

PhysicsVehicle::~PhysicsVehicle()
{
    DeleteRaycastVehicle(this);
}

// Copies one wheel's contact into its record and returns whether it touches the ground. The
// record's spin must already be that of the same step, because the forward slip is computed from
// it.
bool PhysicsVehicle::ReadWheelContact(int i)
{
    const btWheelInfo& bw = raycastVehicle->getWheelInfo(i);
    VehicleWheelInfo& w = wheels[i];
    const btWheelInfo::RaycastInfo& ri = bw.m_raycastInfo;
    w.inContact = ri.m_isInContact ? 1 : 0;
    w.forwardSlip = 0.0f;
    w.sideSlip = 0.0f;
    if (!w.inContact) {
        w.groundObject = nullptr;
        w.contactPoint = Vec3();
        w.contactNormal = Vec3();
        w.contactVelocity = Vec3();
        w.compression = bw.m_suspensionRestLength1;
        return false;
    }
    const btCollisionObject* ground = static_cast<const btCollisionObject*>(ri.m_groundObject);
    w.groundObject = ground ? static_cast<PhysicsObject*>(ground->getUserPointer()) : nullptr;
    w.contactPoint = ToVec3(ri.m_contactPointWS);
    w.contactNormal = ToVec3(ri.m_contactNormalWS);
    w.contactVelocity = chassis->GetVelocityAtPoint(w.contactPoint);
    // The amount by which the spring is pressed in: a rest length of 0.30 and a current length of
    // 0.22 give 0.08.
    w.compression = bw.m_suspensionRestLength1 - ri.m_suspensionLength;
    // The steered axle in the world (the wheel frame's right column is the
    // negated axle) and the rolling direction on the ground under it.
    btVector3 axle = -bw.m_worldTransform.getBasis().getColumn(0);
    if (axle.length2() > btScalar(1e-12))
        axle.normalize();
    // With an upward normal and an axle along +x this gives -z, the front of the chassis.
    btVector3 forward = ri.m_contactNormalWS.cross(axle);
    if (forward.length2() > btScalar(1e-12))
        forward.normalize();
    const btVector3 velocity = ToBt(w.contactVelocity);
    // Ground speed minus rim speed. At 20 m/s, a spin of 60 and a radius of 0.35 give 20 - 21 =
    // -1, so a wheel that spins faster than the road passes has negative slip.
    w.forwardSlip = static_cast<float>(velocity.dot(forward)) - w.spin * w.radius;
    w.sideSlip = static_cast<float>(velocity.dot(axle));
    return true;
}

// Moves the steering angle towards the input by at most one step's rate, then splits it between
// the two front wheels. Both the largest angle and the rate depend on speed.
void PhysicsVehicle::UpdateSteering(float input, bool boost)
{
    const btRigidBody* body = raycastVehicle->getRigidBody();
    float v = std::fabs(body->getLinearVelocity().dot(raycastVehicle->getForwardVector()));
    v = Clamp(v, lowSpeed, highSpeed);
    // Equal speeds (or low above high) give the low-speed values.
    const float t = highSpeed > lowSpeed ? (v - lowSpeed) / (highSpeed - lowSpeed) : 0.0f;
    // Halfway between the low and high speed, limits of 0.6 and 0.2 give 0.4. The boost rate
    // replaces the blended rate but not the limit.
    steerLimit = steerAngleLow + t * (steerAngleHigh - steerAngleLow);
    const float rate =
        (boost ? steerRateBoost : steerRateLow + t * (steerRateHigh - steerRateLow)) * (1.0f / 64.0f);
    if (input != 0.0f) {
        const float target = steerLimit * input;
        const float delta = target - steerAngle;
        // Landing exactly on the target when it is within one step's reach keeps the angle from
        // swinging around it. The return to centre below does the same with zero.
        if (std::fabs(delta) <= rate)
            steerAngle = target;
        else
            steerAngle += delta > 0.0f ? rate : -rate;
    } else if (std::fabs(steerAngle) > 0.000001f) {
        if (std::fabs(steerAngle) <= rate)
            steerAngle = 0.0f;
        else
            steerAngle += steerAngle > 0.0f ? -rate : rate;
    }
    const float tanAngle = std::tan(steerAngle);
    // The wheel on the inside of the turn gets the larger value. With x = 0.75, dz = -2.5 and a
    // tangent of 0.4, m is -0.12, so wheel 0 gets 0.4 / 1.12 = 0.357 and wheel 1 gets 0.4 / 0.88 =
    // 0.455. The rear wheels do not steer.
    const float dz = wheels[0].connectionPoint.z - wheels[2].connectionPoint.z;
    const float m = dz != 0.0f ? (wheels[0].connectionPoint.x / dz) * tanAngle : 0.0f;
    steerTangents[0] = tanAngle / (1.0f - m);
    steerTangents[1] = tanAngle / (1.0f + m);
    steerTangents[2] = 0.0f;
    steerTangents[3] = 0.0f;
}

// One control step at a fixed rate of 64 per second; the factors of 64 and 1/64 below depend on
// that rate. The pedal value is positive for forward and negative for backward, and the current
// gear decides whether it means throttle or brake. The numbered parts pass gear, stopped and
// accelerator to one another, so their order matters.
void PhysicsVehicle::Update(float a, float steeringIn, bool boost)
{
    if (!raycastVehicle || !chassis)
        return;
    btRigidBody* body = raycastVehicle->getRigidBody();

    // 1. Bullet's wheel state into the records.
    int inContact = 0;
    for (int i = 0; i < 4 && i < raycastVehicle->getNumWheels(); ++i) {
        btWheelInfo& bw = raycastVehicle->getWheelInfo(i);
        VehicleWheelInfo& w = wheels[i];
        // Bullet's angle keeps growing; keep it within one turn.
        bw.m_rotation = std::fmod(bw.m_rotation, kTwoPi);
        // fmod keeps the sign of its input, so an angle below zero is brought up into 0..2 pi.
        if (bw.m_rotation < 0)
            bw.m_rotation += kTwoPi;
        w.previousRotation = w.rotation;
        w.rotation = bw.m_rotation;
        // Bullet's rotation falls when the wheel rolls forward, hence the sign. This must be set
        // before ReadWheelContact, which uses it.
        w.spin = -bw.m_deltaRotation * 64.0f;
        // Moves the previous angle by a turn where the wrap fell between the two, so that blending
        // from it follows the real direction. Rolling forward from 0.1 to 6.2, the previous angle
        // becomes 6.38 and the change is -0.18 instead of +6.1.
        if (w.spin > 0.0f && w.previousRotation < w.rotation)
            w.previousRotation += kTwoPi;
        else if (w.spin <= 0.0f && w.previousRotation > w.rotation)
            w.previousRotation -= kTwoPi;
        if (ReadWheelContact(i))
            ++inContact;
        w.skidInfo = bw.m_skidInfo;
    }

    // 2. Inputs.
    const float s = body->getLinearVelocity().dot(raycastVehicle->getForwardVector());
    throttle = 0.0f;
    brake = 0.0f;
    steeringInput = Clamp(steeringIn, -1.0f, 1.0f);
    reverseRequest = 0;
    UpdateSteering(steeringInput, boost);

    // 3. Pedal.
    if (gear == 0) {
        // In neutral both pedal directions are throttle, and reverseRequest remembers which gear
        // part 5 has to engage.
        if (a > 0.0f) {
            throttle = a;
        } else if (a < 0.0f) {
            throttle = -a;
            reverseRequest = 1;
        }
    } else if (gear > 0) {
        if (a > 0.0f)
            throttle = a;
        else if (a < 0.0f)
            brake = -a;
    } else {
        if (a < 0.0f)
            throttle = -a;
        else if (a > 0.0f)
            brake = a;
    }

    // 4. Near standstill the gearbox lets go.
    if (std::fabs(s) <= 1.0f) {
        // This is how a held brake turns into reverse. At 1 m/s or less the pedal still counts as
        // brake in this call but the gear drops to neutral, so the next call reads the same pedal
        // as reverse throttle.
        if (a == 0.0f || (gear > 0 && a < 0.0f) || (gear < 0 && a > 0.0f))
            gear = 0;
    }

    // 5. Engine state.
    accelerator = throttle;
    reverseValue = 0.0f;
    if (engineOff) {
        stopped = 1;
        gear = 0;
    } else if (throttle <= 0.0f) {
        // Releasing the pedal while in gear does not set stopped, so the car coasts against the
        // engine.
        if (gear == 0)
            stopped = 1;
    } else {
        stopped = 0;
        if (gear == 0)
            gear = reverseRequest ? -1 : 1;
        // In reverse the pedal passes through reverseValue, and part 6 hands it back to the
        // accelerator, which is what the engine formula reads.
        if (gear < 0) {
            reverseValue = throttle;
            accelerator = 0.0f;
        }
    }

    // 6. Gear changes.
    if (gear < 0) {
        if (accelerator > 0.0f)
            gear = 1;
        else
            accelerator = reverseValue;
    } else if (gear > 0) {
        if (reverseValue > 0.0f) {
            gear = -1;
            accelerator = reverseValue;
        } else if (!engineOff) {
            // Shifting up needs all four wheels on the ground, so that wheels racing in the air do
            // not change gear. The speed is rescaled to suit the new ratio: from ratio 3.0 to 2.0,
            // 600 becomes 400. At most one change happens per call.
            if (engineSpeed > shiftUpSpeed && inContact == 4 && gear < gearCount) {
                engineSpeed *= gearRatios[gear] / gearRatios[gear - 1];
                ++gear;
            } else if (engineSpeed < shiftDownSpeed && gear > 1) {
                engineSpeed *= gearRatios[gear - 2] / gearRatios[gear - 1];
                --gear;
            }
        }
    }

    // 7. Wheel spin; braking near standstill stops the drive.
    drivingGear = gear;
    float wheelSpin;
    // The handbrake locks the rear wheels in part 11, so only the front pair then tells how fast
    // the car rolls.
    if (handbrake) {
        wheelSpin = 0.5f * (wheels[0].spin + wheels[1].spin);
        raycastVehicle->m_handbrakeOff = 0;
    } else {
        wheelSpin = 0.25f * (wheels[0].spin + wheels[1].spin + wheels[2].spin + wheels[3].spin);
        raycastVehicle->m_handbrakeOff = 1;
    }
    // Setting stopped makes part 11 lock all four wheels in this same call. For a wheel of radius
    // 0.35, a spin of 20 is 7 m/s.
    if (brake > 0.0f && wheelSpin < 20.0f) {
        stopped = 1;
        gear = 0;
        drivingGear = 0;
    }

    // 8. Clutch.
    float driveForce = 0.0f;
    clutchTorque = 0.0f;
    // The clutch torque grows with the gap between the engine speed and the wheel speed seen
    // through the gear. For r = 10, a wheel spin of 30, an engine speed of 400 and a coupling of
    // 0.5 it is (400 - 300) * 0.5 = 50. Part 10 takes the same torque off the engine. In neutral
    // both values stay zero.
    if (drivingGear >= 1) {
        float ratio = gearRatios[drivingGear - 1];
        if (drivingGear == 3 && boost)
            ratio *= 0.9f;
        const float r = finalDrive * ratio;
        clutchTorque = (engineSpeed - r * wheelSpin) * clutchCoupling;
        driveForce = clutchTorque * ratio;
    } else if (drivingGear < 0) {
        // Nothing here flips a sign for reverse: the sign of reverseRatio alone decides which way
        // the torque pushes the wheels.
        const float r = reverseRatio;
        clutchTorque = (engineSpeed - r * wheelSpin) * clutchCoupling;
        driveForce = clutchTorque * reverseRatio;
    }

    // 9. Traction in the low gears.
    float scale = torqueScale;
    // This scales how quickly the engine speed changes in part 10. The drive force for this call
    // is already computed and is not touched. Gears above third and reverse use the plain
    // torqueScale.
    if (drivingGear >= 1 && drivingGear <= 3 && accelerator > 0.0f) {
        static constexpr float kNormal[3] = {1.0f, 0.4f, 0.1f};
        static constexpr float kBoost[3] = {1.1f, 1.0f, 0.8f};
        scale *= boost ? kBoost[drivingGear - 1] : kNormal[drivingGear - 1];
    }

    // 10. Engine speed.
    engineSpeed += (EvaluateCurve(curve, engineSpeed) * accelerator -
                    (engineFriction * accelerator + (1.0f - accelerator) * 0.4f) * engineSpeed -
                    clutchTorque) *
                   scale * (1.0f / 64.0f);
    if (engineSpeed > maxEngineSpeed)
        engineSpeed = maxEngineSpeed;
    // There is no idling: with the pedal released, the engine falls to zero and into neutral once
    // it is below 500 rpm, and the next throttle engages first or reverse again.
    if (accelerator == 0.0f && engineSpeed < kIdleSpeed) {
        engineSpeed = 0.0f;
        gear = 0;
    }

    // 11. Wheels.
    brakeForce = brakeFactor * brake;
    for (int i = 0; i < 4 && i < raycastVehicle->getNumWheels(); ++i) {
        VehicleWheelInfo& w = wheels[i];
        // A blocked wheel is locked whatever the car does; the others follow stopped, and the
        // handbrake then adds the rear pair.
        w.locked = w.blocked ? 1 : stopped;
        if (handbrake && i >= 2)
            w.locked = 1;
        // PhysicsRaycastVehicle acts on these flags in its update, where a locked wheel loses its
        // engine force and brakes up to its grip.
        raycastVehicle->m_locked[i] = w.locked;
        btWheelInfo& bw = raycastVehicle->getWheelInfo(i);
        bw.m_steering = steerTangents[i];
        // Positive drives toward the steered front (chassis -z).
        bw.m_engineForce = 0.25f * driveForce;
        bw.m_brake = brakeForce;
    }

    // 12. Air control.
    if (inContact == 0 && steeringInput != 0.0f) {
        // The height of the chassis' up axis: 1 upright, 0 on its side and -1 upside down, where
        // the torque changes direction. Half steering input on an upright car gives 500 about the
        // vertical.
        const float upY = body->getWorldTransform().getBasis()[1][1];
        const btVector3 torque(0, steeringInput * 1000.0f * upY, 0);
        body->applyTorque(torque * body->getAngularFactor());
        body->activate();
    }
}

// Meant for after Bullet's step: it copies the forces as the step left them, so a locked wheel
// shows zero drive and a brake already limited by grip. The rotation angles are left to Update.
void PhysicsVehicle::SyncWheels()
{
    if (!raycastVehicle)
        return;
    for (int i = 0; i < 4 && i < raycastVehicle->getNumWheels(); ++i) {
        const btWheelInfo& bw = raycastVehicle->getWheelInfo(i);
        wheels[i].driveForce = bw.m_engineForce;
        wheels[i].brakeForce = bw.m_brake;
        wheels[i].skidInfo = bw.m_skidInfo;
        // The contacts of the step just taken (the next update reads them
        // again before it drives).
        if (chassis) {
            wheels[i].spin = -bw.m_deltaRotation * 64.0f;
            ReadWheelContact(i);
        }
    }
}

bool PhysicsVehicle::GetWheelInfo(int index, VehicleWheelInfo& out) const
{
    if (index < 0 || index > 3) {
        VK2_ERROR("PhysicsVehicle::GetWheelInfo: wheel %d is outside 0..3", index);
        return false;
    }
    // A caller on a thread without access gets a default record, yet the call still returns true.
    // Only a bad index returns false, and that leaves the output untouched.
    out = PhysicsThreadAllowed() ? wheels[index] : VehicleWheelInfo();
    return true;
}

// The factor applies to the radius saved at the first shrink, so repeated calls do not add up: a
// radius of 0.4 shrunk by 0.5 and then by 0.75 ends at 0.3, not 0.15.
void PhysicsVehicle::ShrinkWheel(int index, float factor)
{
    if (index < 0 || index > 3)
        return;
    VehicleWheelInfo& w = wheels[index];
    if (!w.shrunk) {
        w.savedRadius = w.radius;
        w.shrunk = 1;
    }
    w.radius = w.savedRadius * factor;
    if (raycastVehicle && index < raycastVehicle->getNumWheels())
        raycastVehicle->getWheelInfo(index).m_wheelsRadius = w.radius;
}

// Does nothing for a wheel that is not shrunk, because its saved radius need not hold a usable
// value.
void PhysicsVehicle::RestoreWheelRadius(int index)
{
    if (index < 0 || index > 3 || !wheels[index].shrunk)
        return;
    VehicleWheelInfo& w = wheels[index];
    w.radius = w.savedRadius;
    w.shrunk = 0;
    if (raycastVehicle && index < raycastVehicle->getNumWheels())
        raycastVehicle->getWheelInfo(index).m_wheelsRadius = w.radius;
}

// Replaces the first four values and keeps the fifth, the rear grip.
void PhysicsVehicle::SetTuning(float a, float b, float c, float d)
{
    if (!PhysicsThreadAllowed() || !raycastVehicle)
        return;
    float* t = raycastVehicle->m_raycastTuning;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    t[3] = d;
    ApplyTuning();
}

void PhysicsVehicle::SetTuning5(float e)
{
    if (!PhysicsThreadAllowed() || !raycastVehicle)
        return;
    raycastVehicle->m_raycastTuning[4] = e;
    ApplyTuning();
}

void PhysicsVehicle::ApplyTuning()
{
    if (!raycastVehicle)
        return;
    // The first two raycast values are the suspension travel (cm) and the
    // largest suspension force; a value that is not positive keeps Bullet's
    // default. The third and fourth are kept for the vehicle code.
    const float* t = raycastVehicle->m_raycastTuning;
    // A freshly built tuning record is the source of Bullet's default limits.
    btRaycastVehicle::btVehicleTuning defaults;
    // The fifth value scales the rear wheels' grip (the vehicle lowers it
    // for a handbrake turn); one that is not a positive number leaves the
    // grip as built.
    const float rearGrip = t[4] > 0.0f && IsFiniteFloat(t[4]) ? t[4] : 1.0f;
    for (int i = 0; i < raycastVehicle->getNumWheels(); ++i) {
        btWheelInfo& bw = raycastVehicle->getWheelInfo(i);
        bw.m_maxSuspensionTravelCm = t[0] > 0.0f ? t[0] : defaults.m_maxSuspensionTravelCm;
        bw.m_maxSuspensionForce = t[1] > 0.0f ? t[1] : defaults.m_maxSuspensionForce;
        // The grip is computed from the record's built value, not from Bullet's current one, so
        // repeated calls do not compound: 1.5 with a factor of 0.6 gives 0.9, and a factor of 1
        // brings back 1.5.
        if (i < 4)
            bw.m_frictionSlip = wheels[i].frictionSlip * (i >= 2 ? rearGrip : 1.0f);
    }
}

// --- The controller.

PhysicsController::~PhysicsController()
{
    // The controller refers to the ghost, so it goes first. The shape belongs to this record too,
    // and its pointer has to be read before the ghost is deleted.
    delete controller;
    controller = nullptr;
    if (ghost) {
        btCollisionShape* shape = ghost->getCollisionShape();
        delete ghost;
        ghost = nullptr;
        delete shape;
    }
}

void PhysicsController::Teleport(const Vec3& position)
{
    if (!PhysicsThreadAllowed() || !ghost)
        return;
    if (!IsFiniteVec3(position)) {
        VK2_ERROR("%s: NaN or INF!", "vk2::PhysicsController::Teleport");
        return;
    }
    // Starting from the current transform keeps the ghost's rotation; only the origin changes.
    btTransform t = ghost->getWorldTransform();
    t.setOrigin(ToBt(position));
    ghost->setWorldTransform(t);
}

// --- World factories and removal.

namespace {

// Adds one wheel to Bullet and fills the matching record. Bullet appends wheels, so the calls must
// come in index order for both to describe the same wheel. The connection point is relative to the
// centre of mass.
void SetupVehicleWheel(int index, PhysicsVehicle& vehicle, const VehicleAxleParams& axle,
                       const Vec3& connection)
{
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = axle.stiffness;
    tuning.m_suspensionCompression = axle.damping;
    tuning.m_suspensionDamping = axle.damping;
    tuning.m_frictionSlip = axle.frictionSlip;
    btWheelInfo& bw = vehicle.raycastVehicle->addWheel(
        ToBt(connection), btVector3(0, -1, 0), btVector3(1, 0, 0), axle.restLength, axle.radius,
        tuning, index < 2);
    bw.m_raycastInfo.m_groundObject = nullptr;
    bw.m_rollInfluence = axle.rollInfluence;
    VehicleWheelInfo& w = vehicle.wheels[index];
    w.radius = axle.radius;
    w.connectionPoint = connection;
    w.axle = Vec3(1.0f, 0.0f, 0.0f);
    w.direction = Vec3(0.0f, -1.0f, 0.0f);
    w.restLength = axle.restLength;
    w.mass = axle.wheelMass;
    // The inertia of a solid disc: mass 20 and radius 0.35 give 1.225, so the inverse is about
    // 0.816. A wheel without mass gets zero instead of a division by zero.
    w.inverseInertia =
        axle.wheelMass != 0.0f ? 1.0f / (0.5f * axle.wheelMass * axle.radius * axle.radius) : 0.0f;
    w.frictionSlip = axle.frictionSlip;
    w.rollInfluence = axle.rollInfluence;
    w.stiffness = axle.stiffness;
    w.damping = axle.damping;
    w.compression = axle.restLength;
}

}  // namespace

// Returns null while the world is stepping, without a world, or when the body, raycast vehicle or
// a pool slot cannot be had; whatever was already made is then released.
PhysicsVehicle* PhysicsWorld::CreateVehicle(const Matrix44& transform,
                                            const CollisionBodyRecord& record,
                                            const PhysicsVehicleParams& params,
                                            PhysicsMaterial* material)
{
    PhysicsWorldState& s = PhysicsState();
    if (s.stepping || !s.world)
        return nullptr;
    btTransform bodyOffset = btTransform::getIdentity();
    bodyOffset.setOrigin(ToBt(params.centreOfMass));
    PhysicsMotionState* motionState =
        new PhysicsMotionState(bodyOffset, Matrix44ToBtTransform(transform));
    PhysicsCompoundShape* compound = new PhysicsCompoundShape();
    for (int i = 0; i < record.shapeCount; ++i) {
        const CollisionShapeRecord& shape = record.firstShape[i];
        // Wheels are simulated by rays, so their shapes do not become part of the chassis.
        if (shape.type == CollisionShapeType::kWheel)
            continue;
        btCollisionShape* child = ShapeFromRecord(shape, 0.04f);
        if (!child)
            continue;
        btTransform frame = Transform3x4ToBtTransform(shape.transform);
        // The body's origin is its centre of mass, so each shape moves the opposite way: a shape
        // at z = 0.5 with the centre at z = -0.1 ends up at 0.6.
        frame.setOrigin(frame.getOrigin() - ToBt(params.centreOfMass));
        compound->addChildShape(frame, child);
    }
    btRigidBody* body = CreateRigidBody(
        motionState, material ? material : DefaultMaterial(), compound, params.mass);
    // No body took over the motion state and the compound, so both are released here.
    if (!body) {
        delete motionState;
        DeleteCollisionShape(compound);
        return nullptr;
    }
    body->setDamping(params.linearDamping, 0.0f);
    // A sleeping body would ignore the wheels, so the chassis is kept from ever falling asleep.
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setCollisionFlags(body->getCollisionFlags() |
                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);

    PhysicsRaycastVehicle* raycast = CreateRaycastVehicle(s.world, body);
    void* objectItem = AllocPhysicsObject();
    void* vehicleItem = s.vehiclePool.Alloc();
    // The three are checked together and each one that succeeded is undone. No PhysicsVehicle
    // exists yet to own the raycast vehicle, so it and its raycaster are deleted directly.
    if (!raycast || !objectItem || !vehicleItem) {
        if (raycast) {
            delete raycast->m_raycaster;
            delete raycast;
        }
        if (objectItem)
            s.objectPool.Free(objectItem);
        if (vehicleItem)
            s.vehiclePool.Free(vehicleItem);
        DeleteRigidBody(body);
        return nullptr;
    }

    PhysicsObject* chassis = new (objectItem) PhysicsObject();
    chassis->AttachBody(body);
    chassis->SetGroupAndMask(1u << kChassisGroup, s.groupMasks[kChassisGroup]);
    // Bullet gives the body the world's gravity here, so the 1.5 factor below has to come later:
    // -10 becomes -15.
    s.world->addRigidBody(body);
    chassis->AddFlags(ObjectFlags::kVehicleChassis);

    PhysicsVehicle* vehicle = new (vehicleItem) PhysicsVehicle();
    vehicle->pending = 0;
    vehicle->raycastVehicle = raycast;
    s.world->addVehicle(raycast);
    // Vehicles fall with 1.5 g. (Bullet's raycast vehicle is an action, so
    // it joins the world once, as a vehicle.)
    body->setGravity(body->getGravity() * btScalar(1.5));

    vehicle->chassis = chassis;
    vehicle->steerAngleHigh = params.steerAngleHigh;
    vehicle->steerAngleLow = params.steerAngleLow;
    vehicle->lowSpeed = params.lowSpeed;
    vehicle->highSpeed = params.highSpeed;
    vehicle->steerRateHigh = params.steerRateHigh;
    vehicle->steerRateLow = params.steerRateLow;
    vehicle->steerRateBoost = params.steerRateBoost;
    vehicle->engineFriction = params.engineFriction;
    vehicle->torqueScale = params.torqueScale;
    vehicle->maxEngineSpeed = params.maxEngineSpeed;
    vehicle->clutchCoupling = params.clutchCoupling;
    vehicle->shiftUpSpeed = params.shiftUpSpeed;
    vehicle->shiftDownSpeed = params.shiftDownSpeed;
    // Repeats the limit for parameters that did not come through BuildVehicleParams, since the
    // gearbox indexes the ratio table by gear.
    vehicle->gearCount = params.gearCount < 1 ? 1 : (params.gearCount > 5 ? 5 : params.gearCount);
    for (int i = 0; i < 5; ++i)
        vehicle->gearRatios[i] = params.gearRatios[i];
    vehicle->reverseRatio = params.reverseRatio;
    vehicle->brakeFactor = params.brakeFactor;
    vehicle->curve.count = 20;
    for (int i = 0; i < 20; ++i)
        vehicle->curve.values[i] = params.torqueCurve[i];
    vehicle->curve.minimum = 0.0f;
    // Twenty values make 19 intervals. Ending just short of the top speed keeps the sample
    // position below 19.
    vehicle->curve.maximum = params.maxEngineSpeed - 0.001f;
    vehicle->curve.indexScale = params.maxEngineSpeed > 0.0f ? 19.0f / params.maxEngineSpeed : 0.0f;

    for (int i = 0; i < 5; ++i)
        raycast->m_raycastTuning[i] = params.raycastTuning[i];
    raycast->m_chassisTuning = params.chassisTuning;
    for (int i = 0; i < 3; ++i)
        raycast->m_chassisTuning3[i] = params.chassisTuning3[i];

    const Vec3& com = params.centreOfMass;
    const VehicleAxleParams* axles[2] = {&params.front, &params.rear};
    // This order gives front 0 and 1, then rear 2 and 3, with the even wheel on the +x side.
    // Steering, handbrake and rear grip all depend on it. Negating x mirrors the point exactly as
    // long as the centre of mass lies on the centre line.
    for (int a = 0; a < 2; ++a) {
        const VehicleAxleParams& axle = *axles[a];
        const Vec3 point(axle.halfTrack - com.x, axle.y - com.y, axle.z - com.z);
        SetupVehicleWheel(2 * a, *vehicle, axle, point);
        SetupVehicleWheel(2 * a + 1, *vehicle, axle, Vec3(-point.x, point.y, point.z));
    }
    // Needs both the raycast tuning values and the four wheels, so it follows them.
    vehicle->ApplyTuning();

    // The chassis' box covers the space the wheels sweep.
    const btScalar big = btScalar(3.4028235e38);
    btVector3 boxMin(big, big, big);
    btVector3 boxMax(-big, -big, -big);
    for (int i = 0; i < raycast->getNumWheels(); ++i) {
        raycast->updateWheelTransform(i, false);
        const btWheelInfo& bw = raycast->getWheelInfo(i);
        const btScalar L = bw.m_suspensionRestLength1;
        const btScalar r = bw.m_wheelsRadius;
        // The box is centred halfway down the suspension and reaches one radius beyond both ends
        // of it. A rest length of 0.3 and a radius of 0.35 give a half height of 0.15 + 0.35 =
        // 0.5.
        const btVector3 c = bw.m_chassisConnectionPointCS + bw.m_wheelDirectionCS * (L * 0.5f);
        const btVector3 extent(r, L * 0.5f + r, r);
        boxMin.setMin(c - extent);
        boxMax.setMax(c + extent);
    }
    compound->m_extraMin = boxMin;
    compound->m_extraMax = boxMax;
    compound->m_vehicle = raycast;
    // The body entered the world with the box of its shapes alone, so the local box is rebuilt
    // with the wheel space first and the world's copy is refreshed from it.
    compound->recalculateLocalAabb();
    s.world->updateSingleAabb(body);

    s.vehicles.PushBack(vehicle);
    return vehicle;
}

// Takes the vehicle out of the world at once but deletes nothing; vehicle and chassis wait in the
// pending lists. The pending flag makes a second call harmless.
void PhysicsWorld::RemoveVehicle(PhysicsVehicle* vehicle)
{
    PhysicsWorldState& s = PhysicsState();
    if (!vehicle || vehicle->pending)
        return;
    PhysicsObject* chassis = vehicle->chassis;
    if (chassis)
        s.interpolation.RemoveValueSwap(chassis);
    s.vehicles.RemoveValueSwap(vehicle);
    vehicle->pending = 1;
    if (chassis)
        chassis->SetRemovalPending(true);
    if (s.world && vehicle->raycastVehicle) {
        btRigidBody* body = vehicle->raycastVehicle->getRigidBody();
        // A body without a broadphase handle is not in the world and must not be removed from it.
        if (body->getBroadphaseHandle())
            s.world->removeRigidBody(body);
        s.world->removeVehicle(vehicle->raycastVehicle);
    }
    s.pendingVehicles.PushBack(vehicle);
    if (chassis) {
        chassis->SetFlags(chassis->GetFlags() & ~ObjectFlags::kVehicleChassis);
        // The chassis object lets go of the body, which remains reachable through the raycast
        // vehicle and is deleted with it.
        chassis->DetachBody();
        s.pendingObjects.PushBack(chassis);
    }
}

// Takes ownership of the shape in every case: it is deleted when no controller can be made, and
// otherwise by the controller's destructor.
PhysicsController* PhysicsWorld::CreateController(btConvexShape* shape, const Vec3& position,
                                                  float stepHeight)
{
    PhysicsWorldState& s = PhysicsState();
    if (!shape)
        return nullptr;
    void* item = (s.stepping || !s.world) ? nullptr : s.controllerPool.Alloc();
    if (!item) {
        delete shape;
        return nullptr;
    }
    PhysicsController* record = new (item) PhysicsController();
    record->ghost = new btPairCachingGhostObject();
    btTransform t = btTransform::getIdentity();
    t.setOrigin(ToBt(position));
    record->ghost->setWorldTransform(t);
    record->ghost->setCollisionShape(shape);
    record->ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    record->controller = new btKinematicCharacterController(record->ghost, shape, stepHeight,
                                                           btVector3(0, 1, 0));
    // The ghost is set to meet static and default bodies, but not other characters.
    s.world->addCollisionObject(record->ghost, btBroadphaseProxy::CharacterFilter,
                                btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
    s.world->addCharacter(record->controller);
    record->addedToWorld = 1;
    return record;
}

// Like vehicles, a controller leaves the world now and is only queued. The destructor does not
// touch the world, so this has to happen before it runs.
void PhysicsWorld::RemoveController(PhysicsController* record)
{
    PhysicsWorldState& s = PhysicsState();
    if (!record || record->pending)
        return;
    record->pending = 1;
    if (s.world && record->addedToWorld) {
        if (record->controller)
            s.world->removeCharacter(record->controller);
        if (record->ghost)
            s.world->removeCollisionObject(record->ghost);
        record->addedToWorld = 0;
    }
    s.pendingControllers.PushBack(record);
}

// Builds from the model's first body, the same one BuildVehicleParams reads, so the parameters
// should come from the same model. A model without bodies gives null.
PhysicsVehicle* CreateVehicleBody(const CollisionModel& model, PhysicsMaterial* material,
                                  const Matrix44& transform, const PhysicsVehicleParams& params)
{
    if (model.BodyCount() < 1)
        return nullptr;
    return PhysicsWorld::CreateVehicle(transform, model.Body(0), params, material);
}

}  // namespace vk2
