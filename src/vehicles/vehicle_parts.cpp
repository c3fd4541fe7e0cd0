// VehiclePart, RoadTrain and Cabin.
#include "vehicles/vehicle_parts.h"

#include "audio/sound_emitter.h"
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
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<VehiclePart*>(entity) : nullptr;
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
    if (def.IsValid() && def.GetVec3("hit_box_min", lo) && def.GetVec3("hit_box_max", hi)) {
        hitBoxMin = lo;
        hitBoxMax = hi;
    } else if (def.IsValid() && def.GetVec3("hit_box_scale", scale)) {
        hitBoxMin = Vec3(hitBoxMin.x * scale.x, hitBoxMin.y * scale.y, hitBoxMin.z * scale.z);
        hitBoxMax = Vec3(hitBoxMax.x * scale.x, hitBoxMax.y * scale.y, hitBoxMax.z * scale.z);
    } else {
        if (def.IsValid()) factor = def.GetFloatDefault("hit_box_scale", kDefaultHitBoxScale);
        hitBoxMin = hitBoxMin * factor;
        hitBoxMax = hitBoxMax * factor;
    }
    if (void* r = RenderEntityOf(this)) {
        const EntityRenderHooks& hooks = GetEntityRenderHooks();
        if (hooks.bindParam) {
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
    if (Vehicle* v = Vehicle::Cast(GetParent())) v->m_headlight = !v->m_headlight;
}

void RegisterVehiclePartClasses() {
    VehiclePart::s_record =
        FillEntityClassRecord("VehiclePart", sizeof(VehiclePart), &CreateClassInstance<VehiclePart>, nullptr);
    RoadTrain::s_record =
        FillEntityClassRecord("RoadTrain", sizeof(RoadTrain), &CreateClassInstance<RoadTrain>, nullptr);
    Cabin::s_record = FillEntityClassRecord("Cabin", sizeof(Cabin), &CreateClassInstance<Cabin>, nullptr);
}

}  // namespace vk2::ai
