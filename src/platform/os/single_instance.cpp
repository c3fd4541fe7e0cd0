/*
 * Builds a lock file name, then opens and locks that file; the open descriptor is the handle that
 * ReleaseInstanceLock takes back.
 */
#include "platform/os/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os/user_folders.h"

namespace vk2::plat {

std::string InstanceLockFileName(const std::string& name, const std::string& user)
{
    std::string file = name + "_" + user;
    for (char& c : file) {
        // The cast keeps bytes above 127, as in UTF-8 names, from counting as negative and being
        // replaced.
        if (c == '/' || static_cast<unsigned char>(c) < 32)
            c = '_';
    }
    return file + ".lock";
}

int AcquireInstanceLock(const std::string& folder, const std::string& fileName)
{
    if (folder.empty() || fileName.empty() || !CreateFolders(folder))
        return -1;
    std::string path = folder + "/" + fileName;
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, and the lock with it.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void ReleaseInstanceLock(int handle)
{
    if (handle < 0)
        return;
    flock(handle, LOCK_UN);
    close(handle);
}

}  // namespace vk2::plat
