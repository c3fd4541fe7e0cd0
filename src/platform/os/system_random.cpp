/*
 * Calls getrandom until the whole buffer is filled; SystemRandom15 draws two bytes this way.
 */
#include "platform/os/system_random.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace vk2::plat {

bool SystemRandomBytes(void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = getrandom(bytes + done, size - done, 0);
        if (n < 0) {
            // Interrupted by a signal, not failed: ask again for the same bytes.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

int SystemRandom15()
{
    uint16_t value = 0;
    SystemRandomBytes(&value, sizeof value);
    // Clears the top bit: 0xFFFF becomes 32767.
    return value & 0x7FFF;
}

}  // namespace vk2::plat
