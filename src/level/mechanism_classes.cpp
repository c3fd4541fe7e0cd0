/*
 * Forwards one registration call to the door, lever and button generator class registrations.
 */
#include "level/doors.h"
#include "level/generators.h"
#include "level/level_register.h"
#include "level/levers.h"

namespace vk2::ai {

void RegisterMechanismClasses() {
    RegisterDoorClass();
    RegisterLeverClasses();
    RegisterButtonGeneratorClasses();
}

}  // namespace vk2::ai
