#include "level/level_register.h"

namespace vk2::ai {

void RegisterTriggerClasses() {}

}  // namespace vk2::ai
