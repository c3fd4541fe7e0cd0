#include "ai/monsters/monster_kinds.h"

// The soldier and the marauder.

// The kamikadze, the hunter and the terminator.
#include "ai/monsters/hunter.h"
#include "ai/monsters/kamikadze.h"
#include "ai/monsters/terminator.h"

// The explorer, the sparg and the gunner.
#include "ai/monsters/explorer.h"
#include "ai/monsters/gunner.h"
#include "ai/monsters/sparg.h"

// The sentry gun, the disrupter and the annihilator.

// The colossus, the parasite and the surgeon.

#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterKindClasses() {
    // The soldier and the marauder.

    // The kamikadze, the hunter and the terminator.
    Kamikadze::s_record = FillEntityClassRecord("Kamikadze", sizeof(Kamikadze), &CreateClassInstance<Kamikadze>,
                                                BaseMonster::ScriptMethods());
    Hunter::s_record =
        FillEntityClassRecord("Hunter", sizeof(Hunter), &CreateClassInstance<Hunter>, BaseMonster::ScriptMethods());
    Terminator::s_record = FillEntityClassRecord("Terminator", sizeof(Terminator), &CreateClassInstance<Terminator>,
                                                 BaseMonster::ScriptMethods());

    // The explorer, the sparg and the gunner.
    Explorer::s_record = FillEntityClassRecord("Explorer", sizeof(Explorer), &CreateClassInstance<Explorer>, nullptr);
    Sparg::s_record = FillEntityClassRecord("Sparg", sizeof(Sparg), &CreateClassInstance<Sparg>, nullptr);
    Gunner::s_record = FillEntityClassRecord("Gunner", sizeof(Gunner), &CreateClassInstance<Gunner>, nullptr);

    // The sentry gun, the disrupter and the annihilator.

    // The colossus, the parasite and the surgeon.
}

}  // namespace vk2::ai
