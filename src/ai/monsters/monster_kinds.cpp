#include "ai/monsters/monster_kinds.h"

// The soldier and the marauder.
#include "ai/monsters/marauder.h"
#include "ai/monsters/soldier.h"

// The kamikadze, the hunter and the terminator.
#include "ai/monsters/hunter.h"
#include "ai/monsters/kamikadze.h"
#include "ai/monsters/terminator.h"

// The explorer, the sparg and the gunner.
#include "ai/monsters/explorer.h"
#include "ai/monsters/gunner.h"
#include "ai/monsters/sparg.h"

// The sentry gun, the disrupter and the annihilator.
#include "ai/monsters/annihilator.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/sentry_gun.h"

// The colossus, the parasite and the surgeon.
#include "ai/monsters/colossus.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"

#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterKindClasses() {
    // The soldier and the marauder.
    Soldier::s_record = FillEntityClassRecord("Soldier", sizeof(Soldier), &CreateClassInstance<Soldier>,
                                              BaseMonster::ScriptMethods());
    Marauder::s_record =
        FillEntityClassRecord("Marauder", sizeof(Marauder), &CreateClassInstance<Marauder>, BaseMonster::ScriptMethods());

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
    SentryGun::s_record =
        FillEntityClassRecord("SentryGun", sizeof(SentryGun), &CreateClassInstance<SentryGun>, nullptr);
    Disrupter::s_record =
        FillEntityClassRecord("Disrupter", sizeof(Disrupter), &CreateClassInstance<Disrupter>, nullptr);
    Annihilator::s_record =
        FillEntityClassRecord("Annihilator", sizeof(Annihilator), &CreateClassInstance<Annihilator>, nullptr);

    // The colossus, the parasite and the surgeon.
    Colossus::s_record = FillEntityClassRecord("Colossus", sizeof(Colossus), &CreateClassInstance<Colossus>, nullptr);
    Parasite::s_record = FillEntityClassRecord("Parasite", sizeof(Parasite), &CreateClassInstance<Parasite>, nullptr);
    Surgeon::s_record = FillEntityClassRecord("Surgeon", sizeof(Surgeon), &CreateClassInstance<Surgeon>, nullptr);
}

}  // namespace vk2::ai
