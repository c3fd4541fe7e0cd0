// VehicleDriver: the driver figure a vehicle seats in its cab, with the
// activities the vehicle's def picks for it.
#include "core/kernel/logger.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Prepares the seated figure and holds the activity ids it can play. Spawn settles the model, the
// first activity and the head bone; ReadDriverActivities then replaces the ids from the vehicle's
// def and restarts the idle. Casting depends on the class record, so while that is null the
// hand-over does nothing.
ClassInfo* VehicleDriver::s_record = nullptr;

VehicleDriver* VehicleDriver::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<VehicleDriver*>(e) : nullptr;
}

VehicleDriver::VehicleDriver() {
    if (s_record) SetClassInfo(s_record);
}

void VehicleDriver::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        bool wrap = false;
        if (def.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
    }
    // A figure without a model is removed before any activity or bone is looked up.
    if (!GetModel()) {
        VK2_ERROR("%s: Driver has not model", GetEntityDefName() ? GetEntityDefName() : "");
        SetUpdating(false);
        Remove();
        return;
    }
    UpdateActivity(idleActivity, true);
    if (GetCurrentActivity() != kActivityNone && !m_lastFrame) UpdatePose();
    const int head = FindBone("Head");
    // Without a bone of that name the root index 0 stands in, so headBone is never negative.
    headBone = head < 0 ? 0 : head;
}

void VehicleDriver::ReadActivities(const ScriptDict& vehicleDef) {
    // Reset first, so that a key absent from this def does not keep the id of an earlier one.
    idleActivity = lookBackActivity = gearShiftActivity = 1;
    if (!vehicleDef.IsValid()) return;
    struct Key {
        const char* name;
        int* activity;
    } const keys[] = {{"driver_act_idle", &idleActivity},
                      {"driver_act_look_back", &lookBackActivity},
                      {"driver_act_gearshift", &gearShiftActivity}};
    for (const Key& k : keys) {
        const char* name = vehicleDef.GetStringDefault(k.name, nullptr);
        if (name && *name) *k.activity = rend::GetActivityId(name);
    }
    if (GetModel() && !IsRemoved()) UpdateActivity(idleActivity, true);
}

// The vehicle's spawn hands its def to the driver it seated.
void ReadDriverActivities(BaseEntity* driverEntity, const ScriptDict& vehicleDef) {
    if (VehicleDriver* d = VehicleDriver::Cast(driverEntity)) d->ReadActivities(vehicleDef);
}

}  // namespace vk2::ai
