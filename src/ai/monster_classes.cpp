#include "ai/monster_classes.h"

#include "ai/base_monster.h"
#include "ai/navigation_helper.h"
#include "entity/entity_classes.h"

namespace vk2::ai {

void RegisterMonsterClasses() {
    BaseMonster::s_record = FillEntityClassRecord("BaseMonster", sizeof(BaseMonster),
                                                  &CreateClassInstance<BaseMonster>, BaseMonster::ScriptMethods());
    RegisterNavigationHelperClass();
}

}  // namespace vk2::ai
