// The scripts' selection entity "Selection_Current" in a live entity
// container, and the world the cameras see answering for it: found by its
// name, standing where the test puts it. Both go with the object.
#pragma once

#include "app/cameras/view_world.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::test {

class SelectionWorld : public ViewWorld {
public:
    SelectionWorld()
    {
        container = ai::CreateEntityContainer();
        handle = container->AddEntity(new ai::BaseEntity);
        container->RenameEntity(handle, "Selection_Current");
        SetViewWorld(this);
    }
    ~SelectionWorld() override
    {
        SetViewWorld(nullptr);
        ai::DestroyEntityContainer();
    }
    SelectionWorld(const SelectionWorld&) = delete;
    SelectionWorld& operator=(const SelectionWorld&) = delete;

    bool IsValid(EntityId id) const override { return container->GetEntity(id) != nullptr; }
    EntityId FindByName(const char* name) const override { return container->GetIdByName(name); }
    Vec3 GetPos(EntityId id) const override { return id == handle ? position : Vec3{}; }

    ai::EntityContainer* container = nullptr;
    ai::EntityHandle handle = ai::kNoEntity;
    Vec3 position{0, 0, 0};
};

}  // namespace vk2::test
