#pragma once
// The actor tools' view of the AI manager's monsters (npc_go, npc_teleport,
// npc_deactivateAll, npc_activateAll) and vehicles (veh_drive): monster i
// is the manager's i-th, vehicle i its i-th listed vehicle.
#include "game/tool_targets.h"

namespace vk2 {

class MonsterActorTargets : public ActorTargets {
public:
    int MonsterCount() const override;
    int FindMonsterById(int32_t id) const override;
    int FindMonsterByName(const char* name) const override;
    const char* MonsterName(int monster) const override;
    float HullHeightOffset(int monster) const override;
    void GoTo(int monster, const Vec3& point) override;
    void SetPosition(int monster, const Vec3& point) override;
    bool IsActive(int monster) const override;
    // The entity's flags: bit 0 dead, bit 1 inactive.
    uint32_t StateFlags(int monster) const override;
    void SwitchOff(int monster) override;
    void SwitchOn(int monster, bool wasInactive) override;

    // Vehicle i is the AI manager's i-th listed vehicle (vehicle_targets.cpp);
    // DriveTo gives it a goal point.
    int VehicleCount() const override;
    int FindVehicleById(int32_t id) const override;
    int FindVehicleByName(const char* name) const override;
    const char* VehicleName(int vehicle) const override;
    void DriveTo(int vehicle, const Vec3& point, int flag) override;
};

// The instance the game installs at start-up.
MonsterActorTargets& GetMonsterActorTargets();

}  // namespace vk2
