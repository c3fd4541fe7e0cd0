/*
 * Advances one process-wide state by compare-and-exchange, so concurrent callers each take their
 * own step of the same sequence.
 */
#include "platform/random.h"

#include <atomic>

namespace vk2::plat {

namespace {
std::atomic<uint32_t> g_state{1};
}

void SeedRandom(uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

int Random()
{
    uint32_t x = g_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        // A failed exchange reloads x, so next is worked out afresh. From seed 1 the state becomes
        // 2745024 and the result 41.
        next = x * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace vk2::plat
