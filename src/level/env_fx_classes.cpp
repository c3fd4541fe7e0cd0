/*
 * Registers the environment effect, vegetation and animal classes in a single call.
 */
#include "level/animal.h"
#include "level/env_effects.h"
#include "level/level_register.h"
#include "level/vegetation.h"

namespace vk2::ai {

void RegisterEnvFxClasses()
{
    RegisterEnvEffectClasses();
    RegisterVegetationClass();
    RegisterAnimalClass();
}

}  // namespace vk2::ai
