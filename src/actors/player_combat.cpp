// The player character's combat states: fire and reload, grenade throw and
// roll, the melee blows and their combo, block and weapon pick-up, with
// the frame commands of their animations.
#include "actors/player_character.h"

#include "entity/damage_info.h"

namespace vk2::ai {

void PlayerCharacter::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseCharacter::HandleFrameCommand(command, offset);
}

}  // namespace vk2::ai
