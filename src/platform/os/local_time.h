#pragma once
// Calendar times of 64-bit file times (100-ns intervals since 1601-01-01
// UTC) in the local time zone ($TZ, else the system's).
#include <cstdint>

namespace vk2::plat {

struct CalendarTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// False (out left as it was) for a time of 2^63 or more, which no calendar
// conversion accepts, or when the system cannot convert it.
bool FileTimeToLocalCalendar(uint64_t fileTime, CalendarTime* out);

// The current local time; false when the system cannot tell it. Tests put
// a clock of their own in place (null restores the system's).
bool CurrentLocalTime(CalendarTime* out);
using LocalTimeSource = bool (*)(CalendarTime* out);
void SetLocalTimeSource(LocalTimeSource source);

}  // namespace vk2::plat
