#include "ai/monsters/monster_kinds.h"

// The soldier and the marauder.

// The kamikadze, the hunter and the terminator.

// The explorer, the sparg and the gunner.

// The sentry gun, the disrupter and the annihilator.
#include "ai/monsters/annihilator.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/sentry_gun.h"

// The colossus, the parasite and the surgeon.

#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterKindClasses() {
    // The soldier and the marauder.

    // The kamikadze, the hunter and the terminator.

    // The explorer, the sparg and the gunner.

    // The sentry gun, the disrupter and the annihilator.
    SentryGun::s_record =
        FillEntityClassRecord("SentryGun", sizeof(SentryGun), &CreateClassInstance<SentryGun>, nullptr);
    Disrupter::s_record =
        FillEntityClassRecord("Disrupter", sizeof(Disrupter), &CreateClassInstance<Disrupter>, nullptr);
    Annihilator::s_record =
        FillEntityClassRecord("Annihilator", sizeof(Annihilator), &CreateClassInstance<Annihilator>, nullptr);

    // The colossus, the parasite and the surgeon.
}

}  // namespace vk2::ai
