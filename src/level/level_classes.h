#pragma once

namespace vk2::ai {

// Fills the class records of the level's entities: triggers, logic
// entities, filters, points and spawn spots, paths, hurt triggers and
// clip volumes. Called once at start-up, after the records exist.
void RegisterLevelClasses();

}  // namespace vk2::ai
