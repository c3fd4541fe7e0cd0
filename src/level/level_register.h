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
void RegisterFlareBeamClasses(); // lens flares, beams, tracers
void RegisterWeatherClasses();   // the sky dome, tornadoes, the snowstorm, lightning; the pre-step pass
void RegisterEnvFxClasses();     // shakes, fades, pushers, blood decals, shields, plants, animals
void RegisterMechanismClasses(); // doors, levers, valves, monster buttons, generators
void RegisterLightSoundClasses();  // point lights, projectors, sound entities

}  // namespace vk2::ai
