#pragma once
// What a vehicle entity offers to the interface's vehicle preview: fitting
// an upgrade of a slot and grade onto the shown vehicle, and drawing its
// part entities (wheels, upgrades) into the render commands the preview
// records. Only entities of the "Vehicle" record count.
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class HudVehicle {
public:
    virtual ~HudVehicle() = default;
    // slot 0..2, grade 0..5; whether the vehicle took it.
    virtual bool EquipUpgrade(int slot, int grade) = 0;
    // Records the draw of each part entity under the pushed view and
    // projection, after the vehicle itself was recorded.
    virtual void DrawParts() = 0;
};

// The entity as a previewed vehicle: a "Vehicle" implementing the
// interface; else null.
inline HudVehicle* AsHudVehicle(BaseEntity* entity) {
    const ClassInfo* vehicleClass = FindClassInfo("Vehicle");
    if (!entity || !vehicleClass || !entity->IsKindOf(*vehicleClass)) return nullptr;
    return dynamic_cast<HudVehicle*>(entity);
}

}  // namespace vk2::ai
