/*
 * Combines the C library's heap counters with two lines of /proc/meminfo.
 */
#include "platform/os/memory_info.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace vk2::plat {

MemoryInfo GetMemoryInfo()
{
    MemoryInfo info;
    const struct mallinfo2 heap = mallinfo2();
    // hblkhd holds the blocks mapped outside the arenas; it goes into both the total and the used
    // figure, so that total stays used plus free.
    info.heapTotal = uint64_t(heap.arena) + uint64_t(heap.hblkhd);
    info.heapFree = uint64_t(heap.fordblks);
    info.heapUsed = uint64_t(heap.uordblks) + uint64_t(heap.hblkhd);
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            // The file counts in units of 1024 bytes: 2048 kB is stored as 2097152.
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1)
                info.physicalTotal = kb * 1024ull;
            else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
                info.physicalFree = kb * 1024ull;
        }
        std::fclose(f);
    }
    return info;
}

}  // namespace vk2::plat
