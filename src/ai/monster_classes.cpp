#include "ai/monster_classes.h"

#include "ai/base_monster.h"
#include "ai/disrupter_projectile.h"
#include "ai/navigation_helper.h"
#include "ai/squad.h"
#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterClasses() {
    BaseMonster::s_record = FillEntityClassRecord("BaseMonster", sizeof(BaseMonster),
                                                  &CreateClassInstance<BaseMonster>, BaseMonster::ScriptMethods());
    RegisterNavigationHelperClass();
    Squad::s_record = FillEntityClassRecord("Squad", sizeof(Squad), &CreateClassInstance<Squad>, nullptr);
    DisrupterProjectile::s_record = FillEntityClassRecord("DisrupterProjectile", sizeof(DisrupterProjectile),
                                                          &CreateClassInstance<DisrupterProjectile>, nullptr);
}

}  // namespace vk2::ai
