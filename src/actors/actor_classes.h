#pragma once

namespace vk2::ai {

// Fills the class records of the characters (BaseCharacter and what derives
// from it here) and gives the level's hooks the character type. Called once
// at start-up, after the entity records exist; again is harmless.
void RegisterActorClasses();

}  // namespace vk2::ai
