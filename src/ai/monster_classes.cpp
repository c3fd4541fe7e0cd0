#include "ai/monster_classes.h"

#include "actors/base_character.h"
#include "ai/base_monster.h"
#include "ai/elevator.h"
#include "ai/monster_spawner.h"
#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterClasses() {
    BaseMonster::s_record = FillEntityClassRecord("BaseMonster", sizeof(BaseMonster),
                                                  &CreateClassInstance<BaseMonster>, BaseMonster::ScriptMethods());
    Elevator::s_record = FillEntityClassRecord("Elevator", sizeof(Elevator), &CreateClassInstance<Elevator>, nullptr);
    // Characters standing on an elevator ride along with its velocity.
    SetElevatorVelocityHook(&ElevatorFrameVelocity);
    MonsterSpawner::s_record = FillEntityClassRecord("MonsterSpawner", sizeof(MonsterSpawner),
                                                     &CreateClassInstance<MonsterSpawner>, nullptr);
}

}  // namespace vk2::ai
