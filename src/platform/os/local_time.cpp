/*
 * Converts a time to whole seconds since 1970 and lets localtime_r split it into calendar fields.
 * CurrentLocalTime asks the installed source first and reads the system clock only when there is
 * none.
 */
#include "platform/os/local_time.h"

#include <time.h>

#include "platform/fs/file_io.h"

namespace vk2::plat {

bool FileTimeToLocalCalendar(uint64_t fileTime, CalendarTime* out)
{
    // The upper bound also keeps the cast to int64_t below from turning negative.
    if (!out || fileTime >= (1ull << 63))
        return false;
    constexpr int64_t kTicksPerSecond = 10000000;
    const int64_t ticks = int64_t(fileTime) - int64_t(kFileTimeUnixEpoch);
    // Whole seconds, rounded down also before 1970.
    int64_t seconds = ticks / kTicksPerSecond;
    // Division cuts toward zero: -1 tick gives 0 seconds with remainder -1, and the step down
    // makes it second -1, the last one of 1969 in UTC.
    if (ticks % kTicksPerSecond < 0)
        --seconds;
    const time_t t = time_t(seconds);
    // The zone is read again on each call, so a changed $TZ applies.
    tzset();
    struct tm local;
    if (!localtime_r(&t, &local))
        return false;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

namespace {

LocalTimeSource g_localTimeSource = nullptr;

}  // namespace

bool CurrentLocalTime(CalendarTime* out)
{
    if (!out)
        return false;
    // The source's answer is final: its false is not followed by a try of the system clock.
    if (g_localTimeSource)
        return g_localTimeSource(out);
    const time_t now = time(nullptr);
    tzset();
    struct tm local;
    if (!localtime_r(&now, &local))
        return false;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

void SetLocalTimeSource(LocalTimeSource source)
{
    g_localTimeSource = source;
}

}  // namespace vk2::plat
