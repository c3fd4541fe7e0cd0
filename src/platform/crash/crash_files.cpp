/*
 * Provides the file, time and process helpers for writing a crash report. Time zone rules are
 * looked up beforehand: PrepareLocalTime samples the coming offsets into a fixed table, and the
 * formatting functions later read that table and do the calendar arithmetic themselves. A report
 * goes from CreateReportFile through any number of CopyFileToDescriptor calls to FinishReportFile,
 * which closes the descriptor. Paths are built in fixed buffers, and one that does not fit is
 * skipped or refused rather than cut.
 */
#include "platform/crash/crash_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/crash/crash_signals.h"
#include "platform/crash/safe_format.h"
#include "platform/fs/file_system.h"
#include "platform/fs/raw_directory.h"

namespace vk2::plat {

namespace {

// The local offsets from UTC from start-up on: from spans[i].start to the
// next span's start. PrepareLocalTime fills them, the handler only reads.
struct OffsetSpan {
    int64_t start;
    long offset;
};
constexpr int kMaxSpans = 8;
OffsetSpan g_spans[kMaxSpans];
std::atomic<int> g_spanCount{0};

long OffsetAt(int64_t t)
{
    time_t at = static_cast<time_t>(t);
    struct tm local;
    return localtime_r(&at, &local) ? local.tm_gmtoff : 0;
}

// "dir/name" into out; false when it does not fit.
bool JoinPath(const char* dir, const char* name, char* out, size_t capacity)
{
    size_t a = strlen(dir), b = strlen(name);
    // Counts the slash and the final zero: "/tmp" and "a.txt" need 4 + 1 + 5 + 1 = 11 bytes.
    if (a + 1 + b + 1 > capacity)
        return false;
    memcpy(out, dir, a);
    out[a] = '/';
    memcpy(out + a + 1, name, b + 1);
    return true;
}

}  // namespace

int CopyMatchingFiles(const char* sourceDir, const char* pattern, const char* targetDir)
{
    char source[PATH_MAX], target[PATH_MAX];
    if (!ToDiskPath(sourceDir[0] ? sourceDir : ".", source, sizeof source) ||
        !ToDiskPath(targetDir, target, sizeof target))
        return 0;
    RawDirectory dir(source);
    if (!dir.IsOpen())
        return 0;
    int copied = 0;
    while (const char* name = dir.Next(nullptr)) {
        if (!DiskNameMatches(pattern, name))
            continue;
        char from[PATH_MAX], to[PATH_MAX];
        if (!JoinPath(source, name, from, sizeof from) || !JoinPath(target, name, to, sizeof to))
            continue;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is copied while directories and
        // devices are passed over.
        if (stat(from, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (CopyFilePath(from, to))
            ++copied;
    }
    return copied;
}

int CreateReportFile(const char* path)
{
    char disk[PATH_MAX];
    if (!ToDiskPath(path, disk, sizeof disk))
        return -1;
    return open(disk, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void CopyFileToDescriptor(int fd, const char* path)
{
    // Reads until the end instead of asking for the size first, so files that report size 0, such
    // as those under /proc, are copied whole. A file that cannot be opened adds nothing.
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(fd, buffer, static_cast<size_t>(n));
    }
    close(in);
}

void FinishReportFile(int fd)
{
    // Must come before close, as it needs the open descriptor; it waits until the data has reached
    // the disk.
    fsync(fd);
    close(fd);
}

void PrepareLocalTime()
{
    PrepareLocalTimeFrom(static_cast<int64_t>(time(nullptr)));
}

void PrepareLocalTimeFrom(int64_t now)
{
    // The offset now and at the time zone's next changes (daylight saving
    // time) over the coming two years, each change found to the second:
    // the stamps stay right for a run that crosses one. Sampled daily: a
    // zone changes its offset at most a few times a year.
    g_spanCount.store(0, std::memory_order_release);
    OffsetSpan spans[kMaxSpans];
    int count = 0;
    // The first span starts at the lowest possible time, so any time before the first change, even
    // one before now, finds an offset.
    spans[count++] = {INT64_MIN, OffsetAt(now)};
    constexpr int64_t kStep = 86400;
    for (int64_t t = now + kStep; t <= now + 2 * 366 * 86400 && count < kMaxSpans; t += kStep) {
        long offset = OffsetAt(t);
        if (offset == spans[count - 1].offset)
            continue;
        int64_t before = t - kStep, after = t;  // the change lies in (before, after]
        // Halves the day until the two are one second apart: after keeps the new offset and before
        // a different one, so after ends as the first second of the new offset. 17 rounds suffice
        // for 86400 seconds.
        while (after - before > 1) {
            int64_t middle = before + (after - before) / 2;
            (OffsetAt(middle) == offset ? after : before) = middle;
        }
        spans[count++] = {after, offset};
    }
    for (int i = 0; i < count; ++i)
        g_spans[i] = spans[i];
    // The count is published after the spans, and was set to 0 before they were touched, so a
    // reader that sees the new count also sees the filled entries.
    g_spanCount.store(count, std::memory_order_release);
}

void FormatTimeStamp(int64_t unixSeconds, long utcOffsetSeconds, char* out, size_t capacity)
{
    int64_t t = unixSeconds + utcOffsetSeconds;
    // Rounds towards minus infinity, which plain division does not do below zero: t = -1 gives day
    // -1 and second 86399, that is 23.59.59 on the day before the epoch.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secondOfDay = t - days * 86400;
    // Days since 1970-01-01 to the civil date (proleptic Gregorian
    // calendar), counted in 400-year eras that start on 1 March.
    int64_t z = days + 719468;
    // With the year starting in March the leap day comes last and shifts no other month. Day 11016
    // gives z 730484, era 4, dayOfEra 146096, yearOfEra 399 and dayOfYear 365; then mp is 11,
    // which makes it 29 February 2000.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    SafeFormat(out, capacity, "%04d.%02d.%02d %02d.%02d.%02d", static_cast<int>(year), static_cast<int>(month),
               static_cast<int>(day), static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
               static_cast<int>(secondOfDay % 60));
}

void FormatLocalTimeStamp(char* out, size_t capacity)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        now.tv_sec = 0;
    FormatPreparedLocalTime(now.tv_sec, out, capacity);
}

void FormatPreparedLocalTime(int64_t unixSeconds, char* out, size_t capacity)
{
    long offset = 0;
    // The spans ascend, so the last one starting at or before the time applies. With nothing
    // prepared the count is 0 and the stamp is in UTC.
    int count = g_spanCount.load(std::memory_order_acquire);
    for (int i = 0; i < count && g_spans[i].start <= unixSeconds; ++i)
        offset = g_spans[i].offset;
    FormatTimeStamp(unixSeconds, offset, out, capacity);
}

int ProcessId()
{
    return static_cast<int>(getpid());
}

long ThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

size_t ReadOwnMemory(uintptr_t address, void* out, size_t size)
{
    // The kernel does the copy, so an unmapped address gives an error here, where a direct read
    // would raise a second fault. Only the returned number of bytes in out is valid, and 0 means
    // failure.
    struct iovec local = {out, size};
    struct iovec remote = {reinterpret_cast<void*>(address), size};
    ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void EndProcessNow(int code)
{
    // Unlike exit, this runs no atexit handlers or static destructors and flushes no stdio
    // buffers, which could hang or fault in a damaged process.
    _exit(code);
}

}  // namespace vk2::plat
