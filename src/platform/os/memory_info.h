#pragma once
// The process heap and the machine's physical memory, in bytes, for the
// developer overlays.
#include <cstdint>

namespace vk2::plat {

struct MemoryInfo {
    uint64_t heapTotal = 0, heapFree = 0, heapUsed = 0;
    uint64_t physicalTotal = 0, physicalFree = 0;
};

// Fields the system does not tell stay 0.
MemoryInfo GetMemoryInfo();

}  // namespace vk2::plat
