/*
 * Turns an entity definition into a four-wheeled physics body and keeps the wheel, axle and
 * upgrade data around it. Spawn reads the definition, looks up the settings entry and resets the
 * grades; CreateVehiclePhysics later builds a parameter description from the collision model, lets
 * ApplyKit tune it, and makes the body from the result. The wheel records are the shared state:
 * the axles point into them, they point into the physics vehicle's wheels, and they hold the
 * skidmark handles. DestroyPhysics undoes those links, while Remove and the destructor give up
 * attached entities, the tyre cue and decals.
 */
#include "vehicles/wheeled.h"

#include <cmath>
#include <cstring>

#include "audio/sound_emitter.h"
#include "core/kernel/logger.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_physics.h"
#include "entity/physics_shared.h"
#include "level/breakable.h"
#include "physics/collision_model.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"
#include "world/decals/decals_system.h"
#include "world/decals/moving_decals.h"

namespace vk2::ai {

ClassInfo* Wheeled::s_record = nullptr;

namespace {

// Listed in WheelIndex order, because Spawn uses the same index for the bone name and the wheel
// record.
constexpr const char* kSpinBones[kWheelCount] = {"FL", "FR", "RL", "RR"};
constexpr float kAxleTolerance = 0.0001f;
// 6500 revolutions per minute in radians per second.
constexpr float kDriveRpm = 680.6784f;

// Skidmarks are moving decals of the scene.
void ReleaseDecal(int32_t& handle) {
    // The value -1 means no decal. Writing it back after the release makes a second call harmless,
    // so EndSkidmarks and the destructor can both run on the same wheel.
    if (handle == -1) return;
    rend::Scene::ReleaseMovingDecal(handle);
    handle = -1;
}

// The handle is cleared even when its entity is already gone, so Remove followed by DestroyPhysics
// does not remove the same entity twice.
void RemoveAttached(WheelState& wheel) {
    if (BaseEntity* e = GetEntityByHandle(wheel.attached)) e->Remove();
    wheel.attached = kNoEntity;
}

// Each "def" of the def's "broken_defs" list, precached as a breakable
// (which follows its own lists, each def once).
void PrecacheBrokenDefs(const EntityDef* def) {
    // A null definition, an invalid table or a missing list simply precaches nothing, which lets
    // callers pass the result of a lookup untested.
    ScriptDict broken;
    if (!def || !def->table.IsValid() || !def->table.GetDict(broken, "broken_defs")) return;
    for (int i = 0; i < broken.GetLength(); ++i) {
        ScriptDict entry;
        const char* name = nullptr;
        if (broken.GetDictAt(entry, i) && entry.GetString("def", name) && name && *name)
            PrecacheBreakableDef(name);
    }
}

// The wheel shapes of the collision model by axle (0 front, at negative z)
// and side (0 left, at negative x); null where none lies.
struct AxleShapes {
    const CollisionShapeRecord* wheel[2][2] = {};
};

// The returned pointers refer to shapes inside the model, so the result must not outlive it. Body
// 0 is the one searched. If two wheels fall in the same quadrant the later one replaces the
// earlier, and the quadrant left empty shows up as a null in CheckAxle.
AxleShapes FindWheelShapes(const CollisionModel& model) {
    AxleShapes out;
    if (model.BodyCount() < 1) return out;
    const CollisionBodyRecord& body = model.Body(0);
    for (int i = 0; i < body.shapeCount; ++i) {
        const CollisionShapeRecord& shape = body.firstShape[i];
        if (shape.type != CollisionShapeType::kWheel) continue;
        // Elements 9 and 11 of the transform are the x and z position. A wheel at x -0.8, z -1.2
        // lands in [0][0], front left; a coordinate of exactly 0 counts as right or rear.
        out.wheel[shape.transform[11] < 0.0f ? 0 : 1][shape.transform[9] < 0.0f ? 0 : 1] = &shape;
    }
    return out;
}

// The axle's wheels as the collision model gives them: the physics layer
// takes one radius per axle, so a difference is only seen there.
void CheckAxle(const Axle& axle, const CollisionShapeRecord* left, const CollisionShapeRecord* right,
               const char* defName) {
    // These checks log and do not stop the vehicle from being created. Both the linked physics
    // wheels and the model's shapes are needed before radius and position can be compared.
    if (!axle.left || !axle.right || !axle.left->physicsWheel || !axle.right->physicsWheel || !left || !right) {
        VK2_ERROR("%s: vehicle axle with one wheel (or without wheels)!", defName);
        return;
    }
    if (std::fabs(left->Param(0) - right->Param(0)) > kAxleTolerance) {
        VK2_ERROR("%s: wheel on same axle have diffrrent radius!", defName);
        return;
    }
    // Mirrored wheels have opposite x, so the x values are added: -0.8 and 0.8 give 0. Height and
    // z should be equal, so those are subtracted.
    const float offsets[3] = {std::fabs(left->transform[9] + right->transform[9]),
                              std::fabs(left->transform[10] - right->transform[10]),
                              std::fabs(left->transform[11] - right->transform[11])};
    for (float d : offsets)
        if (d > kAxleTolerance) VK2_ERROR("%s: wheel position on same axle non symmetric!", defName);
}

}  // namespace

Wheeled* Wheeled::Cast(BaseEntity* entity) {
    // Before the class record is registered this answers null for every entity, and the kind test
    // is what makes the static_cast valid.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Wheeled*>(entity) : nullptr;
}

// The axles hold pointers into this object's own wheel array, so a memberwise copy would have
// axles that refer to the source object's wheels.
Wheeled::Wheeled() {
    if (s_record) SetClassInfo(s_record);
    for (int i = 0; i < kWheelCount; ++i) wheels[i].wheelId = 15 + i;
    frontAxle.left = &wheels[kWheelFL];
    frontAxle.right = &wheels[kWheelFR];
    frontAxle.ids[0] = 19;
    frontAxle.ids[1] = 20;
    rearAxle.left = &wheels[kWheelRL];
    rearAxle.right = &wheels[kWheelRR];
    rearAxle.ids[0] = 21;
    rearAxle.ids[1] = 22;
}

Wheeled::~Wheeled() {
    for (WheelState& w : wheels) {
        ReleaseDecal(w.skidDecal);
        ReleaseDecal(w.previousSkidDecal);
    }
}

void Wheeled::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    bool wrap = false;
    // The inherited flag is written when the key is present, so a definition without it keeps the
    // value already there.
    if (defTable.IsValid() && defTable.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
    PlayActivity(kActivityIdle, true, true);
    const char* defName = GetEntityDefName() ? GetEntityDefName() : "";
    for (int i = 0; i < kWheelCount; ++i) {
        // Without a model, or when the bone is missing, the index settles at -1 and the error is
        // logged, but spawning goes on.
        wheels[i].spinBone = GetModel() ? FindBone(kSpinBones[i]) : -1;
        if (wheels[i].spinBone < 0) {
            wheels[i].spinBone = -1;
            VK2_ERROR("%s: spin bone %s not found!", defName, kSpinBones[i]);
        }
    }
    for (WheelState& w : wheels) {
        w.skidDecal = -1;
        w.previousSkidDecal = -1;
        w.skidWidth = 0.0f;
    }
    const char* settingsName = "";
    if (defTable.IsValid()) {
        const char* s = nullptr;
        if (defTable.GetString("settings", s) && s) settingsName = s;
    }
    // The lookup may give null. That is accepted here and refused later by CreateVehiclePhysics,
    // which cannot build a body without settings.
    settings = VehicleSettingsRegistry::Find(settingsName);
    // ApplyKit reads these when the body is made, so a vehicle's own grades, team and awards have
    // to be set after Spawn and before CreateVehiclePhysics.
    bodyGrade = engineGrade = chassisGrade = 0;
    teamId = 0;
    awards = 0;
    float v = 0.0f;
    // The value is held to 0.01..100, so 250 becomes 100 and 0 becomes 0.01. A missing key leaves
    // the field's default of 10.
    if (defTable.IsValid() && defTable.GetFloat("boost_accumulate", v))
        boostAccumulate = std::isnan(v) ? 0.01f : std::fmin(std::fmax(v, 0.01f), 100.0f);
    if (defTable.IsValid() && defTable.GetFloat("boost_empty", v))
        boostEmpty = std::isnan(v) ? 1.0f : std::fmin(std::fmax(v, 1.0f), 99.0f);
}

bool Wheeled::Precache() {
    if (m_def && !m_def->model.IsEmpty())
        if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(m_def->model.CStr(), false);
    PrecacheBrokenDefs(m_def);
    return true;
}

void Wheeled::Remove() {
    // Attached entities and the cue are dealt with before BaseEntity::Remove, so this does not
    // depend on what the base leaves of the emitter.
    for (WheelState& w : wheels) RemoveAttached(w);
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kTireSoundId);
    BaseEntity::Remove();
}

void Wheeled::UpdateFromPhysics() { BaseEntity::UpdateFromPhysics(); }

void Wheeled::SetPoseValue(int index, float value) {
    if (index >= 0 && index < rend::kPoseParameterCount) m_poseParameters[index] = value;
}

void Wheeled::UpdateTireSound() {
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kTireSoundId);
}

// The vehicle is linked to the entity after the last step that can fail. An early return therefore
// leaves physicsVehicle null and DestroyPhysics has no body to take down.
bool Wheeled::CreateVehiclePhysics() {
    m_physicsDesc = 1;
    m_physicsFlags = 0;
    const char* name = GetName() ? GetName() : "";
    const char* defName = GetEntityDefName() ? GetEntityDefName() : "";
    const rend::ModelPhysics* model = GetModel() ? GetCollisionModel() : nullptr;
    if (!model || !model->collision.IsLoaded()) {
        VK2_ERROR("%s: Failed to initialize collision for entity def '%s'", name, defName);
        return false;
    }
    if (!settings) {
        VK2_ERROR("%s: Failed to create vehicle for entity def '%s': 'settings' is empty or not found!", name,
                  defName);
        return false;
    }
    // The settings entry belongs to the registry and is shared, so the builder gets the block of a
    // local copy and cannot alter the original.
    VehicleSettings copy = *settings;
    PhysicsVehicleParams description;
    if (!BuildVehicleParams(model->collision, description, copy.Block())) {
        VK2_ERROR("%s: Failed to create vehicle for entity def '%s'", name, defName);
        return false;
    }
    // Must sit between the two builder calls: it reads the wheel radius that BuildVehicleParams
    // filled in, and its gear ratios, torque and grip have to be in the description before the
    // body is created.
    ApplyKit(settings->baseKit, description);
    PhysicsVehicle* vehicle = CreateVehicleBody(model->collision, PhysicsMaterialOf(m_def ? &m_def->physics : nullptr),
                                                GetWorldTransform(), description);
    // A vehicle without a chassis is handed back to the world here, since physicsVehicle does not
    // hold it yet and DestroyPhysics would not find it.
    if (!vehicle || !vehicle->chassis) {
        if (vehicle) PhysicsWorld::RemoveVehicle(vehicle);
        VK2_ERROR("%s: Failed to create vehicle for entity def '%s'", name, defName);
        return false;
    }
    physicsVehicle = vehicle;
    m_physicsObject = vehicle->chassis;
    m_physicsObject->m_owner = static_cast<BaseEntity*>(this);
    m_physicsObject->SetCollisionGroup(kVehicleCollisionGroup);
    // These pointers last as long as the physics vehicle; DestroyPhysics clears them. CheckAxle
    // below also needs them set.
    for (int i = 0; i < kWheelCount; ++i) wheels[i].physicsWheel = &vehicle->wheels[i];
    frontAxle.left = &wheels[kWheelFL];
    frontAxle.right = &wheels[kWheelFR];
    rearAxle.left = &wheels[kWheelRL];
    rearAxle.right = &wheels[kWheelRR];
    frontAxle.value = settings->frontAxle;
    rearAxle.value = settings->rearAxle;
    wheels[kWheelFL].wheelValue = wheels[kWheelFR].wheelValue = settings->frontWheel;
    wheels[kWheelRL].wheelValue = wheels[kWheelRR].wheelValue = settings->rearWheel;
    const AxleShapes shapes = FindWheelShapes(model->collision);
    CheckAxle(frontAxle, shapes.wheel[0][0], shapes.wheel[0][1], defName);
    CheckAxle(rearAxle, shapes.wheel[1][0], shapes.wheel[1][1], defName);
    return true;
}

void Wheeled::DestroyPhysics() {
    if (physicsVehicle) {
        // The owner link is cut before the vehicle is removed, so the chassis no longer points at
        // this entity while it is being taken down.
        if (physicsVehicle->chassis) physicsVehicle->chassis->m_owner = nullptr;
        PhysicsWorld::RemoveVehicle(physicsVehicle);
        physicsVehicle = nullptr;
    }
    m_physicsObject = nullptr;
    for (WheelState& w : wheels) {
        RemoveAttached(w);
        w.physicsWheel = nullptr;
    }
    wheelsInContact = 0;
    wheelSpinSum = 0.0f;
    ClearTouches(this);
    ClearContacts(this);
}

void Wheeled::ApplyKit(const VehicleKit& baseKit, PhysicsVehicleParams& d) {
    VehicleSettingsRegistry* r = VehicleSettingsRegistry::Get();
    // The bonuses are added to a copy, leaving the shared base kit as it was. Calling this again
    // starts from the base and does not pile up bonuses.
    VehicleKit kit = baseKit;
    if (r) {
        auto grade = [](int g, const char* what) {
            if (g >= 0 && g < VehicleSettingsRegistry::kGrades) return true;
            VK2_ERROR("Vehicle kit: %s grade %d outside 0..5 adds nothing", what, g);
            return false;
        };
        if (grade(bodyGrade, "body")) kit += r->bodyUpgrades[bodyGrade];
        if (grade(engineGrade, "engine")) kit += r->engineUpgrades[engineGrade];
        if (grade(chassisGrade, "chassis")) kit += r->chassisUpgrades[chassisGrade];
        if (teamId >= 0 && teamId < VehicleSettingsRegistry::kTeams)
            kit += r->teamBonuses[teamId];
        else
            VK2_ERROR("Vehicle kit: team %d outside 0..3 adds nothing", teamId);
        // Each set bit adds the bonus of the same index: awards 5 has bits 0 and 2 set, so
        // awardBonuses[0] and awardBonuses[2] are added.
        for (int b = 0; b < VehicleSettingsRegistry::kAwards; ++b)
            if (awards & (1 << b)) kit += r->awardBonuses[b];
        // The unsigned cast brings zeros in from the left when a negative value is shifted. The
        // mask then logs just the stray bits, so 0x25 is reported as 0x20.
        if (static_cast<uint32_t>(awards) >> VehicleSettingsRegistry::kAwards)
            VK2_ERROR("Vehicle kit: award bits 0x%x above bit 4 add nothing", static_cast<uint32_t>(awards) & ~0x1Fu);
    }
    appliedKit = kit;
    // Without a registry there are no ranges to map to, so the description and the derived fields
    // keep their earlier values.
    if (!r) return;

    // S stat points span a range; without a positive S every lerp gives its
    // minimum (no division by zero or by a negative count).
    const float s = r->statScaleA * r->statScaleB;
    const bool scaled = s > 0.0f && std::isfinite(s);
    // With lo 100, hi 200, s 50 and 10 points the result is 100 / 50 * 10 + 100 = 120. The points
    // are not clamped, so more than s of them go past hi.
    auto lerp = [&](float lo, float hi, int k) {
        return scaled ? (hi - lo) / s * static_cast<float>(k) + lo : lo;
    };
    // A zero speed or radius makes the gear formula divide by zero; the infinite or NaN result is
    // dropped and the ratio from the builder stays.
    auto keepFinite = [](float& out, float value) {
        if (std::isfinite(value)) out = value;
    };
    // Wheel values: radius * 0.006 and 30 times that, per axle (kept on the
    // wheel records; the landed description has no place for them).
    const float frontA = d.front.radius * 0.006f;
    const float rearA = d.rear.radius * 0.006f;
    wheels[kWheelFL].value0 = wheels[kWheelFR].value0 = frontA;
    wheels[kWheelFL].value1 = wheels[kWheelFR].value1 = frontA * 30.0f;
    wheels[kWheelRL].value0 = wheels[kWheelRR].value0 = rearA;
    wheels[kWheelRL].value1 = wheels[kWheelRR].value1 = rearA * 30.0f;

    // Speed: the top three drive ratios give 6500 rpm at fractions of the
    // top speed.
    const float v = lerp(r->speedMin, r->speedMax, kit.spd) * 0.2f;
    // Turns km/h into wheel radians per second. With v a fifth of the top speed, the factors 3.5,
    // 4.2 and 5 mean 70, 84 and 100 percent of it. For 180 km/h and radius 0.35 the wheel turns at
    // about 100, 120 and 142.9 rad/s, giving ratios of about 6.81, 5.67 and 4.76.
    const float f = 1.0f / (d.front.radius * 3.6f);
    keepFinite(d.gearRatios[2], kDriveRpm / (v * 3.5f * f));
    keepFinite(d.gearRatios[3], kDriveRpm / (v * 4.2f * f));
    keepFinite(d.gearRatios[4], kDriveRpm / (v * 5.0f * f));
    keepFinite(d.torqueScale, lerp(r->accelMin, r->accelMax, kit.acc));

    // More boost points lower the consumption, down to boostMin. With base 20 and a range of 5 to
    // 12, no points give 15 and a full range gives 8.
    const float consumption = r->boostBase - lerp(r->boostMin, r->boostMax, kit.bst);
    boostConsumption = consumption < r->boostMin ? r->boostMin : consumption;

    // Off-road: the grip value on both axles; the scaled grip and the two
    // further values stay here.
    const float grip = lerp(r->gripMin, r->gripMax, kit.ofr);
    // The percentage runs the other way, from its maximum down to its minimum as points grow. With
    // a range of 10 to 50 and half the points it is 30, so a grip of 2 gives a scaled grip of 2.6.
    const float percent =
        scaled ? (r->gripPercentMax - (r->gripPercentMax - r->gripPercentMin) / s * static_cast<float>(kit.ofr))
               : r->gripPercentMax;
    keepFinite(d.front.frictionSlip, grip);
    keepFinite(d.rear.frictionSlip, grip);
    offroadGrip = grip;
    offroadScaled = grip * (percent * 0.01f + 1.0f);
    offroadB = lerp(r->offroadBMin, r->offroadBMax, kit.ofr);
    offroadC = lerp(r->offroadCMin, r->offroadCMax, kit.ofr);

    const float dur = lerp(r->durabilityMin, r->durabilityMax, kit.drb);
    // Keeps durability positive and finite; zero, negative and non-finite results become 1.
    durability = dur > 0.0f && std::isfinite(dur) ? dur : 1.0f;
}

// Can be called repeatedly, since released handles are -1. Width, intensity and the skidding flag
// are left as they are.
void Wheeled::EndSkidmarks() {
    for (WheelState& w : wheels) {
        ReleaseDecal(w.skidDecal);
        ReleaseDecal(w.previousSkidDecal);
        w.skidState[0] = w.skidState[1] = 0.0f;
        w.skidMode = 0;
        w.skidMaterial = nullptr;
    }
}

bool PrecacheWheeledDef(const char* name) {
    // The broken parts are looked up after the definition itself has been precached, and a failure
    // there skips them.
    if (!BaseEntity::PrecacheDef(name)) return false;
    EntityDefs* defs = GetEntityDefs();
    PrecacheBrokenDefs(defs ? defs->Find(name) : nullptr);
    return true;
}

}  // namespace vk2::ai
