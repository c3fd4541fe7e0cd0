#include "level/level_register.h"

namespace vk2::ai {

void RegisterHurtClipClasses() {}

}  // namespace vk2::ai
