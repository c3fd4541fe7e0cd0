// A vehicle made whole from its entity def: the motor sound, the exhaust,
// alarm, crush and scratch effects, the cabin, the driver, the glass and
// headlight parameters, the default parts and the material bindings of the
// dirt; the 26 part slots and the three upgrade slots.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "entity/game_materials.h"
#include "render/model/render_entity.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

namespace {

// Builds a vehicle from its def table and later exchanges its parts. Precaching loads the defs
// that spawning will need; Spawn then runs the base class, attaches sounds, effects, cabin and
// driver, reads the glass and headlight values and fills the part slots. SetPart is the one place
// where a slot changes: default parts, script gadgets, upgrades and cascades all pass through it,
// keeping the part handle and the recorded def index together. Children are held by handle, so
// code here looks them up again and tests for removal before use.
constexpr float kDegToRad = 3.14159265f / 180.0f;
// The index ties things together: bone i carries exhaustEffects[i] and boostEffects[i].
constexpr const char* kExhaustBones[2] = {"Smoke_01", "Smoke_02"};
// The order is that of the upgrade slot numbers, 0 to 2, and must match the grade pointers in
// SetUpgrade.
constexpr const char* kUpgradeKeys[kVehicleUpgradeSlots] = {"body_upgrade", "engine_upgrade", "chassis_upgrade"};
// Material parameters the dirt vectors feed.
constexpr uint32_t kParamCleanFactors = 32;
constexpr uint32_t kParamDustColor = 33;
constexpr uint32_t kParamMudColor = 34;

// Gives an empty string in place of null, so the result can go straight into a %s of the log
// messages.
const char* DefNameOf(const BaseEntity* e) {
    const char* n = e ? e->GetEntityDefName() : nullptr;
    return n ? n : "";
}

void SendPartsChanging() {
    if (MessageBus* bus = GetMessageBus()) bus->Send({static_cast<int32_t>(kMsgVehiclePartsChanging), 0, 0});
}

// A string of an array (0-based), or null when absent or not a string.
const char* StringAt(const ScriptDict& list, int index) {
    const char* s = nullptr;
    // The type is tested first so that a number or a nested table in the list counts as absent.
    if (list.GetTypeAt(index) != kScriptString || !list.GetStringAt(index, s)) return nullptr;
    return s;
}

// Walks the parent chain of the def's class, so a derived class passes too. It needs no entity,
// which lets SetPart refuse a wrong def before it removes the current part. A null def or an
// unregistered class name gives false.
bool IsOfClass(const EntityDef* def, const char* className) {
    const ClassInfo* wanted = FindClassInfo(className);
    for (const ClassInfo* c = def ? def->classInfo : nullptr; wanted && c; c = c->parent)
        if (c == wanted) return true;
    return false;
}

// An entity of the def, kept only when it is of the class (or derived).
BaseEntity* SpawnOfClass(const char* defName, const char* className) {
    EntityContainer* container = GetEntityContainer();
    if (!container || !defName || !*defName) return nullptr;
    BaseEntity* e = container->SpawnEntityByDefName(defName, nullptr);
    if (!e) return nullptr;
    const ClassInfo* wanted = FindClassInfo(className);
    if (!wanted || !e->IsKindOf(*wanted)) {
        // The class can be tested here only once the entity exists, so a mismatch has to be
        // removed again or it would stay in the world without an owner.
        e->Remove();
        return nullptr;
    }
    return e;
}

bool IsAliveEffect(EntityHandle h) {
    BaseEntity* e = GetEntityByHandle(h);
    // A removed entity can still be found by its handle for a while, hence the second test.
    return e && !e->IsRemoved();
}

// Creates a playing effect that follows one bone of modelEntity, which may be the vehicle itself
// or an exhaust part bound to it. Null means that no effect entity could be created, and callers
// then leave their handle as it was.
EffectEntity* SpawnBoneEffect(const char* effectName, BaseEntity* modelEntity, int bone) {
    EffectEntity* fx = BaseEntity::CreateEffectEntity();
    if (!fx) return nullptr;
    fx->SetEffectByName(effectName);
    fx->StartPlaying(false);
    fx->SetUpdating(true);
    fx->SetFlag(EntityFlags::kSpawnedByParent, true);
    BaseEntity::BindToBone(bone, fx, modelEntity);
    return fx;
}

}  // namespace

// Without a script state the result is a default-constructed ScriptDict with no table behind it.
ScriptDict NewScriptTable() {
    ScriptDict out;
    if (lua_State* L = g_scriptServer.GetState()) ScriptDict::CreateTable(L, out);
    return out;
}

BaseEntity* SpawnVehiclePartEntity(const char* defName) { return SpawnOfClass(defName, "VehiclePart"); }
BaseEntity* SpawnCabinEntity(const char* defName) { return SpawnOfClass(defName, "Cabin"); }

// Fails only when the wheeled part of the def fails. A def that is not found or has no table still
// counts as success, as there is nothing further to load.
bool PrecacheVehicleDef(const char* defName) {
    if (!PrecacheWheeledDef(defName)) return false;
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find(defName) : nullptr;
    if (!def || !def->table.IsValid()) return true;
    const ScriptDict& t = def->table;
    const char* driverDef = nullptr;
    if (t.GetString("driver_def", driverDef) && driverDef && *driverDef) BaseEntity::PrecacheDef(driverDef);
    auto precacheList = [](const ScriptDict& list) {
        // The lists are 0-based here, and gaps or non-string entries are skipped rather than
        // ending the loop.
        for (int i = 0; i < kVehiclePartSlots; ++i) {
            const char* name = StringAt(list, i);
            if (name && *name) BaseEntity::PrecacheDef(name);
        }
    };
    ScriptDict list;
    if (t.GetDict(list, "default_parts")) precacheList(list);
    for (const char* key : kUpgradeKeys) {
        // Only grade 0 of each upgrade is precached; parts of higher grades are not requested
        // here.
        ScriptDict grades, grade0;
        if (t.GetDict(grades, key) && grades.GetDictAt(grade0, 0)) precacheList(grade0);
    }
    return true;
}

bool Vehicle::Precache() {
    Wheeled::Precache();
    return PrecacheVehicleDef(GetEntityDefName());
}

void Vehicle::Spawn(const ScriptDict& def) {
    Wheeled::Spawn(def);
    const char* defName = DefNameOf(this);
    // The base Spawn must have run before this test. A vehicle without a model has no bones for
    // effects or parts, so it removes itself, and nothing below is attached.
    if (!GetModel()) {
        VK2_ERROR("%s without render model! Spawn failed!", defName);
        Remove();
        return;
    }
    const bool table = def.IsValid();
    // Motor sound.
    const char* motorTable = nullptr;
    // A missing or non-string field is skipped silently, whereas a name that leads to no table, or
    // to an invalid one, is logged. In neither case does the spawn stop.
    if (table && def.GetFieldType("motor_snd") == kScriptString && def.GetString("motor_snd", motorTable) &&
        motorTable) {
        ScriptDict description;
        if (ScriptDict::GetGlobalTable(description, motorTable)) {
            if (!motor.Load(description))
                VK2_ERROR("table '%s' defined for %s.motor_snd is invalid", motorTable, defName);
        } else {
            VK2_ERROR("failed to get table '%s' defined for %s.motor_snd", motorTable, defName);
        }
    }
    if (table) {
        float f = 0.0f;
        // A missing or non-finite value keeps the field's existing default.
        if (def.GetFloat("warp_force_factor", f) && std::isfinite(f)) warpForceFactor = f;
        Vec3 damage;
        if (def.GetVec3("damage_val", damage)) {
            hitDamage[0] = damage.x;
            hitDamage[1] = damage.y;
            hitDamage[2] = damage.z;
        }
    }
    // This first call looks for the smoke bones on the vehicle's own model. Parts in the two
    // exhaust slots call it again with their own model.
    AttachExhaustEffects(this);
    ScriptDict alarm;
    if (table && def.GetDict(alarm, "alarm") && !SpawnAlarmEffect(alarm))
        VK2_ERROR("'%s': table 'alarm' not found or invalid.", defName);
    // Crush and scratch effects: children of the vehicle, stopped until a
    // contact plays them.
    if (EffectEntity* crush = CreateEffectEntity()) {
        crushEffect = crush->GetHandle();
        // The effect joins the vehicle as a plain child and not on a bone, unlike the exhaust and
        // alarm effects.
        AddChild(crush);
        const char* name = nullptr;
        if (!table || !def.GetString("crush_effect", name) || !name) {
            VK2_ERROR("'%s': not set 'crush_effect'", defName);
            name = "default_effect";
        }
        crush->SetEffectByName(name);
        crush->StopPlaying();
        crush->SetFlag(EntityFlags::kSpawnedByParent, true);
    } else {
        VK2_ERROR("Can't Spawn EffectEntity for crush_effect");
    }
    if (EffectEntity* scratch = CreateEffectEntity()) {
        scratchEffect = scratch->GetHandle();
        AddChild(scratch);
        GameMaterialManager* materials = GameMaterialManager::Get();
        GameMaterial* material = materials ? materials->GetDefault() : nullptr;
        // The default material names its scratch effect ("scratch_effect");
        // without one the particle storage's default effect stands in.
        const char* name = nullptr;
        if (!material || !material->GetTable().IsValid() || !material->GetTable().GetString("scratch_effect", name) ||
            !name || !*name)
            name = "default_effect";
        scratch->SetEffectByName(name);
        scratch->StopPlaying();
        scratch->SetFlag(EntityFlags::kSpawnedByParent, true);
    } else {
        VK2_ERROR("Can't Spawn EffectEntity for scratch_effect");
    }
    SpawnCabin();
    const char* driverDef = nullptr;
    if (table && def.GetString("driver_def", driverDef) && driverDef && *driverDef) SpawnDriver(driverDef);
    if (table) ReadGlassParams(def);
    ScriptDict headlight;
    if (table && def.GetDict(headlight, "headlight")) ReadHeadlightParams(headlight);
    // In the editor the slots stay empty at spawn.
    if (!GetEntityViewWorld().IsEditor()) SpawnDefaultParts();
    // A box from the local bounds serves as the obstacle only when nothing has made one earlier in
    // the spawn.
    if (!m_obstacle) {
        Vec3 lo, hi;
        GetLocalBounds(lo, hi);
        AddObstacleBox(lo, hi, 0);
    }
    // Later changes of the dirt fields reach the material by these
    // bindings.
    cleanFactors = Vec3(dustClean, mudClean, drenchClean);
    if (m_renderInstance && m_renderInstance->renderEntity) {
        const EntityRenderHooks& hooks = GetEntityRenderHooks();
        if (hooks.bindParam) {
            hooks.bindParam(m_renderInstance->renderEntity, kParamCleanFactors, &cleanFactors.x);
            hooks.bindParam(m_renderInstance->renderEntity, kParamDustColor, &dustColor.x);
            hooks.bindParam(m_renderInstance->renderEntity, kParamMudColor, &mudColor.x);
        }
    }
}

// Makes sure exhaust and boost effects exist, on the bones of modelEntity. It first counts living
// exhaust effects and drops boost effects whose exhaust partner is gone, then spawns new ones only
// if no exhaust effect was left. The return value is the count found before spawning, so a call
// that has just created both still returns 0.
int Vehicle::AttachExhaustEffects(BaseEntity* modelEntity) {
    int alive = 0;
    for (EntityHandle& h : exhaustEffects) {
        if (h == kNoEntity) continue;
        BaseEntity* e = GetEntityByHandle(h);
        if (e && !e->IsRemoved())
            ++alive;
        else if (e)
            h = kNoEntity;
    }
    for (int i = 0; i < 2; ++i) {
        BaseEntity* boost = GetEntityByHandle(boostEffects[i]);
        // A boost effect lives only as long as the exhaust effect of the same index. Removing it
        // here prevents a second one beside it when the pair is spawned anew.
        if (boost && !IsAliveEffect(exhaustEffects[i])) {
            if (!boost->IsRemoved()) boost->Remove();
            boostEffects[i] = kNoEntity;
        }
    }
    // One living exhaust effect is enough to stop here: with one of two left, the other is not
    // replaced. This also keeps a second exhaust part from doubling the effects.
    if (alive > 0 || !modelEntity || !modelEntity->GetModel()) return alive;
    const ScriptDict* t = DefTable();
    const char* exhaust = nullptr;
    const char* boostName = nullptr;
    if (t) {
        t->GetString("exhaust_effect", exhaust);
        t->GetString("boost_effect", boostName);
    }
    for (int i = 0; i < 2; ++i) {
        const int bone = modelEntity->FindBone(kExhaustBones[i]);
        // A model may have one smoke bone or none; the missing one is skipped and its handles stay
        // unchanged.
        if (bone < 0) continue;
        if (exhaust && *exhaust)
            if (EffectEntity* fx = SpawnBoneEffect(exhaust, modelEntity, bone)) exhaustEffects[i] = fx->GetHandle();
        if (boostName && *boostName)
            if (EffectEntity* fx = SpawnBoneEffect(boostName, modelEntity, bone)) boostEffects[i] = fx->GetHandle();
    }
    return alive;
}

// True does not promise an effect: a table without a joint or effect name counts as having none to
// attach. False means that the bone is unknown or no effect entity could be made, and Spawn then
// logs an error of its own.
bool Vehicle::SpawnAlarmEffect(const ScriptDict& alarm) {
    const char* joint = nullptr;
    const char* effect = nullptr;
    if (!alarm.GetString("jointName", joint) || !joint || !alarm.GetString("effect", effect) || !effect ||
        !*effect)
        return true;
    const int bone = GetModel() && *joint ? FindBone(joint) : -1;
    if (bone < 0) {
        VK2_ERROR("joint %s not found. effect %s will not be added to vehicle %s.", joint, effect, GetName());
        return false;
    }
    EffectEntity* fx = CreateEffectEntity();
    if (!fx) return false;
    BindToBone(bone, fx, this);
    fx->SetFlag(EntityFlags::kSpawnedByParent, true);
    fx->SetEffectByName(effect);
    // The effect is prepared but left stopped; its handle is kept so that it can be started later.
    fx->StopPlaying();
    alarmEffect = fx->GetHandle();
    return true;
}

void Vehicle::SpawnCabin() {
    const ScriptDict* t = DefTable();
    const char* name = nullptr;
    if (!t || t->GetFieldType("cabin_def") != kScriptString || !t->GetString("cabin_def", name) || !name) return;
    BaseEntity* c = SpawnCabinEntity(name);
    if (!c) return;
    cabin = c->GetHandle();
    c->SetFlag(EntityFlags::kSpawnedByParent, true);
    // Hidden, its scene item too, until ShowCabin shows it: drawn
    // meanwhile it would cover the body.
    c->SetHiddenFlag(true);
    cabinShown = false;
    AddChild(c);
}

// Replaces the driver. The old one is removed and its handle cleared before the new def is tried,
// so a failure leaves the vehicle without a driver, not with the former one.
void Vehicle::SpawnDriver(const char* defName) {
    if (BaseEntity* old = GetEntityByHandle(driver)) old->Remove();
    driver = kNoEntity;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* d = container && defName ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    const ClassInfo* driverClass = FindClassInfo("VehicleDriver");
    // The class test accepts classes derived from VehicleDriver. An entity of another kind is
    // removed and then reported by the same error as a failed spawn.
    if (d && (!driverClass || !d->IsKindOf(*driverClass))) {
        d->Remove();
        d = nullptr;
    }
    if (!d) {
        VK2_ERROR("Failed spawn driver entity for def '%s' for vehicle '%s'!", defName ? defName : "", GetName());
        return;
    }
    // The system's default view distance stands in for an unset one.
    const float view = GetMaxViewDist() > 0.0f ? GetMaxViewDist() : cvars::ai_maxViewDist.GetFloat();
    // The driver sees half as far as the vehicle: with a distance of 80 it gets 40. An unset
    // vehicle distance is replaced by the cvar before halving.
    d->SetMaxViewDist(view * 0.5f);
    d->SetFlag(EntityFlags::kSpawnedByParent, true);
    AddChild(d);
    // The driver takes the vehicle's world transform, so that it does not start out at the place
    // where it was created.
    d->SetTransform(GetWorldTransform());
    if (const ScriptDict* t = DefTable()) ReadDriverActivities(d, *t);
    driver = d->GetHandle();
    d->SetRandomSkin();
}

// Without a glass table the defaults stay. The checks form a chain, so a missing effect name is
// reported and the impulse is then not read at all.
void Vehicle::ReadGlassParams(const ScriptDict& def) {
    ScriptDict glass;
    if (!def.GetDict(glass, "glass")) return;
    const char* defName = DefNameOf(this);
    const char* effect = nullptr;
    float impulse = 0.0f;
    if (!glass.GetString("effect", effect) || !effect) {
        VK2_ERROR("'%s.glass.effect' not defined or invalid!", defName);
    } else if (!glass.GetFloat("impulse", impulse) || std::isnan(impulse)) {
        VK2_ERROR("'%s.glass.impulse' not defined or invalid!", defName);
    } else if (impulse < 0.0f) {
        VK2_ERROR("'%s.glass.impulse' must be positive!", defName);
        // A negative impulse does not keep the default: it stores the largest float. A missing or
        // NaN value leaves glassImpulse as it was, and 0 is accepted.
        glassImpulse = FLT_MAX;
    } else {
        glassImpulse = impulse;
    }
}

// Reads the optional values one by one, and an absent or NaN distance or angle keeps its default.
// The minimum distance has to come first because the maximum is limited by it: 5 and 3 give 5 and
// 5. Capping at FLT_MAX turns an infinite distance into a finite one.
void Vehicle::ReadHeadlightParams(const ScriptDict& h) {
    float f = 0.0f;
    if (h.GetFloat("min_dist", f) && !std::isnan(f)) headlightMinDist = f < 0.01f ? 0.01f : std::fmin(f, FLT_MAX);
    if (h.GetFloat("max_dist", f) && !std::isnan(f)) {
        f = std::fmin(f, FLT_MAX);
        headlightMaxDist = f < headlightMinDist ? headlightMinDist : f;
    }
    auto fov = [](float degrees) {
        // Degrees are limited to 25 to 165 before conversion: 200 becomes 165, about 2.88 radians,
        // and 10 becomes 25, about 0.44. The stored angle thus stays well below a half turn.
        const float d = degrees < 25.0f ? 25.0f : (degrees > 165.0f ? 165.0f : degrees);
        return d * kDegToRad;
    };
    if (h.GetFloat("fov_x", f) && !std::isnan(f)) headlightFovX = fov(f);
    if (h.GetFloat("fov_y", f) && !std::isnan(f)) headlightFovY = fov(f);
    if (h.GetFloat("side_shift", f)) headlightSideShift = f;
}

void Vehicle::SpawnDefaultParts() {
    const ScriptDict* t = DefTable();
    ScriptDict list;
    if (!t || !t->GetDict(list, "default_parts")) return;
    for (int slot = 0; slot < kVehiclePartSlots; ++slot) {
        const char* name = StringAt(list, slot);
        // Neither cascade nor announcement: the list already names the part of each slot, and
        // cascading could overwrite slots filled earlier in this loop.
        if (name && *name) SetPart(slot, name, false, false);
    }
}

// Takes an internal slot, 0 to 25. An out-of-range slot, an empty one and a part being removed all
// give null, so callers need one test.
BaseEntity* Vehicle::GetPart(int slot) const {
    BaseEntity* part = slot >= 0 && slot < kVehiclePartSlots ? GetEntityByHandle(parts[slot]) : nullptr;
    return part && !part->IsRemoved() ? part : nullptr;
}

// Puts the def's part into a slot, or the default part when the name is empty, or nothing when
// there is no default either. Slot, bone, def and class are checked before anything changes, so
// those failures leave the old part in place. With cascade the parts listed in its table follow.
// True also covers the case where the right part was already there.
bool Vehicle::SetPart(int slot, const char* defName, bool cascade, bool announce) {
    const char* vehicleDef = DefNameOf(this);
    if (slot < 0 || slot >= kVehiclePartSlots) {
        // Messages show the slot as scripts count it, so internal slot 0 is reported as 1.
        VK2_ERROR("%s not support slot %d", vehicleDef, slot + 1);
        return false;
    }
    const ScriptDict* t = DefTable();
    ScriptDict bones;
    // A slot exists for this vehicle only if its slot_bones list names a bone for it, so the def
    // decides which of the 26 are usable.
    const char* boneName = t && t->GetDict(bones, "slot_bones") ? StringAt(bones, slot) : nullptr;
    if (!boneName || !*boneName) {
        VK2_ERROR("%s not support slot %d", vehicleDef, slot + 1);
        return false;
    }
    const int bone = FindBone(boneName);
    if (bone < 0) {
        VK2_ERROR("%s not support slot %d (invalid bone '%s')", vehicleDef, slot + 1, boneName);
        return false;
    }
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = nullptr;
    if (defName && *defName) {
        def = defs ? defs->Find(defName) : nullptr;
        if (!def) {
            VK2_ERROR("not found def %s", defName);
            return false;
        }
    } else {
        ScriptDict defaults;
        const char* fallback = t && t->GetDict(defaults, "default_parts") ? StringAt(defaults, slot) : nullptr;
        if (fallback && *fallback) {
            def = defs ? defs->Find(fallback) : nullptr;
            if (!def) {
                VK2_ERROR("not found def %s", fallback);
                return false;
            }
        }
    }
    if (def && !IsOfClass(def, "VehiclePart")) {
        VK2_ERROR("Def %s is not kind of VehiclePart", def->name.CStr());
        return false;
    }
    // Defs are compared by index, with -1 for no part. Asking for the def already mounted changes
    // nothing, whereas a part being removed compares as -1, so the same def is spawned afresh.
    const int32_t newIndex = def ? def->index : -1;
    // A part being removed counts as none (it broke off this frame).
    BaseEntity* current = GetEntityByHandle(parts[slot]);
    if (current && current->IsRemoved()) current = nullptr;
    const EntityDef* currentDef = current ? current->GetDef() : nullptr;
    const int32_t currentIndex = currentDef ? currentDef->index : -1;
    if (newIndex != currentIndex) {
        if (current) current->Remove();
        // Both records are cleared before the spawn, so if it fails the slot reads as empty
        // instead of pointing at the removed part.
        parts[slot] = kNoEntity;
        partDefs[slot] = -1;
        if (def) {
            // The message goes out only when a new part is about to be spawned, after the old one
            // was told to go; emptying a slot sends none.
            if (announce) SendPartsChanging();
            BaseEntity* part = SpawnVehiclePartEntity(def->name.CStr());
            if (!part) {
                VK2_ERROR("Can not spawn vehicle part '%s'", def->name.CStr());
                return false;
            }
            BindToBone(bone, part, this);
            parts[slot] = part->GetHandle();
            partDefs[slot] = newIndex;
            // A new part takes on the vehicle's skin if it has one of that name. Index 0 or a
            // negative result leaves the part's skin untouched.
            if (const char* skin = GetSkinName(); skin && *skin) {
                const int index = part->FindSkin(skin);
                if (index > 0) part->SetSkinIndex(index);
            }
            // The first slots are the wheels and share their index with the wheels array. Without
            // a skidmark_width in the def, the mark is 1.6 times the part's extent in x: a wheel
            // 0.25 wide leaves a mark of 0.4.
            if (slot < kWheelCount) {
                float width = 0.0f;
                if (!def->table.IsValid() || !def->table.GetFloat("skidmark_width", width)) {
                    Vec3 lo, hi;
                    part->GetLocalBounds(lo, hi);
                    width = (hi.x - lo.x) * 1.6f;
                }
                wheels[slot].skidWidth = width;
            } else if (slot == kSlotExhaustA || slot == kSlotExhaustB) {
                if (AnimatedEntity* a = dynamic_cast<AnimatedEntity*>(part)) a->PlayActivity(kActivityIdle, true);
                // The smoke bones are searched on the new part this time, so the effects move with
                // it.
                AttachExhaustEffects(part);
            } else if (slot == kSlotAnimatedA || slot == kSlotAnimatedB) {
                if (AnimatedEntity* a = dynamic_cast<AnimatedEntity*>(part)) a->PlayActivity(kActivityIdle, true);
            }
        }
    }
    // The cascade runs even if the part itself was already in place, so partners that differ are
    // brought back into line.
    if (!cascade) return true;
    // Parts that change together with this one.
    const EntityDef* cascadeDef = def ? def : currentDef;
    ScriptDict list;
    if (!cascadeDef || !cascadeDef->table.IsValid() || !cascadeDef->table.GetDict(list, "cascade_parts")) return true;
    for (int i = 0; i < kVehiclePartSlots; ++i) {
        // A list that names its own slot must not replace the part just mounted.
        if (i == slot) continue;
        const char* name = StringAt(list, i);
        if (!name || !*name) continue;
        // When a part is mounted, its partners get the listed defs. When it is taken off, they get
        // an empty name and fall back to their own defaults. Cascade is off in this call, so two
        // parts that list each other cannot recurse without end.
        SetPart(i, def ? name : "", false, false);
    }
    return true;
}

// Applies one grade of one upgrade: the row at that index names parts by slot, and SetPart mounts
// them. Out-of-range numbers are logged, while a missing table or row just returns false; neither
// changes the vehicle.
bool Vehicle::SetUpgrade(int upgradeSlot, int grade) {
    if (upgradeSlot < 0 || upgradeSlot >= kVehicleUpgradeSlots) {
        VK2_ERROR("Vehicle upgrade slot must be equal 0, 1 or 2. And got %d", upgradeSlot);
        return false;
    }
    if (grade < 0 || grade > kVehicleMaxGrade) {
        VK2_ERROR("Vehicle upgrade has grade in range [ 0, %d ]. And got %d", kVehicleMaxGrade, grade);
        return false;
    }
    const ScriptDict* t = DefTable();
    ScriptDict grades, row;
    if (!t || !t->GetDict(grades, kUpgradeKeys[upgradeSlot]) || !grades.GetDictAt(row, grade)) return false;
    bool announced = false;
    for (int i = 0; i < kVehiclePartSlots; ++i) {
        // An entry that is not a string leaves its slot alone. An empty string is different: it
        // sends the slot back to its default part.
        if (row.GetTypeAt(i) != kScriptString) continue;
        const char* name = StringAt(row, i);
        // One message covers the whole row and precedes the first change, which is why SetPart is
        // called with announce off. A row without strings sends none.
        if (!announced) {
            SendPartsChanging();
            announced = true;
        }
        SetPart(i, name ? name : "", false, false);
    }
    // The grade is recorded after the parts and regardless of single SetPart failures, so
    // GetUpgrade reports the chosen grade even if a part could not be mounted.
    int32_t* grades3[kVehicleUpgradeSlots] = {&bodyGrade, &engineGrade, &chassisGrade};
    *grades3[upgradeSlot] = grade;
    return true;
}

}  // namespace vk2::ai
