// The player character's abilities and the energy that pays for them: the
// levels from the gene puzzle, rage mode, alien view, blocking, swarm
// isolation and health regeneration.
#include "actors/player_character.h"

#include "entity/damage_info.h"

namespace vk2::ai {

void PlayerCharacter::OnHitOther(BaseEntity* victim, const DamageInfo& info, float& amount) {
    BaseCharacter::OnHitOther(victim, info, amount);
}

}  // namespace vk2::ai
