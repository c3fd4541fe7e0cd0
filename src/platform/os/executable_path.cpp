#include "platform/os/executable_path.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace vk2::plat {

size_t ReadExecutablePath(char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return 0;
    out[0] = 0;
    // readlink does not allocate, so this is safe in a fault handler too.
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return 0;
    size_t length = static_cast<size_t>(n);
    if (length >= capacity)
        length = capacity - 1;
    memcpy(out, path, length);
    out[length] = 0;
    return length;
}

}  // namespace vk2::plat
