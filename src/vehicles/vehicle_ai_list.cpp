/*
 * Passes joins, removals and lookups on to the AI manager, fetched anew on each call as it may not
 * exist; an index below zero or past the count gives null.
 */
#include "vehicles/vehicle_ai_list.h"

#include "ai/ai_manager.h"

namespace vk2::ai {

void JoinVehicleList(Vehicle* vehicle) {
    if (AIManager* manager = AIManager::Get()) manager->AddVehicle(vehicle);
}

void LeaveVehicleList(Vehicle* vehicle) {
    if (AIManager* manager = AIManager::Get()) manager->RemoveVehicle(vehicle);
}

int ListedVehicleCount() {
    AIManager* manager = AIManager::Get();
    return manager ? manager->VehicleCount() : 0;
}

Vehicle* ListedVehicle(int index) {
    AIManager* manager = AIManager::Get();
    return manager && index >= 0 && index < manager->VehicleCount() ? manager->GetVehicle(index) : nullptr;
}

}  // namespace vk2::ai
