#include "platform/crash/crash_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/fs/file_system.h"

namespace vk2::plat {

int CopyMatchingFiles(const char* sourceDir, const char* pattern, const char* targetDir)
{
    char source[PATH_MAX], target[PATH_MAX];
    if (!ToDiskPath(sourceDir[0] ? sourceDir : ".", source, sizeof source) ||
        !ToDiskPath(targetDir, target, sizeof target))
        return 0;
    DIR* dir = opendir(source);
    if (!dir)
        return 0;
    int copied = 0;
    while (dirent* e = readdir(dir)) {
        if (!DiskNameMatches(pattern, e->d_name))
            continue;
        char from[PATH_MAX], to[PATH_MAX];
        if (snprintf(from, sizeof from, "%s/%s", source, e->d_name) >= static_cast<int>(sizeof from) ||
            snprintf(to, sizeof to, "%s/%s", target, e->d_name) >= static_cast<int>(sizeof to))
            continue;
        struct stat st;
        if (stat(from, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (CopyFilePath(from, to))
            ++copied;
    }
    closedir(dir);
    return copied;
}

int CreateReportFile(const char* path)
{
    char disk[PATH_MAX];
    if (!ToDiskPath(path, disk, sizeof disk))
        return -1;
    return open(disk, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void FormatLocalTimeStamp(char* out, size_t capacity)
{
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local))
        std::memset(&local, 0, sizeof local);
    snprintf(out, capacity, "%04d.%02d.%02d %02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace vk2::plat
