/*
 * Reads the processor's counter, or CLOCK_MONOTONIC in nanoseconds without one, and can hold a
 * thread on one processor between readings. A pin stores the old mask in the caller's
 * AffinityMask, and RestoreThreadAffinity puts it back.
 */
#include "platform/threads/time_stamp.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VK2_HAS_X86 1
#else
#define VK2_HAS_X86 0
#endif

namespace vk2::plat {

namespace {

uint64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool DetectTimeStampCounter()
{
#if VK2_HAS_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 4)) != 0;
#else
    return false;
#endif
}

}  // namespace

bool HasTimeStampCounter()
{
    // CPUID is asked once, under the language's thread-safe static initialisation, so all readings
    // in a run come from the same clock.
    static const bool has = DetectTimeStampCounter();
    return has;
}

uint64_t ReadTimeStamp()
{
#if VK2_HAS_X86
    if (HasTimeStampCounter())
        return __rdtsc();
#endif
    return MonotonicNanoseconds();
}

void SerializeInstructions()
{
#if VK2_HAS_X86
    // The results are discarded; only the serialising effect matters. On other processors the
    // function does nothing.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    (void)eax;
    (void)ebx;
    (void)ecx;
    (void)edx;
#endif
}

// The masks are copied with memcpy, so both types must have the same size.
static_assert(sizeof(AffinityMask) == sizeof(cpu_set_t), "affinity mask size");

bool PinThreadToCurrentCpu(AffinityMask& saved)
{
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) != 0)
        return false;
    // Filled before the pin is tried, so saved holds the old mask even if a later step fails.
    std::memcpy(saved.bits, &previous, sizeof(previous));
    int cpu = sched_getcpu();
    if (cpu < 0)
        return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
}

void RestoreThreadAffinity(const AffinityMask& saved)
{
    cpu_set_t previous;
    std::memcpy(&previous, saved.bits, sizeof(previous));
    pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);
}

}  // namespace vk2::plat
