#include "level/level_register.h"

namespace vk2::ai {

void RegisterLogicClasses() {}

}  // namespace vk2::ai
