/*
 * Answers the cameras' questions about entities by looking each id up afresh in the entity
 * container. The lookups share one helper that turns a missing or removed entity into null, and
 * each query then returns a neutral value. A single static object serves as the world while it is
 * installed.
 */
#include "game/view_world_bridge.h"

#include "app/cameras/view_world.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "render/model/render_model.h"

namespace vk2 {

namespace {

// No pointer is kept between calls, so an entity removed in the meantime simply reads as absent.
ai::BaseEntity* Entity(EntityId id)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::BaseEntity* e = container && id != kNoEntityId ? container->Entities().Get(id) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

class EntityViewWorld final : public ViewWorld {
public:
    bool IsValid(EntityId id) const override { return Entity(id) != nullptr; }
    EntityId FindByName(const char* name) const override
    {
        ai::EntityContainer* container = ai::GetEntityContainer();
        // Makes no removal test of its own; IsValid does that for the id returned.
        return container && name ? container->GetIdByName(name) : kNoEntityId;
    }
    const char* GetName(EntityId id) const override
    {
        ai::BaseEntity* e = Entity(id);
        return e ? e->GetName() : "";
    }
    Vec3 GetPos(EntityId id) const override
    {
        ai::BaseEntity* e = Entity(id);
        return e ? e->GetPos() : Vec3{};
    }
    Quat GetRot(EntityId id) const override
    {
        ai::BaseEntity* e = Entity(id);
        return e ? e->GetRot() : Quat::Identity();
    }
    int GetBoneCount(EntityId id) const override
    {
        ai::BaseEntity* e = Entity(id);
        return e ? int(e->GetBoneCount()) : 0;
    }
    int GetBoneIndex(EntityId id, const char* joint) const override
    {
        ai::BaseEntity* e = Entity(id);
        // An entity without a model has no joints to search, so it gives -1 too.
        return e && e->GetModel() && joint ? e->GetModel()->GetBoneIndex(joint) : -1;
    }
    Matrix44 GetBoneTransform(EntityId id, int bone) const override
    {
        ai::BaseEntity* e = Entity(id);
        return e ? e->GetBoneTransform(bone) : Matrix44{};
    }
    void Remove(EntityId id) override
    {
        if (ai::BaseEntity* e = Entity(id))
            e->Remove();
    }
};

EntityViewWorld g_world;

}  // namespace

void InstallEntityViewWorld() { SetViewWorld(&g_world); }

void RemoveEntityViewWorld()
{
    // Clears the world only if it is still this one, so another installed since then stays.
    if (&GetViewWorld() == &g_world)
        SetViewWorld(nullptr);
}

}  // namespace vk2
