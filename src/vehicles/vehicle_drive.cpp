// The driving simulation: the inputs applied before each physics sub-step,
// the wheels read after it, boost fuel, righting, the air and slide states,
// the player's controls and the physics passes over the vehicle list.
#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/physics_shared.h"
#include "entity/scene_physics_entity.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_ai_list.h"
#include "vehicles/vehicle_drive_math.h"

namespace vk2::ai {

namespace {

// Couples the driver's inputs to the physics world around each sub-step. The pre-step pass turns
// throttle, steering, boost, righting and handicap into drivetrain settings, forces and torques;
// the post-step pass reads back the body's velocity and the wheels' contacts. The contact count it
// leaves behind feeds the next pre-step as well as the per-think tilt, air and slide states, so
// those work on the latest finished step. In turn the think methods set flags such as flipping and
// airborne, which hold for the sub-steps that follow.
constexpr float kRadSToRpm = 9.549296f;
constexpr float kHalfPi = 1.5707963f;
constexpr float kRadToDeg = 57.29577951f;

// A row of the rotation part is one body axis in world space, so a dot product with it gives a
// world vector's component along that axis.
Vec3 Row(const Matrix44& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// The body's current transform (the motion state's, fresh within a step).
Matrix44 BodyTransform(PhysicsObject* body)
{
    Matrix44 m;
    body->GetTransform(m);
    return m;
}

// A vehicle the passes drive: listed, not removed, with an awake dynamic
// body and a physics vehicle.
bool TakesPhysicsSteps(Vehicle* v)
{
    if (!v || v->IsRemoved() || !v->GetPhysicsVehicle())
        return false;
    PhysicsObject* body = v->GetPhysicsObject();
    // A sleeping body is skipped by both passes, so its contact count and velocity keep the values
    // of its last awake step.
    return body && body->GetBody() && (body->GetFlags() & ObjectFlags::kDynamic) && !body->IsSleeping() && !body->IsStaticOrKinematic();
}

float SettingsOr(const VehicleSettings* s, float VehicleSettings::*field, float fallback)
{
    return s ? s->*field : fallback;
}

}  // namespace

// --- Read-outs.

float Vehicle::GetEngineRpm() const
{
    if (!physicsVehicle)
        return 1000.0f;
    // The engine speed is in radians per second: 100 gives about 955 rpm, which is lifted to 1000.
    // UpdateLights compares the result with exactly 1000 to recognise idling, so this floor and
    // its kIdleRpm must stay equal.
    const float rpm = std::fmax(physicsVehicle->engineSpeed * kRadSToRpm, 1000.0f);
    return std::fmin(rpm, physicsVehicle->maxEngineSpeed * kRadSToRpm);
}

float Vehicle::GetEngineMaxRpm() const
{
    return physicsVehicle ? physicsVehicle->maxEngineSpeed * kRadSToRpm : 8000.0f;
}

int Vehicle::GetEngineGear() const { return physicsVehicle ? physicsVehicle->gear : 0; }

float Vehicle::GetForwardSpeedKmh() const
{
    if (!m_physicsObject || !m_physicsObject->GetBody())
        return 0.0f;
    Matrix44 m;
    m_physicsObject->GetTransform(m);
    // Forward is the negative z axis, hence the minus sign; 10 metres per second forward reads as
    // 36 and reversing gives a negative value.
    return -Dot(m_physicsObject->GetLinearVelocity(), Row(m, 2)) * 3.6f;
}

float Vehicle::GetEffectiveHandicap() const
{
    // A larger handicap means a slower vehicle, because GearScaleOfHandicap inverts it: 1.25
    // becomes a final drive of 0.8.
    return weakness ? handicapCoef * cvars::veh_weaknessMult.GetFloat() : handicapCoef;
}

bool Vehicle::IsParalyzed() const { return GameClock::gameTime < paralyzeUntil; }

// The y part of the up axis is the cosine of the tilt, so this limit means 135 degrees or more
// from upright.
bool Vehicle::IsUpsideDown() { return wheelsInContact == 0 && GetWorldTransform().m[1][1] <= -0.7071067811f; }

// --- Boost.

bool Vehicle::IsBoostActive() const
{
    // UpdateBoost and ApplyControls share this test, so fuel and thrust follow the same
    // conditions. The lock keeps an emptied tank out of use until it has refilled to boostEmpty,
    // and a negative gear rules boost out.
    return boostRequested && !boostLocked && boostFuel > 0.0f && !weakness && !brake && !IsDead() && !fullyBroken &&
           m_physicsObject && m_physicsObject->GetBody() && physicsVehicle && physicsVehicle->gear >= 0 &&
           !IsParalyzed();
}

void Vehicle::UpdateBoost()
{
    drive::BoostTank tank{boostFuel, boostLocked};
    // With 0.5 fuel, a consumption of 20 and a delta of 0.05, the tank would fall to -0.5; it is
    // set to 0 and locked. Without the lock, a held boost button would burn each trickle of refill
    // at once. The tank does not refill while braking.
    drive::UpdateBoostTank(tank, IsBoostActive(), brake, GameClock::delta, boostConsumption, boostAccumulate,
                           boostEmpty, cvars::veh_infiniteBoost.GetInt() != 0);
    boostFuel = tank.fuel;
    boostLocked = tank.locked;
}

// --- Tilt, righting, air and slides (each think).

void Vehicle::UpdateCantedTime()
{
    // Below 0.1 the vehicle leans more than about 84 degrees and counts as canted even if a wheel
    // touches; below 0.33, about 71 degrees, it counts only with no wheel in contact. One think
    // outside these limits, or in the air, restarts the timer.
    const float upY = GetWorldTransform().m[1][1];
    if (!airborne && (upY < 0.1f || (upY < 0.33f && wheelsInContact == 0)))
        cantedTime += GameClock::delta;
    else
        cantedTime = 0.0f;
}

void Vehicle::UpdateRighting()
{
    const float now = GameClock::gameTime;
    // Each think that meets the condition moves the deadline on, so righting lasts half a second
    // past the last such think and does not cut out as soon as the tilt improves. A vehicle on its
    // roof does not start it.
    if (cantedTime > 0.5f && !IsUpsideDown() && !fullyBroken)
        flipUntil = now + 0.5f;
    flipping = now < flipUntil;
}

int Vehicle::ClassifySlide(float& front, float& rear) const
{
    drive::SlideWheel w[4];
    for (int i = 0; i < kWheelCount; ++i)
        if (const VehicleWheelInfo* p = wheels[i].physicsWheel)
            w[i] = {p->inContact != 0, p->contactVelocity.Length(), p->sideSlip};
    // A wheel without physics data keeps the default entry and counts as not slipping. Ratios of
    // 0.3 in front and 0.5 behind give the rear-out class; opposite signs beyond the limits give
    // the spin-out class.
    return drive::ClassifySlide(w, front, rear);
}

void Vehicle::UpdateAirState()
{
    // Grounded on a wheel, or touching the level's scene or a body that does
    // not move by itself.
    bool grounded = wheelsInContact > 0;
    if (!grounded) {
        EntityContainer* container = GetEntityContainer();
        const BaseEntity* scene = GetScenePhysicsEntity();
        // Contacts matter when no wheel touches, as for a vehicle lying on its side. Resting on
        // another freely moving body alone still counts as airborne.
        for (const ContactLink* link = m_contactLinks; link && !grounded; link = link->next) {
            BaseEntity* other = container ? container->GetEntity(link->entity) : nullptr;
            if (!other)
                continue;
            const PhysicsObject* body = other->GetPhysicsObject();
            grounded = other == scene || (body && body->IsStaticOrKinematic());
        }
    }
    const bool wasAirborne = airborne;
    airborne = !grounded;
    // Set only on the think of touchdown, so the 0.2 second landing window is not prolonged by
    // staying on the ground.
    if (wasAirborne && !airborne)
        landingTime = GameClock::gameTime + 0.2f;
    const Quat current = GetWorldTransform().GetQuat();
    if (airborne) {
        // The turn since the last think, in degrees.
        const Quat inverse{-lastOrientation.x, -lastOrientation.y, -lastOrientation.z, lastOrientation.w};
        // For a unit quaternion the conjugate is the inverse, so this is the rotation from the
        // last orientation to the current one. Summing these small turns lets a full roll add up
        // to 360 degrees, where the angles of the orientation itself would wrap.
        const Matrix44 turn = Matrix44::FromQuat(Quat::Multiply(inverse, current));
        float aY = 0.0f, aX = 0.0f, aZ = 0.0f;
        turn.GetEulerAngles(aY, aX, aZ);
        airAngles[0] += aX * kRadToDeg;
        airAngles[1] += aY * kRadToDeg;
        airAngles[2] += aZ * kRadToDeg;
    } else {
        airAngles[0] = airAngles[1] = airAngles[2] = 0.0f;
    }
    // Stored on the ground too, so that the first think in the air measures one think's turn and
    // not everything since the last jump.
    lastOrientation = current;
    float front = 0.0f, rear = 0.0f;
    slideClass = airborne ? 0 : ClassifySlide(front, rear);
}

// --- The physics passes.

void Vehicle::ApplyControls()
{
    // The inputs are copied into locals, so the overrides below last for this sub-step only and
    // leave the think's throttle and steering untouched.
    PhysicsObject* body = m_physicsObject;
    PhysicsVehicle* pv = physicsVehicle;
    if (!body || !body->GetBody() || !pv)
        return;

    // 1-3. This step's inputs.
    float pedal = throttle;
    float steer = steering;
    bool flip = flipping;
    bool boost = IsBoostActive();
    if (IsParalyzed()) {
        pedal = steer = 0.0f;
        flip = boost = false;
    }
    // In the air righting is dropped and boost forces full throttle. On the ground righting wins
    // over boost and takes the throttle away, so the wheels do not drive while the body is being
    // turned.
    if (airborne) {
        flip = false;
        if (boost)
            pedal = 1.0f;
    } else if (flip) {
        boost = false;
        pedal = 0.0f;
    } else if (boost) {
        pedal = 1.0f;
    }

    // 4. The drivetrain.
    pv->engineOff = brake ? 1 : 0;
    pv->handbrake = handbrake ? 1 : 0;
    // The engine and handbrake flags are written first, so this update works with the current
    // step's values.
    pv->Update(pedal, steer, boost);

    // 5.
    previousVelocity = body->GetLinearVelocity();

    const Matrix44 world = BodyTransform(body);
    const Vec3 side = Row(world, 0), up = Row(world, 1), back = Row(world, 2);

    // 6. Righting: the pull of a weight hung 4 units below the centre of
    // mass (or beside it when the vehicle lies more than 120 degrees off),
    // damped by a torque against the spin.
    if (flip) {
        // Straight up serves as the target when no placement on the ground is found.
        Vec3 target(0.0f, 1.0f, 0.0f);
        Matrix44 wanted;
        wanted.SetFromDirection(GetDirection());
        wanted.SetRow(3, GetPos(), 1.0f);
        Matrix44 placed;
        if (PlaceVehicleOnGround(placed, wanted, this))
            target = Vec3(placed.m[0][1], placed.m[1][1], placed.m[2][1]);
        const Vec3& g = PhysicsWorld::Gravity();
        const Vec3 gravityInBody(Dot(g, side), Dot(g, up), Dot(g, back));
        Vec3 centre;
        if (const PhysicsMotionState* ms = body->GetMotionState()) {
            const btVector3& o = ms->m_bodyOffset.getOrigin();
            centre = Vec3(o.x(), o.y(), o.z());
        }
        Vec3 weight;
        float k;
        // Directly upside down, a weight below the centre lines up with gravity and gives no
        // torque, so beyond this limit it is hung to one side, chosen by where the target leans.
        if (Dot(target, up) >= -0.5f) {
            weight = centre - Vec3(0.0f, 4.0f, 0.0f);
            k = 0.02f;
        } else {
            const float s = Dot(target, side) >= 0.0f ? 1.0f : -1.0f;
            weight = centre - Vec3(4.0f * s, 0.0f, 0.0f);
            k = 0.04f;
        }
        // Example with the centre at zero and the side axis pointing straight up: gravity in the
        // body is (-g, 0, 0), the weight is (0, -4, 0), and the torque about z is -4g * 0.02 =
        // -0.08g, which turns the up axis skyward. Upright, the two vectors are parallel and the
        // torque vanishes.
        body->AddLocalTorque(Cross(weight, gravityInBody) * k);
        body->AddTorque(body->GetAngularVelocity() * -4000.0f, 0);
    }

    // 7. Damping on the ground only.
    const float groundDamping =
        SettingsOr(settings, &VehicleSettings::groundDamping, 0.0f);
    // Cleared without wheel contact, so that a jump is not slowed by the ground setting.
    body->SetLinearDamping(wheelsInContact > 0 ? groundDamping : 0.0f);

    // 8. Drive balancing of a handicap.
    const float gearScale = drive::GearScaleOfHandicap(GetEffectiveHandicap());
    pv->finalDrive = gearScale;
    // A handicap of 1.25 gives a scale of 0.8, so with a wheel off the ground 0.2 of the balance
    // force pushes the body down. Handicaps up to about 1.05 add nothing.
    if (gearScale < 0.95f && wheelsInContact < 4)
        body->AddForce(Vec3(0.0f, -(1.0f - gearScale) * cvars::dbg_speedBalanceForce.GetFloat(), 0.0f), 0);

    // 9. Suspension and grip.
    if (settings) {
        float s[4];
        for (int i = 0; i < 4; ++i)
            s[i] = settings->Word(kSettingsWordSuspension + i);
        if (handicapCoef > 1.0f) {
            // A coefficient of 1.5 gives a factor of 3 for the second and fourth words. They are
            // scaled in a local copy, since scaling the shared settings would compound with every
            // step.
            const float stiffer = (handicapCoef - 1.0f) * 4.0f + 1.0f;
            s[1] *= stiffer;
            s[3] *= stiffer;
        }
        pv->SetTuning(s[0], s[1], s[2], s[3]);
    }
    float grip = settings ? settings->Word(kSettingsWordGrip) : 0.0f;

    // 10. Motion in the body's axes (f is negative moving forward).
    const Vec3 v = body->GetLinearVelocity();
    const Vec3 w = body->GetAngularVelocity();
    const float sideSpeed = Dot(v, side);
    const float f = Dot(v, back);
    const float yawRate = Dot(w, up);
    const float steerRatio = drive::SteerRatio(pv->steerAngle, pv->steerLimit);

    // 11. Handbrake turn.
    if (handbrake && wheelsInContact > 0 && f < 0.1f) {
        // The factor grows with forward speed: 0.5 at 2.5 units per second and full from 5.
        const float k = drive::TurnSpeedFactor(f);
        // Up to 90 degrees per second of yaw the torque helps the turn; above that it opposes the
        // spin, which keeps the car from whirling round.
        if (std::fabs(yawRate) < kHalfPi)
            body->AddLocalTorque(Vec3(0.0f, cvars::veh_handbrakeTorque.GetFloat() * steerRatio * k, 0.0f));
        else
            body->AddLocalTorque(Vec3(0.0f, -0.15f * yawRate, 0.0f));
        grip = SettingsOr(settings, &VehicleSettings::handbrakeGrip, grip);
    }
    // Written every step, so the handbrake's grip gives way to the normal one as soon as the turn
    // ends.
    if (settings)
        pv->SetTuning5(grip);

    // 12. The AI's steering help.
    if (m_aiEnabled && !IsPlayerDriven() && wheelsInContact > 0 && f < -0.01f && std::fabs(steering) > 0.5f) {
        const float r = std::fabs(steerRatio);
        if (std::fabs(yawRate) > kHalfPi) {
            body->AddLocalTorque(Vec3(0.0f, -0.15f * yawRate, 0.0f));
        } else if (r > 0.5f) {
            // Help starts at half lock. At three quarters of the limit and 5 units per second
            // forward the torque is 0.25 * 2 * 1 * 0.1875, about 0.094, in the direction of the
            // steering.
            const float sign = pv->steerAngle < 0.0f ? -1.0f : 1.0f;
            body->AddLocalTorque(Vec3(0.0f, (r - 0.5f) * sign * 2.0f * drive::TurnSpeedFactor(f) * 0.1875f, 0.0f));
        }
    }

    // 13. Side grip in the race modes.
    if (GameplayRules* rules = GetGameplayRules()) {
        const int mode = rules->GetGameMode();
        // The force opposes the sideways motion: sliding at 3 units per second along the side axis
        // gives -0.06 on it.
        if ((mode == 1 || mode == 13 || mode == 14) && wheelsInContact > 3 && std::fabs(sideSpeed) > 1.0f)
            body->AddLocalForce(Vec3(-0.02f * sideSpeed, 0.0f, 0.0f));
    }
}

void Vehicle::ReadWheels()
{
    // Taken after the step, while previousVelocity was taken before it, so the two together show
    // what the step did to the body.
    if (m_physicsObject)
        bodyVelocity = m_physicsObject->GetLinearVelocity();
    PhysicsVehicle* pv = physicsVehicle;
    if (!pv)
        return;
    // The wheels' contacts of the step just taken, and their rotation state
    // for drawing.
    pv->SyncWheels();
    const float fwdLow = cvars::veh_skiddingFwdLow.GetFloat();
    const float fwdHigh = cvars::veh_skiddingFwdHigh.GetFloat();
    const float sideLow = cvars::veh_skiddingSideLow.GetFloat();
    const float sideHigh = cvars::veh_skiddingSideHigh.GetFloat();
    wheelsInContact = 0;
    wheelSpinSum = 0.0f;
    for (int i = 0; i < kWheelCount; ++i) {
        const VehicleWheelInfo& w = pv->wheels[i];
        // Added before the contact test, so wheels in the air count as well; UpdateLights reads
        // the sign of the sum as the rolling direction.
        wheelSpinSum += w.spin;
        WheelState& state = wheels[i];
        if (!w.inContact) {
            state.skidding = false;
            state.skidIntensity = 0.0f;
            continue;
        }
        ++wheelsInContact;
        // Held by the handbrake (the rear pair) or blocked; the lock that
        // parks a standing car is left out.
        const bool held = w.blocked || (pv->handbrake && i >= 2);
        // A held wheel with a slip of 0.2, a spin of 30 and a radius of 0.35 reads 0.2 + 10.5 =
        // 10.7, while a rolling one stays at 0.2.
        const float forwardSlip = drive::WheelForwardSlip(w.forwardSlip, w.spin, w.radius, held);
        const drive::WheelSkid skid = drive::SkidOfWheel(forwardSlip, w.sideSlip, fwdLow, fwdHigh, sideLow, sideHigh);
        state.skidding = skid.skidding;
        state.skidIntensity = skid.intensity;
    }
}

void VehiclePhysicsPreStep()
{
    for (int i = 0; i < ListedVehicleCount(); ++i)
        if (Vehicle* v = ListedVehicle(i); TakesPhysicsSteps(v))
            v->ApplyControls();
}

void VehiclePhysicsPostStep()
{
    for (int i = 0; i < ListedVehicleCount(); ++i)
        if (Vehicle* v = ListedVehicle(i); TakesPhysicsSteps(v))
            v->ReadWheels();
}

void RegisterVehiclePhysicsPasses()
{
    // The flag picks the side of the step: true runs the pass before it, false after it.
    AddPhysicsStepPass(true, &VehiclePhysicsPreStep);
    AddPhysicsStepPass(false, &VehiclePhysicsPostStep);
}

// --- The player's controls.

void Vehicle::ApplyPlayerControls()
{
    steering = m_controls.steer;
    throttle = m_controls.throttle;
    handbrake = m_controls.keyFlag6;
    horn = m_controls.button0;
    boostRequested = m_controls.button2;
    // The record's switch action toggles the headlight; other writers of
    // the headlight (actions, scripts) keep theirs.
    if (m_controls.switchOn != m_switchSeen)
        m_headlight = !m_headlight;
    // All three values are levelled here. If a script lights the lamp, both switch values follow
    // without a toggle, and the next change of the switch turns it off.
    m_controls.switchOn = m_switchSeen = m_headlight;
}

void Vehicle::AttachToPlayerInput()
{
    m_controls.playerDriven = true;
    // Levelled before the first read, so taking over the vehicle does not itself toggle the
    // headlight.
    m_switchSeen = m_controls.switchOn = m_headlight;
    GameLogic* logic = GetGameLogic();
    if (!logic)
        return;
    int slot = GetPlayerSlotOfEntity(this);
    if (slot < 0) {
        // A vehicle of no racer becomes the local player's.
        slot = logic->localSlot;
        if (slot < 0 || slot >= GameLogic::kPlayerSlots)
            return;
        logic->playerSlots[slot].entity = GetHandle();
    }
    // Only the first two slots have a controller here, and one that already holds this vehicle is
    // not attached again.
    if (slot < 2 && logic->controllers[slot].vehicle != GetHandle())
        AttachVehicle(logic->controllers[slot], this);
}

void Vehicle::SetPlayerDriven(bool driven) { SetControlledByPlayer(driven); }

// --- Wheels drawn.

void Vehicle::UpdateWheelPose()
{
    PhysicsVehicle* pv = physicsVehicle;
    if (!pv)
        return;
    const rend::RenderModel* model = GetModel();
    for (int i = 0; i < kWheelCount; ++i) {
        const VehicleWheelInfo& w = pv->wheels[i];
        const int bone = wheels[i].spinBone;
        // The index is checked against both skeletons, because the bind pose is read from the
        // model and the result is written to the entity's bones.
        if (model && bone > 0 && uint32_t(bone) < model->skeleton.BoneCount() && uint32_t(bone) < GetBoneCount()) {
            // The bone turns about its axle (x) from its bind pose.
            Matrix44 spin;
            spin.SetRotationAxis(Vec3(1.0f, 0.0f, 0.0f), w.shownRotation);
            SetBoneLocalTransform(bone, Matrix44::Multiply(spin, model->skeleton.bones[bone].localBind));
        }
        // A compression of 0.05 on a rest length of 0.25 gives 0.2; a zero rest length gives 0 and
        // avoids the division.
        SetPoseValue(kPoseWheelSuspension + i, w.restLength > 0.0f ? w.compression / w.restLength : 0.0f);
    }
    SetPoseValue(kPoseVehicleSteer, drive::SteerRatio(pv->steerAngle, pv->steerLimit));
}

}  // namespace vk2::ai
