#include "ai/monsters/monster_kinds.h"

// The soldier and the marauder.

// The kamikadze, the hunter and the terminator.

// The explorer, the sparg and the gunner.

// The sentry gun, the disrupter and the annihilator.

// The colossus, the parasite and the surgeon.
#include "ai/monsters/colossus.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"

#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterKindClasses() {
    // The soldier and the marauder.

    // The kamikadze, the hunter and the terminator.

    // The explorer, the sparg and the gunner.

    // The sentry gun, the disrupter and the annihilator.

    // The colossus, the parasite and the surgeon.
    Colossus::s_record = FillEntityClassRecord("Colossus", sizeof(Colossus), &CreateClassInstance<Colossus>, nullptr);
    Parasite::s_record = FillEntityClassRecord("Parasite", sizeof(Parasite), &CreateClassInstance<Parasite>, nullptr);
    Surgeon::s_record = FillEntityClassRecord("Surgeon", sizeof(Surgeon), &CreateClassInstance<Surgeon>, nullptr);
}

}  // namespace vk2::ai
