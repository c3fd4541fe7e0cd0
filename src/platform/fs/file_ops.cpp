/*
 * Removes and moves files and folders, leaving the reason for a failure in errno for LastErrorCode
 * to return. Paths are resolved first, and since that step only answers true or false, DiskPath
 * supplies the errno for it. Read the code before making other calls that may change it.
 */
#include "platform/fs/file_ops.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/file_system.h"

namespace vk2::plat {

namespace {

// The disk form of a path; ENAMETOOLONG when it does not fit.
bool DiskPath(const char* path, char* out, size_t capacity)
{
    if (!path || !path[0]) {
        errno = ENOENT;
        return false;
    }
    if (!ToDiskPath(path, out, capacity)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace

int LastErrorCode()
{
    return errno;
}

const char* ErrorCodeText(int code, char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return "";
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, out, capacity);
    if (text != out)
        snprintf(out, capacity, "%s", text);
    return out;
}

bool RemoveFile(const char* path)
{
    char disk[PATH_MAX];
    return DiskPath(path, disk, sizeof disk) && unlink(disk) == 0;
}

bool RemoveFolder(const char* path)
{
    char disk[PATH_MAX];
    return DiskPath(path, disk, sizeof disk) && rmdir(disk) == 0;
}

MoveResult MoveReplacing(const char* from, const char* to)
{
    char a[PATH_MAX], b[PATH_MAX];
    if (!DiskPath(to, b, sizeof b))
        return MoveResult::kFailed;
    // lstat does not follow links, so a target that is a symbolic link to a folder passes this
    // test and rename replaces the link itself. An absent target also passes.
    struct stat st;
    if (lstat(b, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return MoveResult::kTargetNotReplaceable;
    }
    if (!DiskPath(from, a, sizeof a) || rename(a, b) != 0)
        return MoveResult::kFailed;
    return MoveResult::kMoved;
}

}  // namespace vk2::plat
