#pragma once
// A projectile that the player's energy fire launches without seeing its
// class (the monsters' bolt implements it): an entity of the projectile
// def is cast to it with dynamic_cast.
#include "entity/entity_list.h"

namespace vk2::ai {

class LaunchedProjectile {
public:
    // Sends the projectile on its way for the owner, its damage times the
    // scale; the caller has placed and faced it.
    virtual void Launch(EntityHandle owner, float damageScale) = 0;

protected:
    ~LaunchedProjectile() = default;
};

}  // namespace vk2::ai
