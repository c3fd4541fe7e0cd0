// libFuzzer target: collision model images of any content must load or be
// refused cleanly, and every shape of a loaded model must build and go.
#include <cstddef>
#include <cstdint>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "physics/collision_model.h"
#include "physics/physics_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (vk2::InstallPhysicsAllocator(), true);
    (void)installed;
    if (size > 0xFFFFFFFFu)
        return 0;
    vk2::CollisionModel model;
    if (!model.Load(data, static_cast<uint32_t>(size)))
        return 0;
    for (int i = 0; i < model.ShapeCount(); ++i) {
        btCollisionShape* shape = vk2::ShapeFromRecord(model.Shape(i), 0.04f);
        if (shape) {
            btVector3 aabbMin, aabbMax;
            shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
            delete shape;
        }
    }
    for (int i = 0; i < model.BodyCount(); ++i) {
        const vk2::CollisionBodyRecord& body = model.Body(i);
        for (int k = 0; k < body.shapeCount; ++k)
            (void)body.firstShape[k].materialName[0];
    }
    return 0;
}
