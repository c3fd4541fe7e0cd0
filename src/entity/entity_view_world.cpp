#include "entity/entity_view_world.h"

#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::ai {

namespace {

BaseEntity* Find(EntityId id)
{
    EntityContainer* container = GetEntityContainer();
    return container && id != kNoEntityId ? container->GetEntity(id) : nullptr;
}

EntityViewWorld g_world;

}  // namespace

bool EntityViewWorld::IsValid(EntityId id) const { return Find(id) != nullptr; }

EntityId EntityViewWorld::FindByName(const char* name) const
{
    EntityContainer* container = GetEntityContainer();
    return container && name && *name ? container->GetIdByName(name) : kNoEntityId;
}

const char* EntityViewWorld::GetName(EntityId id) const
{
    BaseEntity* e = Find(id);
    return e ? e->GetName() : "";
}

Vec3 EntityViewWorld::GetPos(EntityId id) const
{
    BaseEntity* e = Find(id);
    return e ? e->GetPos() : Vec3{};
}

Quat EntityViewWorld::GetRot(EntityId id) const
{
    BaseEntity* e = Find(id);
    return e ? e->GetRot() : Quat::Identity();
}

void InstallEntityViewWorld(bool on)
{
    if (on)
        SetViewWorld(&g_world);
    else if (&GetViewWorld() == &g_world)
        SetViewWorld(nullptr);
}

}  // namespace vk2::ai
