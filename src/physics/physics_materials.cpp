// The table of 64 physics materials and the script-driven parts of the
// world: the start-up script and the material tables of the game materials.
#include <cstring>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "core/kernel/logger.h"
#include "physics/physics_world.h"
#include "physics/physics_world_state.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

// A failing script is logged and nothing more; the caller gets no sign of it.
void RunPhysicsStartupScript(const char* path)
{
    // The error goes through "%s" so that a percent sign in it is not read as a format.
    if (!g_scriptServer.ExecFile(path))
        VK2_ERROR("%s", g_scriptServer.GetLastError());
}

namespace {

// Pops the head of the free list. Free slots are linked through userValue, so a slot's userValue
// is a link while it is free and the caller's value while it is in use.
PhysicsMaterial* AllocMaterial()
{
    PhysicsWorldState& s = PhysicsState();
    PhysicsMaterial* slot = s.materialFree;
    if (!slot)
        return nullptr;
    // The link has to be read before userValue is cleared below.
    s.materialFree = static_cast<PhysicsMaterial*>(slot->userValue);
    const int index = static_cast<int>(slot - s.materials);
    // Slot numbers run up to 63, so the 1 has to be 64 bits wide before the shift. Slot 5 sets
    // 0x20.
    s.materialUse |= uint64_t(1) << index;
    slot->userValue = nullptr;
    return slot;
}

void ResetDefault()
{
    PhysicsMaterial& d = PhysicsState().materials[0];
    d.friction = 0.5f;
    d.restitution = 0.0f;
    d.userValue = nullptr;
}

}  // namespace

// Marks slot 0 alone as used and chains 1 -> 2 -> ... -> 63 -> null. Material pointers handed out
// earlier must not be used afterwards, as their slots are free again.
void PhysicsWorld::ResetMaterials()
{
    PhysicsWorldState& s = PhysicsState();
    s.materialUse = 1;
    for (int i = 1; i < kMaterialCount; ++i) {
        s.materials[i].friction = 0.0f;
        s.materials[i].restitution = 0.0f;
        s.materials[i].userValue = i + 1 < kMaterialCount ? &s.materials[i + 1] : nullptr;
    }
    s.materialFree = &s.materials[1];
    ResetDefault();
}

// The name "Default" rewrites slot 0 in place; other names, or none, take a free slot. Bodies made
// earlier keep the friction and restitution they copied.
PhysicsMaterial* PhysicsWorld::CreatePhysicsMaterial(const char* name, const ScriptDict& table,
                                                     void* userValue)
{
    PhysicsMaterial* slot = nullptr;
    if (name && std::strcmp(name, "Default") == 0) {
        slot = &PhysicsState().materials[0];
    } else {
        slot = AllocMaterial();
        if (!slot) {
            VK2_ERROR("Failed to create material! Too many materials! Used default material!");
            return nullptr;
        }
    }
    // Without a valid table both values are 0, not the 0.5 friction that ResetDefault gives.
    float friction = 0.0f;
    float restitution = 0.0f;
    if (table.IsValid()) {
        table.GetFloat("friction", friction);
        table.GetFloat("restitution", restitution);
    }
    slot->friction = friction;
    slot->restitution = restitution;
    slot->userValue = userValue;
    return slot;
}

void PhysicsWorld::RemovePhysicsMaterial(PhysicsMaterial* material)
{
    PhysicsWorldState& s = PhysicsState();
    const int index = MaterialIndex(material);
    if (index < 0)
        return;
    PhysicsMaterial* fallback = &s.materials[0];
    if (s.world) {
        // Users of the slot move to "Default" so that no shape keeps pointing
        // at a slot a later material may take.
        bool reported = false;
        btCollisionObjectArray& objects = s.world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionShape* shape = objects[i]->getCollisionShape();
            // Users are found by the pointer that CreateRigidBody and SetMaterial store in the
            // body's shape.
            if (!shape || shape->getUserPointer() != material)
                continue;
            if (!reported) {
                VK2_ERROR("Shape is referenced on removing material!");
                reported = true;
            }
            // "Default" can't be replaced by itself, so its users stay and one report is enough.
            if (index == 0)
                break;
            shape->setUserPointer(fallback);
            // Bullet works with the body's own copies, so changing the shape's pointer alone would
            // leave the old friction in force.
            objects[i]->setFriction(fallback->friction);
            objects[i]->setRestitution(fallback->restitution);
        }
    }
    const uint64_t bit = uint64_t(1) << index;
    // The in-use bit keeps a slot from being linked into the free list twice, which would hand it
    // to two owners.
    if (index != 0 && (s.materialUse & bit)) {
        material->userValue = s.materialFree;
        s.materialFree = material;
        s.materialUse &= ~bit;
    } else {
        ResetDefault();
    }
}

PhysicsMaterial* PhysicsWorld::GetMaterialSlot(int index)
{
    PhysicsWorldState& s = PhysicsState();
    // The range is tested before the shift, which is undefined for a negative count or one of 64
    // and more.
    if (index < 0 || index >= kMaterialCount || !(s.materialUse & (uint64_t(1) << index)))
        return nullptr;
    return &s.materials[index];
}

PhysicsMaterial* PhysicsWorld::DefaultMaterial()
{
    return &PhysicsState().materials[0];
}

// Accepts pointers into the table and gives -1 for null or any address outside it.
int PhysicsWorld::MaterialIndex(const PhysicsMaterial* material)
{
    PhysicsWorldState& s = PhysicsState();
    if (!material || material < s.materials || material >= s.materials + kMaterialCount)
        return -1;
    return static_cast<int>(material - s.materials);
}

}  // namespace vk2
