#pragma once
// The processor's time-stamp counter. Where CPUID reports no usable counter
// the reading comes from the monotonic clock in nanoseconds instead, so a
// reading always advances at some known rate.
#include <cstdint>

namespace vk2::plat {

// Ticks per second of the stand-in clock.
constexpr uint64_t kTimeStampFallbackRate = 1000000000ull;

// CPUID function 1 reports the time-stamp counter (EDX bit 4).
bool HasTimeStampCounter();
// The time-stamp counter, or the stand-in clock without one.
uint64_t ReadTimeStamp();
// Executes CPUID to serialise the instruction stream before a reading.
void SerializeInstructions();

// Pins the calling thread to the processor it runs on now; the previous
// mask goes to `saved` (which RestoreThreadAffinity takes back). False when
// the system refuses.
struct AffinityMask {
    unsigned char bits[128];
};
bool PinThreadToCurrentCpu(AffinityMask& saved);
void RestoreThreadAffinity(const AffinityMask& saved);

}  // namespace vk2::plat
