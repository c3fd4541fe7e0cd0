#pragma once

// One registration a group of level classes; RegisterLevelClasses runs them all.
namespace vk2::ai {

void RegisterTriggerClasses();   // touchables, triggers, locations, check points
void RegisterFilterClasses();    // filters
void RegisterHurtClipClasses();  // hurt triggers and clip volumes
void RegisterLogicClasses();     // logic entities
void RegisterPointClasses();     // tag points, spawn spots, the camera entity
void RegisterPathClasses();      // paths
void RegisterBlastClasses();     // blasts, explosions, breakables, gibs, ragdolls, joints
void RegisterLightSoundClasses();  // point lights, projectors, sound entities

}  // namespace vk2::ai
