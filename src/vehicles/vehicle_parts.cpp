// VehiclePart, RoadTrain and Cabin.
#include "vehicles/vehicle_parts.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_emitter.h"
#include "entity/entity_helpers.h"
#include "entity/entity_list.h"
#include "entity/game_materials.h"
#include "entity/gameplay_rules.h"
#include "physics/physics_vehicle.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "physics/physics_object.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Gives a vehicle's parts their spawn setup and takes them off again when their health runs out.
// The class records stay null until RegisterVehiclePartClasses runs; a part built before that does
// not get its own record, and VehiclePart::Cast finds nothing. UpdateBrokenParts looks for parts
// at zero health and hands them to DropPart, which detaches them, queues them for fading and lets
// VehiclePart::Launch throw them as bodies of their own.
ClassInfo* VehiclePart::s_record = nullptr;
ClassInfo* RoadTrain::s_record = nullptr;
ClassInfo* Cabin::s_record = nullptr;

namespace {

// The vector material parameters the dirt shows through.
constexpr uint32_t kParamCleanFactors = 32;
constexpr uint32_t kParamDustColor = 33;
constexpr uint32_t kParamMudColor = 34;
constexpr float kDefaultHitBoxScale = 1.2f;

void ReadWrapFlag(AnimatedEntity* e, const ScriptDict& def) {
    if (def.IsValid()) e->m_wrapWorldTransform = def.GetBoolDefault("wrap_world_transform", false);
}

void* RenderEntityOf(const BaseEntity* e) {
    EntityRenderInstance* r = e->GetRenderInstance();
    return r ? r->renderEntity : nullptr;
}

}  // namespace

// --- VehiclePart.

VehiclePart* VehiclePart::Cast(BaseEntity* entity) {
    // Exactly the record: classes of their own under it are no VehiclePart.
    return entity && s_record && entity->GetClassInfo() == s_record ? static_cast<VehiclePart*>(entity) : nullptr;
}

VehiclePart::VehiclePart() {
    if (s_record) SetClassInfo(s_record);
}

void VehiclePart::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    ReadWrapFlag(this, def);
    hitRadius = def.IsValid() ? def.GetFloatDefault("hit_radius", 0.8f) : 0.8f;
    GetLocalBounds(hitBoxMin, hitBoxMax);
    Vec3 lo, hi, scale;
    float factor = kDefaultHitBoxScale;
    // An explicit box needs both corners; with only one given, the code goes on to the scales. A
    // vector hit_box_scale works per axis, a single number on all three.
    if (def.IsValid() && def.GetVec3("hit_box_min", lo) && def.GetVec3("hit_box_max", hi)) {
        hitBoxMin = lo;
        hitBoxMax = hi;
    } else if (def.IsValid() && def.GetVec3("hit_box_scale", scale)) {
        hitBoxMin = Vec3(hitBoxMin.x * scale.x, hitBoxMin.y * scale.y, hitBoxMin.z * scale.z);
        hitBoxMax = Vec3(hitBoxMax.x * scale.x, hitBoxMax.y * scale.y, hitBoxMax.z * scale.z);
    } else {
        if (def.IsValid()) factor = def.GetFloatDefault("hit_box_scale", kDefaultHitBoxScale);
        // Scales about the local origin, not the box's centre: -0.5..0.5 becomes -0.6..0.6 at 1.2,
        // while 1..2 becomes 1.2..2.4 and so also shifts.
        hitBoxMin = hitBoxMin * factor;
        hitBoxMax = hitBoxMax * factor;
    }
    if (void* r = RenderEntityOf(this)) {
        const EntityRenderHooks& hooks = GetEntityRenderHooks();
        if (hooks.bindParam) {
            // Passes the addresses of the fields. SetDirt later just writes those fields and calls
            // no hook, so new dirt depends on this binding to show.
            hooks.bindParam(r, kParamCleanFactors, &cleanFactors.x);
            hooks.bindParam(r, kParamDustColor, &dustColor.x);
            hooks.bindParam(r, kParamMudColor, &mudColor.x);
        }
    }
}

void VehiclePart::SetDirt(const Vec3& clean, const Vec3& dust, const Vec3& mud) {
    cleanFactors = clean;
    dustColor = dust;
    mudColor = mud;
}

void VehiclePart::SetLightParam(int slot, bool on) {
    void* r = RenderEntityOf(this);
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (r && hooks.setMaterialParam) hooks.setMaterialParam(r, slot, on ? 1.0f : 0.0f);
}

void VehiclePart::SetLightParam0(bool on) { SetLightParam(0, on); }
void VehiclePart::SetLightParam1(bool on) { SetLightParam(1, on); }

PhysicsObject* VehiclePart::Launch(const Vec3& velocity, const Vec3& spin) {
    m_physicsFlags = 0;
    if (!BaseEntity::CreatePhysics()) return nullptr;
    PhysicsObject* body = GetPhysicsObject();
    if (!body) return nullptr;
    // Outside single player a launched part is debris whatever its definition says. In single
    // player the definition's debris flag decides, and without one the size does: 0.9 x 0.5 x 0.9
    // is debris, while a single side of 1.0 or more is enough to make it an ordinary body.
    bool debris = GetNetworkRole() != NetworkRole::SinglePlayer;
    if (!debris) {
        const ScriptDict* def = m_def && m_def->table.IsValid() ? &m_def->table : nullptr;
        bool flag = false;
        if (def && def->GetBool("debris", flag)) {
            debris = flag;
        } else {
            Vec3 lo, hi;
            GetLocalBounds(lo, hi);
            const Vec3 size = hi - lo;
            debris = size.x < 1.0f && size.y < 1.0f && size.z < 1.0f;
        }
    }
    if (debris) body->SetCollisionGroup(kDebrisCollisionGroup);
    body->SetLinearVelocity(velocity);
    body->SetAngularVelocity(spin);
    body->WakeUp();
    return body;
}

// --- RoadTrain.

RoadTrain::RoadTrain() {
    if (s_record) SetClassInfo(s_record);
}

void RoadTrain::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    ReadWrapFlag(this, def);
    PlayActivity(kActivityIdle, true, true, false);
}

void RoadTrain::Think() {
    if (GetEntityViewWorld().IsEditor()) return;
    // The work sound follows the animation: it starts once when an activity is under way and stops
    // when that is done or has cycled. Checking whether it already plays keeps it from restarting
    // on each think.
    const bool working = GetCurrentActivity() != kActivityNone && !IsActivityDone() && !m_cycled;
    if (working) {
        if (!IsSoundPlaying(kRoadTrainWorkSoundId)) PlayDefSound("work_sound", this, kRoadTrainWorkSoundId, 3);
    } else if (IsSoundPlaying(kRoadTrainWorkSoundId)) {
        SoundEmitter::StopCue(GetSoundEmitter(), kRoadTrainWorkSoundId);
    }
    AnimatedEntity::Think();
}

// --- Cabin.

Cabin::Cabin() {
    if (s_record) SetClassInfo(s_record);
    // Set in the constructor, so the flag already stands when Spawn runs.
    SetFlag(EntityFlags::kNoPhysics, true);
}

void Cabin::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    ReadWrapFlag(this, def);
    SetFlag(EntityFlags::kSpawnedByParent, true);
}

void Cabin::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    AnimatedEntity::HandleFrameCommand(command, offset);
    if (command.command != kCabinHeadlightFrameCommand) return;
    // The command toggles the light instead of setting it, so two of them bring back the old
    // state. Without a vehicle as parent nothing happens.
    if (Vehicle* v = Vehicle::Cast(GetParent())) v->m_headlight = !v->m_headlight;
}

// --- The vehicle's parts breaking off.

namespace {

// Wheels are not listed because they break in their own loop, which also shrinks the physics wheel
// and announces the loss.
constexpr int kBodyBreakSlots[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21, 25};
constexpr float kShrunkWheel = 0.1f;

float HealthRatio(const BaseEntity* part) {
    // A part without a maximum counts as whole.
    const float max = part->GetMaxHealth();
    return max > 0.0f ? part->GetHealth() / max : 1.0f;
}

// Maps the random range linearly to -0.3..0.3, its middle giving 0.
float RandomSpin() { return static_cast<float>(GameRand()) / static_cast<float>(kGameRandMax) * 0.6f - 0.3f; }

}  // namespace

void Vehicle::DropPart(int slot, float speed, const Vec3& spin) {
    BaseEntity* part = GetEntityByHandle(parts[slot]);
    // The slot is emptied even when the handle no longer finds an entity. Later passes then find
    // no part here, so a part is dropped once and a broken wheel is announced once.
    parts[slot] = kNoEntity;
    if (!part) return;
    RemoveChild(part);
    GetAutoFadeRemoveList().Add(part, 5.0f, 15.0f);
    // Without a physics body on the vehicle the part is still detached and fades, but is not
    // thrown.
    if (!GetPhysicsObject()) return;
    Vec3 away = part->GetBoundsCenter() - GetBoundsCenter();
    // The small term under the root keeps the division finite when both centres coincide; the
    // direction is then zero and the part gets no push.
    away = away / std::sqrt(away.LengthSq() + 1.1920929e-7f);
    if (VehiclePart* vp = VehiclePart::Cast(part)) vp->Launch(away * speed, spin);
}

void Vehicle::UpdateBrokenParts() {
    PhysicsVehicle* pv = GetPhysicsVehicle();
    if (BaseEntity* engine = GetPart(kSlotExhaustA))
        if (auto* animated = dynamic_cast<AnimatedEntity*>(engine); animated && pv) {
            const float rpm = pv->engineSpeed * 9.549296f;
            const float maxRpm = pv->maxEngineSpeed * 9.549296f;
            // The animation reaches its full speed of 3 halfway up the range above 1000 rpm: with
            // a maximum of 7000, 2500 rpm gives t = 0.5 and a factor of 2, and 4000 rpm already
            // gives 3. A maximum of 1000 or less would make the divisor zero or negative, so it
            // gives 0.
            const float t = maxRpm > 1000.0f ? std::clamp((rpm - 1000.0f) / (maxRpm - 1000.0f) * 2.0f, 0.0f, 1.0f) : 0.0f;
            animated->m_speedFactor = 1.0f + 2.0f * t;
        }
    for (int i = 0; i < kWheelCount; ++i) {
        BaseEntity* part = GetPart(i);
        if (!part || !part->HasFlag(EntityFlags::kDamageable)) continue;
        if (part->GetHealth() > 0.0f) {
            wheels[i].partHealth = HealthRatio(part);
            continue;
        }
        Vec3 spin;
        if (pv) {
            // The physics wheel stays in the vehicle with a small radius after its part is gone;
            // RestoreWheelRadii undoes this.
            pv->ShrinkWheel(i, kShrunkWheel);
            // The axle is local to the vehicle, so it is turned into world space before it becomes
            // the flying wheel's spin.
            spin = GetWorldTransform().TransformVector(pv->wheels[i].axle) * pv->wheels[i].rotation;
        }
        wheels[i].partHealth = 0.0f;
        DropPart(i, 2.0f, spin);
        if (GameplayRules* rules = GetGameplayRules()) rules->AnnounceWheelBroken(this);
    }
    for (int slot : kBodyBreakSlots) {
        BaseEntity* part = GetPart(slot);
        if (!part || !part->HasFlag(EntityFlags::kDamageable) || part->GetHealth() > 0.0f) continue;
        DropPart(slot, 3.0f, Vec3(RandomSpin(), RandomSpin(), RandomSpin()));
    }
}

// Gives back only the radii in the physics vehicle; parts that were dropped do not return to their
// slots.
void Vehicle::RestoreWheelRadii() {
    PhysicsVehicle* pv = GetPhysicsVehicle();
    if (!pv) return;
    for (int i = 0; i < kWheelCount; ++i) pv->RestoreWheelRadius(i);
}

// Must run before parts are created, since the constructors read these records.
void RegisterVehiclePartClasses() {
    VehiclePart::s_record =
        FillEntityClassRecord("VehiclePart", sizeof(VehiclePart), &CreateClassInstance<VehiclePart>, nullptr);
    RoadTrain::s_record =
        FillEntityClassRecord("RoadTrain", sizeof(RoadTrain), &CreateClassInstance<RoadTrain>, nullptr);
    Cabin::s_record = FillEntityClassRecord("Cabin", sizeof(Cabin), &CreateClassInstance<Cabin>, nullptr);
}

}  // namespace vk2::ai
