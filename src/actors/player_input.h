#pragma once
// The player character's input commands of control mode 16 that the
// battles' character-control commands do not give: "+char_crouch" (held),
// "char_grenade", "char_roll", "char_use", "char_nextWeapon" and
// "char_prevWeapon". Each acts on the current player; nothing without one.

namespace vk2::ai {

// Registers the commands once; again is harmless.
void RegisterPlayerInputCommands();

}  // namespace vk2::ai
