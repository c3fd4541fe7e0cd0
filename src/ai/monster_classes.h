#pragma once

namespace vk2::ai {

// Fills the class records of the monsters (BaseMonster: its factory and
// script methods), the elevator (and the characters' hook that reads its
// velocity) and the monster spawner. Called once at start-up after the
// entity records exist; again is harmless.
void RegisterMonsterClasses();

}  // namespace vk2::ai
