#include "ai/monsters/monster_kinds.h"

// The soldier and the marauder.
#include "ai/monsters/marauder.h"
#include "ai/monsters/soldier.h"

// The kamikadze, the hunter and the terminator.

// The explorer, the sparg and the gunner.

// The sentry gun, the disrupter and the annihilator.

// The colossus, the parasite and the surgeon.

#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterKindClasses() {
    // The soldier and the marauder.
    Soldier::s_record = FillEntityClassRecord("Soldier", sizeof(Soldier), &CreateClassInstance<Soldier>,
                                              BaseMonster::ScriptMethods());
    Marauder::s_record =
        FillEntityClassRecord("Marauder", sizeof(Marauder), &CreateClassInstance<Marauder>, BaseMonster::ScriptMethods());

    // The kamikadze, the hunter and the terminator.

    // The explorer, the sparg and the gunner.

    // The sentry gun, the disrupter and the annihilator.

    // The colossus, the parasite and the surgeon.
}

}  // namespace vk2::ai
