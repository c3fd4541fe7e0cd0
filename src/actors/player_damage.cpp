// The player character's damage, pain, knock-back, ear ringing, the
// bodies it jumps into, the items it touches, and its death.
#include "actors/player_character.h"

#include "entity/damage_info.h"

namespace vk2::ai {

void PlayerCharacter::TakeDamage(const DamageInfo& info) { BaseCharacter::TakeDamage(info); }
void PlayerCharacter::OnPain(const DamageInfo& info) { BaseCharacter::OnPain(info); }
void PlayerCharacter::Killed(const DamageInfo& info) { BaseCharacter::Killed(info); }
void PlayerCharacter::PickUpItem(BaseEntity* item) { BaseCharacter::PickUpItem(item); }
void PlayerCharacter::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    BaseCharacter::OnBumpEntity(entity, velocity);
}

}  // namespace vk2::ai
