/*
 * Fills the class record of the base character, then has each family of actors register its own,
 * and last installs the type query in the level's hooks.
 */
#include "actors/actor_classes.h"

#include "actors/base_character.h"
#include "actors/cocoons.h"
#include "actors/items.h"
#include "actors/player_hooks.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/turret.h"
#include "actors/weapons/weapon_base.h"
#include "entity/entity_classes.h"
#include "level/level_hooks.h"

namespace vk2::ai {

void RegisterActorClasses()
{
    BaseCharacter::s_record = FillEntityClassRecord("BaseCharacter", sizeof(BaseCharacter),
                                                    &CreateClassInstance<BaseCharacter>, nullptr);
    RegisterPlayerCharacterClasses();
    // The weapon families, each registering its own records.
    RegisterWeaponClasses();
    RegisterMeleeShieldGrenadeClasses();
    RegisterTurretLauncherAndPreviewClasses();
    RegisterItemClasses();
    RegisterCocoonClasses();
    // Copied, changed in one member and set back, so that hooks installed by others keep their
    // values.
    LevelHooks hooks = GetLevelHooks();
    hooks.characterType = &GetCharacterType;
    SetLevelHooks(hooks);
}

}  // namespace vk2::ai
