// The 47 script methods of the class "Vehicle". Argument 0 is the vehicle
// (the accessor raises the script error for anything else); each method
// reads all its arguments before it acts, so that a wrong type raises
// before any effect. Slots are 1..26 in scripts and 0..25 inside.
#include <cmath>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "physics/physics_object.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/zombie.h"

namespace vk2::ai {

namespace {

// These functions back the script class "Vehicle": a method table maps script names to static
// handlers, and RegisterVehicleClasses hands that table to the class record. A handler resolves
// its vehicle through SelfOf, reads its arguments, then forwards to the vehicle or sets one of its
// fields, and returns how many results it pushed. Without a vehicle the handlers do nothing or
// push a neutral value, so a script still gets the number of results it expects. Part slots are
// converted by InternalSlot before they reach the arrays of the vehicle, whereas upgrade slots
// pass through unconverted.
float Now() { return GameClock::gameTime; }

// Null until RegisterVehicleClasses has filled the record, which is why the handlers test the
// pointer before using it.
Vehicle* SelfOf(ScriptMethodArgs* a) { return Vehicle::s_record ? a->Self<Vehicle>(*Vehicle::s_record) : nullptr; }

// A script slot 1..26 as an internal slot; -1 (logged) outside.
int InternalSlot(int scriptSlot) {
    // With 26 slots, script slot 1 becomes 0 and 26 becomes 25, while 0 and 27 both give -1.
    // Callers must test for a negative result before indexing with it.
    if (scriptSlot < 1 || scriptSlot > kVehiclePartSlots) {
        VK2_ERROR("Invalid vehicle slot %d", scriptSlot);
        return -1;
    }
    return scriptSlot - 1;
}

const char* StringOrEmpty(const char* s) { return s ? s : ""; }

// The returned 1 is the count of pushed results that Lua expects from a C function; handlers
// without a result return 0 instead.
int PushBool(ScriptMethodArgs* a, bool v) {
    a->PushBool(v);
    return 1;
}
int PushFloat(ScriptMethodArgs* a, float v) {
    a->PushFloat(v);
    return 1;
}
int PushInt(ScriptMethodArgs* a, int v) {
    a->PushInt(v);
    return 1;
}

// An empty name succeeds without touching the current path. Otherwise the entity must exist and
// its class must be exactly PathObject: the records are compared by address, so a derived class is
// refused. On failure the vehicle keeps the path it had.
int SetPathByName(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    if (!v) return PushBool(a, false);
    if (!*name) return PushBool(a, true);
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntityByName(name) : nullptr;
    const ClassInfo* path = FindClassInfo("PathObject");
    const bool found = e && path && e->GetClassInfo() == path;
    // Index 0 starts at the beginning of the path; SetPathWithStartingPoint is the variant that
    // takes another start.
    if (found) v->FollowLevelPath(e, 0);
    return PushBool(a, found);
}

int RespawnOnTrack(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushBool(a, v ? v->RespawnOnTrack() : false);
}

int DriveToGoalPoint(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const float* g = a->GetVec3(1);
    const bool flag = a->GetBool(2);
    // The three floats are copied into a Vec3 here, and a null vector leaves the previous goal
    // point in place.
    if (v && g) v->SetGoalPoint(Vec3(g[0], g[1], g[2]), flag);
    return 0;
}

int PursuitEntity(ScriptMethodArgs* a) {
    SelfOf(a);
    a->GetObject(1, BaseEntity::s_classInfo);
    return 0;
}

int SetPathWithStartingPoint(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    const int start = a->GetInt(2);
    // The name and start index are validated together before the lookup, because the entity found
    // below is handed to FollowLevelPath without a further test here.
    if (!v || !ValidatePathStart(start, name)) return PushBool(a, false);
    EntityContainer* container = GetEntityContainer();
    v->FollowLevelPath(container ? container->GetEntityByName(name) : nullptr, start);
    return PushBool(a, true);
}

int GetPosOnPath(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = a->GetString(1);
    return PushFloat(a, v ? GetPathProgress(name, v) : 0.0f);
}

int DropToGround(ScriptMethodArgs* a) {
    SelfOf(a);
    a->GetVec3(2);
    a->GetVec3(1);
    return PushBool(a, false);
}

int SetMaxSpeed(ScriptMethodArgs* a) {
    SelfOf(a);
    a->GetFloat(1);
    return 0;
}

int Alarm(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->SetAlarm(on);
    return 0;
}

int SetHeadlight(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->m_headlight = on;
    return 0;
}

int ControlByPlayer(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->SetControlledByPlayer(on);
    return 0;
}

// Changes one part with cascade and announce both on, so parts listed in its cascade_parts follow
// and listeners are told beforehand. An empty name is passed on as it is: SetPart then chooses the
// default part of the slot, or empties the slot if it has none.
int EquipGadget(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const int slot = a->GetInt(1);
    const char* name = StringOrEmpty(a->GetString(2));
    if (!v) return PushBool(a, false);
    const int inner = InternalSlot(slot);
    // The test on inner must come first: the short circuit keeps a bad slot, already logged, from
    // reaching SetPart.
    return PushBool(a, inner >= 0 && v->SetPart(inner, name, true, true));
}

// The slot here is an upgrade slot, 0 to 2, not a part slot, so it must not go through
// InternalSlot. SetUpgrade checks the ranges of both numbers itself.
int EquipUpgrade(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const int slot = a->GetInt(1);
    const int grade = a->GetInt(2);
    return PushBool(a, v ? v->SetUpgrade(slot, grade) : false);
}

int GetUpgrade(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const int slot = a->GetInt(1);
    if (!v) return PushInt(a, 0);
    // The numbering must stay in step with kUpgradeKeys and the grade pointers in SetUpgrade:
    // body, engine, chassis. An unknown slot is logged and answers 0, which a script cannot tell
    // from a real grade 0.
    switch (slot) {
        case 0: return PushInt(a, v->bodyGrade);
        case 1: return PushInt(a, v->engineGrade);
        case 2: return PushInt(a, v->chassisGrade);
        default:
            VK2_ERROR("Vehicle:GetUpgrade(): invalid slot; expected '0', '1' or '2', got '%d'", slot);
            return PushInt(a, 0);
    }
}

int GetGadget(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const int slot = a->GetInt(1);
    // Without a vehicle the slot is not examined, so no slot error is logged in that case.
    const int inner = v ? InternalSlot(slot) : -1;
    // An empty slot, a bad slot and a part already being removed all reach the script as a null
    // object, since GetPart filters out removed parts.
    a->PushObject(inner >= 0 ? v->GetPart(inner) : nullptr);
    return 1;
}

int WasGadgetPresented(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const int slot = a->GetInt(1);
    const int inner = v ? InternalSlot(slot) : -1;
    // This reads the def index that SetPart recorded, not the live entity. A part being removed
    // therefore makes GetGadget return null while the recorded index can still be set.
    return PushBool(a, inner >= 0 && v->partDefs[inner] != -1);
}

int SetVehicleSkin(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    return PushBool(a, v ? v->SetSkin(name) : false);
}

int EnableAi(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->SetAiEnabled(on);
    return 0;
}

int Boost(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    // Records the request only; IsBoostActive is the separate query for whether the boost is
    // running.
    if (v) v->boostRequested = on;
    return 0;
}

int DieAndBlow(ScriptMethodArgs* a) {
    if (Vehicle* v = SelfOf(a)) v->DieAndBlow(v);
    return 0;
}

int IsControlledByPlayer(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushBool(a, v && v->IsControlledByPlayer());
}

int GetSpeed(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushFloat(a, v ? v->GetForwardSpeedKmh() : 0.0f);
}

int EnableInvariability(ScriptMethodArgs* a) {
    SelfOf(a);
    a->GetBool(1);
    return 0;
}

int SetMotorSoundDef(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    if (!v) return 0;
    // The old sounds stop before the new table is looked up, so an unknown or empty name leaves
    // the vehicle with its motor sounds stopped rather than with the former set.
    v->motor.StopAll();
    ScriptDict table;
    if (*name && ScriptDict::GetGlobalTable(table, name))
        v->motor.Load(table);
    else
        VK2_ERROR("failed to set motor sound from table '%s'!", name);
    return 0;
}

int SetVehicleHidden(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->SetHidden(on);
    return 0;
}

int GetEngineRPM(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    // Without a vehicle the answer is 1000, and 8000 for the maximum below, so a script dividing
    // one by the other gets 0.125 and not a division by zero.
    return PushFloat(a, v ? v->GetEngineRpm() : 1000.0f);
}

int GetEngineMaxRPM(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushFloat(a, v ? v->GetEngineMaxRpm() : 8000.0f);
}

int GetEngineGear(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushInt(a, v ? v->GetEngineGear() : 0);
}

int EnableEngineSound(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const bool on = a->GetBool(1);
    if (v) v->engineSoundEnabled = on;
    return 0;
}

int ResetVehicleSpeed(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    // A vehicle without a physics body is left alone. Both velocities are cleared, because zeroing
    // the linear one alone would leave the body spinning.
    if (PhysicsObject* body = v ? v->GetPhysicsObject() : nullptr) {
        body->SetLinearVelocity(Vec3());
        body->SetAngularVelocity(Vec3());
    }
    return 0;
}

int VisualRestore(ScriptMethodArgs* a) {
    if (Vehicle* v = SelfOf(a)) v->Restore();
    return 0;
}

int AttachBonusEffect(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    const float seconds = a->GetFloat(2);
    if (v) v->AddTimedEffect(name, seconds);
    return 0;
}

int AttachBonusEffectFrom(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const char* name = StringOrEmpty(a->GetString(1));
    a->GetVec3(2);
    if (v) v->PlayBonusEffect(name);
    return 0;
}

int AttachFollowEffect(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    // The cast relies on GetObject having checked the argument against the EffectEntity class
    // given to it.
    EffectEntity* fx = static_cast<EffectEntity*>(a->GetObject(1, EffectEntity::s_classInfo));
    if (v) v->AttachFollowEffect(fx);
    return 0;
}

int SetTemporaryInvulnerability(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const float seconds = a->GetFloat(1);
    // The deadline is absolute game time: 5 seconds requested at time 120 stores 125. A later call
    // overwrites it and may shorten it, for instance 2 seconds at time 121 gives 123. Infinite or
    // NaN durations are dropped silently, so protection without end cannot be set this way.
    if (v && std::isfinite(seconds)) v->invulnerableUntil = Now() + seconds;
    return 0;
}

int SetDamageCoef(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const float factor = a->GetFloat(1);
    const float seconds = a->GetFloat(2);
    if (!v) return 0;
    // Both values are checked before either is stored, so a rejected call cannot leave a new
    // factor paired with an old deadline.
    if (!std::isfinite(factor) || !std::isfinite(seconds)) {
        VK2_ERROR("Vehicle:SetDamageCoef(): factor and seconds must be finite");
        return 0;
    }
    v->damageCoef = factor;
    v->damageCoefUntil = Now() + seconds;
    return 0;
}

int Paralyze(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const float seconds = a->GetFloat(1);
    if (v) v->Paralyze(seconds);
    return 0;
}

int SetHandicapCoef(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    const float coef = a->GetFloat(1);
    if (v) v->SetHandicapCoef(coef);
    return 0;
}

int GetBoostFuel(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushFloat(a, v ? v->boostFuel : 0.0f);
}

int GetBoostFuelMin(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushFloat(a, v ? v->boostEmpty : 0.0f);
}

int GetBoostFuelMax(ScriptMethodArgs* a) {
    SelfOf(a);
    // A fixed 100, whatever the vehicle and even without one.
    return PushFloat(a, 100.0f);
}

int IsBoostActive(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushBool(a, v && v->IsBoostActive());
}

int IsBoostForbidden(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    // The answer comes from the weakness flag, not from the fuel level.
    return PushBool(a, v && v->weakness);
}

int IsBoostFuelEmpty(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    // Reports the lock flag instead of comparing boostFuel with boostEmpty, so a script making
    // that comparison itself need not get the same answer.
    return PushBool(a, v && v->boostLocked);
}

int FullyBreakVehicle(ScriptMethodArgs* a) {
    SelfOf(a);
    return 0;
}

int IsFullBroken(ScriptMethodArgs* a) {
    Vehicle* v = SelfOf(a);
    return PushBool(a, v && v->fullyBroken);
}

// The names are the interface scripts call by, so renaming one breaks those scripts. RespawnOnRoad
// is a second name for RespawnOnTrack. The null pair at the end marks where the table stops and
// must remain last.
const ScriptMethod kVehicleMethods[] = {
    {"SetPathByName", &SetPathByName},
    {"RespawnOnTrack", &RespawnOnTrack},
    {"RespawnOnRoad", &RespawnOnTrack},
    {"DriveToGoalPoint", &DriveToGoalPoint},
    {"PursuitEntity", &PursuitEntity},
    {"SetPathWithStartingPoint", &SetPathWithStartingPoint},
    {"GetPosOnPath", &GetPosOnPath},
    {"DropToGround", &DropToGround},
    {"SetMaxSpeed", &SetMaxSpeed},
    {"Alarm", &Alarm},
    {"SetHeadlight", &SetHeadlight},
    {"ControlByPlayer", &ControlByPlayer},
    {"EquipGadget", &EquipGadget},
    {"EquipUpgrade", &EquipUpgrade},
    {"GetUpgrade", &GetUpgrade},
    {"GetGadget", &GetGadget},
    {"WasGadgetPresented", &WasGadgetPresented},
    {"SetVehicleSkin", &SetVehicleSkin},
    {"EnableAi", &EnableAi},
    {"Boost", &Boost},
    {"DieAndBlow", &DieAndBlow},
    {"IsControlledByPlayer", &IsControlledByPlayer},
    {"GetSpeed", &GetSpeed},
    {"EnableInvariability", &EnableInvariability},
    {"SetMotorSoundDef", &SetMotorSoundDef},
    {"SetVehicleHidden", &SetVehicleHidden},
    {"GetEngineRPM", &GetEngineRPM},
    {"GetEngineMaxRPM", &GetEngineMaxRPM},
    {"GetEngineGear", &GetEngineGear},
    {"EnableEngineSound", &EnableEngineSound},
    {"ResetVehicleSpeed", &ResetVehicleSpeed},
    {"VisualRestore", &VisualRestore},
    {"AttachBonusEffect", &AttachBonusEffect},
    {"AttachBonusEffectFrom", &AttachBonusEffectFrom},
    {"AttachFollowEffect", &AttachFollowEffect},
    {"SetTemporaryInvulnerability", &SetTemporaryInvulnerability},
    {"SetDamageCoef", &SetDamageCoef},
    {"Paralyze", &Paralyze},
    {"SetHandicapCoef", &SetHandicapCoef},
    {"GetBoostFuel", &GetBoostFuel},
    {"GetBoostFuelMin", &GetBoostFuelMin},
    {"GetBoostFuelMax", &GetBoostFuelMax},
    {"IsBoostActive", &IsBoostActive},
    {"IsBoostForbidden", &IsBoostForbidden},
    {"IsBoostFuelEmpty", &IsBoostFuelEmpty},
    {"FullyBreakVehicle", &FullyBreakVehicle},
    {"IsFullBroken", &IsFullBroken},
    {nullptr, nullptr},
};

}  // namespace

// Hands out the same static table that the Vehicle record receives, so the pointer stays valid for
// the whole run.
const ScriptMethod* VehicleScriptMethods() { return kVehicleMethods; }

// Fills the static class records that SelfOf and the entity system depend on, so it must run
// before scripts call vehicle methods. In each record the size and the creating function must name
// the same type. Wheeled gets no method table; the part, zombie and race classes are filled by
// their own functions.
void RegisterVehicleClasses() {
    Wheeled::s_record = FillEntityClassRecord("Wheeled", sizeof(Wheeled), &CreateClassInstance<Wheeled>, nullptr);
    Vehicle::s_record =
        FillEntityClassRecord("Vehicle", sizeof(Vehicle), &CreateClassInstance<Vehicle>, kVehicleMethods);
    RegisterVehiclePhysicsPasses();
    RegisterZombieClasses();
    RegisterVehiclePartClasses();
    RegisterRaceEntityClasses();
}

}  // namespace vk2::ai
