/*
 * Walks a directory by refilling a fixed buffer with getdents64 and handing out one record's name
 * per call, with m_at moving through the m_size bytes of the last batch.
 */
#include "platform/fs/raw_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vk2::plat {

namespace {

// The kernel's record layout for getdents64.
struct KernelDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

}  // namespace

RawDirectory::RawDirectory(const char* path)
{
    m_fd = open(path && path[0] ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RawDirectory::~RawDirectory()
{
    if (m_fd >= 0)
        close(m_fd);
}

const char* RawDirectory::Next(Kind* kind)
{
    if (m_fd < 0)
        return nullptr;
    if (m_at >= m_size) {
        long n;
        do
            n = syscall(SYS_getdents64, m_fd, m_buffer, sizeof m_buffer);
        while (n < 0 && errno == EINTR);
        // Zero is the end and a negative value an error; both end the walk.
        if (n <= 0)
            return nullptr;
        m_size = n;
        m_at = 0;
    }
    auto* entry = reinterpret_cast<KernelDirent*>(m_buffer + m_at);
    // Records vary in length with their names, so the cursor moves by reclen and not by sizeof
    // KernelDirent.
    m_at += entry->reclen;
    if (kind)
        *kind = entry->type == DT_DIR ? Kind::kDirectory
                : entry->type == DT_UNKNOWN || entry->type == DT_LNK ? Kind::kUnknown
                                                                     : Kind::kOther;
    return entry->name;
}

}  // namespace vk2::plat
