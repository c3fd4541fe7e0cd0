#pragma once

namespace vk2::ai {

// Gives the monster kinds' class records (entity_classes.cpp) their
// factories. Called once at start-up, after the base monster classes.
void RegisterMonsterKindClasses();

}  // namespace vk2::ai
