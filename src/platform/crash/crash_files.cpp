#include "platform/crash/crash_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/crash/crash_signals.h"
#include "platform/crash/safe_format.h"
#include "platform/fs/file_system.h"
#include "platform/fs/raw_directory.h"

namespace vk2::plat {

namespace {

std::atomic<long> g_utcOffset{0};

// "dir/name" into out; false when it does not fit.
bool JoinPath(const char* dir, const char* name, char* out, size_t capacity)
{
    size_t a = strlen(dir), b = strlen(name);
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
    fsync(fd);
    close(fd);
}

void PrepareLocalTime()
{
    time_t now = time(nullptr);
    struct tm local;
    g_utcOffset.store(localtime_r(&now, &local) ? local.tm_gmtoff : 0);
}

void FormatTimeStamp(int64_t unixSeconds, long utcOffsetSeconds, char* out, size_t capacity)
{
    int64_t t = unixSeconds + utcOffsetSeconds;
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secondOfDay = t - days * 86400;
    // Days since 1970-01-01 to the civil date (proleptic Gregorian
    // calendar), counted in 400-year eras that start on 1 March.
    int64_t z = days + 719468;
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
    FormatTimeStamp(now.tv_sec, g_utcOffset.load(), out, capacity);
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
    struct iovec local = {out, size};
    struct iovec remote = {reinterpret_cast<void*>(address), size};
    ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void EndProcessNow(int code)
{
    _exit(code);
}

}  // namespace vk2::plat
