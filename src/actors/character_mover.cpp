// BaseCharacter::MoveCharacter: the mover that carries a character through
// the level.
#include "actors/base_character.h"

namespace vk2::ai {

void BaseCharacter::MoveCharacter(const Vec3& displacement, float dt) {
    (void)displacement;
    (void)dt;
}

}  // namespace vk2::ai
