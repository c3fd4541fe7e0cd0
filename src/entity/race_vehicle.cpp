// Finding a racer's vehicle behind an entity, and freezing it.
#include "entity/race_vehicle.h"

#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_helpers.h"

namespace vk2::ai {

RaceVehicle* AsRaceVehicle(BaseEntity* entity) {
    const ClassInfo* vehicleClass = FindClassInfo("Vehicle");
    // Both null tests come before IsKindOf, since the class record is dereferenced there.
    if (!entity || !vehicleClass || !entity->IsKindOf(*vehicleClass)) return nullptr;
    // A Vehicle whose type does not implement RaceVehicle gives null here.
    return dynamic_cast<RaceVehicle*>(entity);
}

RaceVehicle* GetRaceVehicle(EntityHandle handle) { return AsRaceVehicle(GetEntityByHandle(handle)); }

void FreezeRaceVehicle(RaceVehicle* vehicle) {
    if (!vehicle) return;
    vehicle->SetControlledByPlayer(false);
    vehicle->SetAiEnabled(false);
    // Inputs are cleared once both drivers are off, so nothing they set earlier stays behind.
    vehicle->ClearDrivingInputs();
    vehicle->SetBrake(true);
}

}  // namespace vk2::ai
