#include "level/level_register.h"

namespace vk2::ai {

void RegisterFilterClasses() {}

}  // namespace vk2::ai
