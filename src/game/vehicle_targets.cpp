// The vehicle half of the actor tools' targets: the AI manager's vehicles.
#include <cstring>

#include "game/monster_targets.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_ai_list.h"

namespace vk2 {

// A vehicle's number is its position in the AI list, so it holds only while that list keeps its
// order.
int MonsterActorTargets::VehicleCount() const { return ai::ListedVehicleCount(); }

int MonsterActorTargets::FindVehicleById(int32_t id) const {
    // A slot may be empty, hence the null test before the handle is compared.
    for (int i = 0; i < ai::ListedVehicleCount(); ++i)
        if (ai::Vehicle* v = ai::ListedVehicle(i); v && v->GetHandle() == ai::EntityHandle(id)) return i;
    return -1;
}

// The first vehicle with exactly this name wins; unnamed ones are skipped.
int MonsterActorTargets::FindVehicleByName(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < ai::ListedVehicleCount(); ++i) {
        ai::Vehicle* v = ai::ListedVehicle(i);
        const char* own = v ? v->GetName() : nullptr;
        if (own && std::strcmp(own, name) == 0) return i;
    }
    return -1;
}

// Null when the slot holds no vehicle.
const char* MonsterActorTargets::VehicleName(int vehicle) const {
    ai::Vehicle* v = ai::ListedVehicle(vehicle);
    return v ? v->GetName() : nullptr;
}

// An empty slot is ignored; any non-zero flag becomes true.
void MonsterActorTargets::DriveTo(int vehicle, const Vec3& point, int flag) {
    if (ai::Vehicle* v = ai::ListedVehicle(vehicle)) v->SetGoalPoint(point, flag != 0);
}

}  // namespace vk2
