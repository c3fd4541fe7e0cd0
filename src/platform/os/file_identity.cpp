/*
 * Turns the caller's path into a disk path with ToDiskPath, then asks the system about it: stat
 * for the identity, lstat for the link test.
 */
#include "platform/os/file_identity.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "platform/fs/file_system.h"

namespace vk2::plat {

bool GetFileIdentity(const char* path, FileIdentity* out)
{
    char disk[PATH_MAX];
    struct stat st;
    // An empty path means the current folder; out is written only after stat has succeeded.
    if (!path || !out || !ToDiskPath(path[0] ? path : ".", disk, sizeof disk) || stat(disk, &st) != 0)
        return false;
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool IsSymbolicLink(const char* path)
{
    char disk[PATH_MAX];
    if (!path || !ToDiskPath(path, disk, sizeof disk))
        return false;
    // lstat of "link/" would look through the link.
    size_t n = std::strlen(disk);
    // Stops at one character so that "/" stays the root.
    while (n > 1 && disk[n - 1] == '/')
        disk[--n] = 0;
    struct stat st;
    return lstat(disk, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace vk2::plat
