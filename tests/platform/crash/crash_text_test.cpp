#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/crash/crash_files.h"
#include "platform/crash/safe_format.h"

namespace vk2::plat {
namespace {

// The fault handler's formatter against the C library's, on the
// conversions the crash report uses and their edges.
template <typename... Args>
void ExpectLikePrintf(const char* format, Args... args)
{
    char expected[256], got[256];
    snprintf(expected, sizeof expected, format, args...);
    size_t n = SafeFormat(got, sizeof got, format, args...);
    EXPECT_STREQ(got, expected) << format;
    EXPECT_EQ(n, std::string(expected).size()) << format;
}

TEST(SafeFormat, MatchesPrintfOnTheReportsConversions)
{
    ExpectLikePrintf("plain text %% and more");
    ExpectLikePrintf("[%s] [%10s] [%-6s|] [%.3s] [%s]", "abc", "right", "left", "truncated", "");
    ExpectLikePrintf("[%d] [%d] [%d] [%5d] [%-5d|] [%05d] [%.3d] [%i]", 0, -7, 2147483647, 42, 42, -42, 5,
                     -2147483647 - 1);
    ExpectLikePrintf("[%u] [%ld] [%lld] [%llu] [%zu]", 4294967295u, -1234567890123L, -9223372036854775807LL - 1,
                     18446744073709551615ULL, static_cast<size_t>(77));
    ExpectLikePrintf("[%x] [%X] [%8.8X] [%4.4X] [%08x] [%02X] [%016llX] [%8.8llX]", 0xbeefu, 0xbeefu, 0xC0000005u,
                     0x33u, 0xabcu, 0x7u, 0x7fff12345678ULL, 0x123456789ULL);
    ExpectLikePrintf("[%0*llX] [%*d] [%-*d|] [%.*s]", 16, 0x1234ULL, 6, 9, 4, 9, 2, "abcdef");
    ExpectLikePrintf("[%p] [%p] [%c%c]", reinterpret_cast<void*>(0x7ffe0010), static_cast<void*>(nullptr), 'o', 'k');
    ExpectLikePrintf("[%.0d] [%.0x] [%3.0u]", 0, 0u, 0u);
}

TEST(SafeFormat, CutsAtTheCapacityAndCopiesUnknownConversions)
{
    char small[8];
    EXPECT_EQ(SafeFormat(small, sizeof small, "%s-%d", "abcdef", 12345), 7u);
    EXPECT_STREQ(small, "abcdef-");
    EXPECT_EQ(SafeFormat(small, 1, "%s", "x"), 0u);
    EXPECT_STREQ(small, "");
    // Not a literal, so that the compiler's format check lets it through.
    std::string odd = "%f %q end %";
    char text[64];
    SafeFormat(text, sizeof text, odd.c_str());
    EXPECT_STREQ(text, "%f %q end %");
}

TEST(CrashTimeStamp, CivilDateMatchesTheCLibrary)
{
    const int64_t times[] = {0, 59, 86399, 86400, 951782400 /* 2000-02-29 */, 951868799, 1709208000 /* 2024-02-29 */,
                             4102444799 /* 2099-12-31 23:59:59 */, 4107542400 /* 2100-03-01 */, 1798675200};
    const long offsets[] = {0, 3600, -18000, 19800, -43200, 50400};
    for (int64_t t : times)
        for (long offset : offsets) {
            time_t shifted = static_cast<time_t>(t + offset);
            struct tm civil;
            ASSERT_TRUE(gmtime_r(&shifted, &civil));
            char expected[32], got[32];
            strftime(expected, sizeof expected, "%Y.%m.%d %H.%M.%S", &civil);
            FormatTimeStamp(t, offset, got, sizeof got);
            EXPECT_STREQ(got, expected) << t << " " << offset;
        }
}

// Sets the time zone for one test; the C library's and the prepared
// offsets go back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        PrepareLocalTime();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(CrashTimeStamp, PreparedOffsetsFollowTheZonesChanges)
{
    // Central European rules: summer time from the last Sunday of March,
    // 01:00 UTC, to the last Sunday of October, 01:00 UTC.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    PrepareLocalTimeFrom(1710979200);  // 2024-03-21
    const int64_t changes[] = {1711846800, 1729990800, 1743296400, 1761440400};
    std::vector<int64_t> times = {1710979200, 1772366400};
    for (int64_t change : changes)
        for (int64_t delta : {-3601, -1, 0, 1, 3600})
            times.push_back(change + delta);
    for (int64_t t : times) {
        time_t at = static_cast<time_t>(t);
        struct tm local;
        ASSERT_TRUE(localtime_r(&at, &local));
        char expected[32], got[32];
        strftime(expected, sizeof expected, "%Y.%m.%d %H.%M.%S", &local);
        FormatPreparedLocalTime(t, got, sizeof got);
        EXPECT_STREQ(got, expected) << t;
    }
}

TEST(CrashTimeStamp, LocalStampUsesThePreparedOffset)
{
    PrepareLocalTime();
    time_t before = time(nullptr);
    char got[32];
    FormatLocalTimeStamp(got, sizeof got);
    time_t after = time(nullptr);
    // Compared with the C library's local time at both ends of the call;
    // time() reads a coarse clock that can trail the stamp's by a tick, so a
    // second boundary inside the call may show as the next second.
    bool matches = false;
    for (time_t t : {before, after, after + 1}) {
        struct tm local;
        ASSERT_TRUE(localtime_r(&t, &local));
        char expected[32];
        strftime(expected, sizeof expected, "%Y.%m.%d %H.%M.%S", &local);
        matches = matches || std::string(got) == expected;
    }
    EXPECT_TRUE(matches) << got;
}

}  // namespace
}  // namespace vk2::plat
