/*
 * Counts the processors in the affinity mask, where pid 0 selects the calling thread.
 */
#include "platform/threads/cpu_count.h"

#include <sched.h>

namespace vk2::plat {

uint32_t GetCpuCount()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
        return 0;
    return static_cast<uint32_t>(CPU_COUNT(&mask));
}

}  // namespace vk2::plat
