#include "script/script_profiling.h"

#include "core/jobs/cpu_clock.h"
#include "core/jobs/profiler.h"
#include "core/kernel/kernel_clock.h"
#include "platform/threads/time_stamp.h"

namespace vk2 {

ProfiledScope::ProfiledScope(const char* name) { ProfileEnter(ProfileGetNode(name)); }

ProfiledScope::~ProfiledScope() { ProfileLeave(); }

uint64_t ReadCpuTicks() { return plat::ReadTimeStamp(); }

double CpuTicksToMs(uint64_t ticks) {
    double msPerTick = GetKernelClock().msPerCpuTick;
    if (msPerTick <= 0.0) {
        // The clock has not been measured in this process yet (no kernel
        // start-up, as in tools and tests): measure it once here.
        static const double measured = 1000.0 / CpuClockRateOrFallback(MeasureCpuClock());
        msPerTick = measured;
    }
    return static_cast<double>(ticks) * msPerTick;
}

}  // namespace vk2
