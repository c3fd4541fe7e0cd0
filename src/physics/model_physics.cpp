/*
 * Loads a collision image into a heap-allocated holder that the caller later releases, freeing it
 * immediately if loading fails.
 */
#include "physics/model_physics.h"

namespace vk2 {

rend::ModelPhysics* LoadModelPhysics(const void* image, uint32_t size)
{
    auto* physics = new rend::ModelPhysics;
    if (!physics->collision.Load(image, size)) {
        delete physics;
        return nullptr;
    }
    return physics;
}

void ReleaseModelPhysics(rend::ModelPhysics* physics)
{
    delete physics;
}

}  // namespace vk2
