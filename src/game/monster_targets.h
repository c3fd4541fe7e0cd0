#pragma once
// The actor tools' view of the AI manager's monsters (npc_go, npc_teleport,
// npc_deactivateAll, npc_activateAll): monster i is the manager's i-th. The
// vehicle questions answer "none" here; the vehicles' side answers them.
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

    int VehicleCount() const override { return 0; }
    int FindVehicleById(int32_t) const override { return -1; }
    int FindVehicleByName(const char*) const override { return -1; }
    const char* VehicleName(int) const override { return nullptr; }
    void DriveTo(int, const Vec3&, int) override {}
};

// The instance the game installs at start-up.
MonsterActorTargets& GetMonsterActorTargets();

}  // namespace vk2
