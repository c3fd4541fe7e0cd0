#pragma once
// A render model's collision model: the holder the model loader keeps for
// the ".mdp" file beside a mesh, read and freed by the physics side.
#include <cstdint>

#include "physics/collision_model.h"

namespace vk2::rend {

struct ModelPhysics {
    CollisionModel collision;
};

}  // namespace vk2::rend

namespace vk2 {

// A loaded holder, or null (the reason logged) when the image is refused.
rend::ModelPhysics* LoadModelPhysics(const void* image, uint32_t size);
void ReleaseModelPhysics(rend::ModelPhysics* physics);

}  // namespace vk2
