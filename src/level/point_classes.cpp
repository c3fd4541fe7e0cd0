#include "level/level_register.h"

namespace vk2::ai {

void RegisterPointClasses() {}

}  // namespace vk2::ai
