/*
 * Runs the twelve group registrations one after another; a group left out of this list gets no
 * class records from the start-up call.
 */
#include "level/level_classes.h"

#include "level/level_register.h"

namespace vk2::ai {

void RegisterLevelClasses()
{
    RegisterTriggerClasses();
    RegisterFilterClasses();
    RegisterHurtClipClasses();
    RegisterLogicClasses();
    RegisterPointClasses();
    RegisterPathClasses();
    RegisterFlareBeamClasses();
    RegisterBlastClasses();
    RegisterWeatherClasses();
    RegisterEnvFxClasses();
    RegisterMechanismClasses();
    RegisterLightSoundClasses();
}

}  // namespace vk2::ai
