#pragma once
// The world the shell's cameras see, answered by the entity container: its
// entities by handle and by name, where they stand and how they turn. Installed
// with the container and removed with it; the rest of the interface keeps the
// empty world's answers until its users land.
#include "app/cameras/view_world.h"

namespace vk2::ai {

class EntityViewWorld : public ViewWorld {
public:
    bool IsValid(EntityId id) const override;
    EntityId FindByName(const char* name) const override;
    const char* GetName(EntityId id) const override;
    Vec3 GetPos(EntityId id) const override;
    Quat GetRot(EntityId id) const override;
};

// Makes the container's world the cameras' (null container: the empty world).
void InstallEntityViewWorld(bool on);

}  // namespace vk2::ai
