/*
 * Gives the monster, squad, projectile, elevator and spawner classes their records, made of a
 * name, an instance size and a factory, leaves the navigation helper to its own registration
 * function, and connects the elevator's velocity to the characters through a hook.
 */
#include "ai/monster_classes.h"

#include "actors/base_character.h"
#include "ai/base_monster.h"
#include "ai/disrupter_projectile.h"
#include "ai/elevator.h"
#include "ai/monster_spawner.h"
#include "ai/navigation_helper.h"
#include "ai/squad.h"
#include "entity/entity_classes.h"

namespace vk2::ai {

// Constructors and casts such as the elevator's read s_record, so this must run before instances
// are made. BaseMonster is the one record filled here with a script method table.
void RegisterMonsterClasses() {
    BaseMonster::s_record = FillEntityClassRecord("BaseMonster", sizeof(BaseMonster),
                                                  &CreateClassInstance<BaseMonster>, BaseMonster::ScriptMethods());
    RegisterNavigationHelperClass();
    Squad::s_record = FillEntityClassRecord("Squad", sizeof(Squad), &CreateClassInstance<Squad>, nullptr);
    DisrupterProjectile::s_record = FillEntityClassRecord("DisrupterProjectile", sizeof(DisrupterProjectile),
                                                          &CreateClassInstance<DisrupterProjectile>, nullptr);
    Elevator::s_record = FillEntityClassRecord("Elevator", sizeof(Elevator), &CreateClassInstance<Elevator>, nullptr);
    // Characters standing on an elevator ride along with its velocity.
    SetElevatorVelocityHook(&ElevatorFrameVelocity);
    MonsterSpawner::s_record = FillEntityClassRecord("MonsterSpawner", sizeof(MonsterSpawner),
                                                     &CreateClassInstance<MonsterSpawner>, nullptr);
}

}  // namespace vk2::ai
