#include "actors/monster_link.h"

#include "core/registry/class_registry.h"
#include "entity/base_entity.h"

namespace vk2::ai {

MonsterLink* AsMonsterLink(BaseEntity* entity) {
    if (!entity) return nullptr;
    // Looked up each time: tests reset the registry.
    const ClassInfo* monster = FindClassInfo("BaseMonster");
    if (!monster || !entity->IsKindOf(*monster)) return nullptr;
    return dynamic_cast<MonsterLink*>(entity);
}

}  // namespace vk2::ai
