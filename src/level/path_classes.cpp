#include "level/level_register.h"

namespace vk2::ai {

void RegisterPathClasses() {}

}  // namespace vk2::ai
