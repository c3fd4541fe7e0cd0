#include "core/jobs/cpu_clock.h"

#include "platform/os/counter.h"
#include "platform/threads/thread.h"
#include "platform/threads/time_stamp.h"

namespace vk2 {

namespace {

// Long enough for a nanosecond counter to give the rate to well under a
// part in ten thousand, short enough not to slow every start.
constexpr uint32_t kMeasureMs = 20;

}  // namespace

const CpuClockSource& DefaultCpuClockSource()
{
    static const CpuClockSource source = {plat::HasTimeStampCounter, plat::ReadTimeStamp,
                                          plat::ReadPerformanceCounter, plat::PerformanceFrequency,
                                          plat::SleepMs};
    return source;
}

uint64_t MeasureCpuClock()
{
    return MeasureCpuClock(DefaultCpuClockSource());
}

uint64_t MeasureCpuClock(const CpuClockSource& source)
{
    if (!source.hasTimeStampCounter())
        return 0;
    uint64_t frequency = source.counterFrequency();
    if (frequency == 0)
        return 0;
    // One processor for both readings: counters of different processors
    // need not agree.
    plat::AffinityMask saved;
    bool pinned = plat::PinThreadToCurrentCpu(saved);
    plat::SerializeInstructions();
    uint64_t counter0 = source.readCounter();
    uint64_t stamp0 = source.readTimeStamp();
    source.sleepMs(kMeasureMs);
    plat::SerializeInstructions();
    uint64_t counter1 = source.readCounter();
    uint64_t stamp1 = source.readTimeStamp();
    if (pinned)
        plat::RestoreThreadAffinity(saved);
    uint64_t counterDelta = counter1 - counter0;
    if (counterDelta == 0)
        return 0;
    double seconds = static_cast<double>(counterDelta) / static_cast<double>(frequency);
    return static_cast<uint64_t>(static_cast<double>(stamp1 - stamp0) / seconds);
}

double CpuClockRateOrFallback(uint64_t measured)
{
    return measured ? static_cast<double>(measured)
                    : static_cast<double>(plat::kTimeStampFallbackRate);
}

}  // namespace vk2
