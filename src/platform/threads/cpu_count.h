#pragma once
// The processors this process may run on.
#include <cstdint>

namespace vk2::plat {

// Number of processors in the process's affinity mask; 0 when the mask
// cannot be read.
uint32_t GetCpuCount();

}  // namespace vk2::plat
