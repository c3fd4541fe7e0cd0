/*
 * Wraps POSIX descriptors for opening, reading, writing and timing files. FileOpen resolves the
 * path through ToDiskPath and hands out a plain descriptor, which the caller owns until FileClose.
 * Both read functions share one loop that hides interrupted and short calls, and the write
 * function repeats the same pattern. Open and read failures are translated from errno into
 * FileError; the other functions signal failure only by their return value.
 */
#include "platform/fs/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/file_system.h"

namespace vk2::plat {

namespace {

FileError MapErrno(int e)
{
    switch (e) {
    case ENOENT: return FileError::kNotFound;
    case ENOTDIR: return FileError::kPathNotFound;
    case EIO: return FileError::kDiscError;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::kAccess;
    default: return FileError::kOther;
    }
}

void SetError(FileError* out, FileError e)
{
    if (out)
        *out = e;
}

// Reads until count bytes, the end of the file or an error, retrying
// interrupted calls; readSome(to, n, done) is one read or pread call.
// Returns the bytes read, or -1 when an error came before any byte.
template <class ReadSome>
int64_t ReadFully(void* buffer, size_t count, FileError* error, ReadSome readSome)
{
    SetError(error, FileError::kNone);
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = readSome(bytes + done, count - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetError(error, MapErrno(errno));
            // An error after some bytes were read still returns those bytes, with *error set. A
            // caller that looks only at the count sees the same result as a short read at the end
            // of the file.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

// One second and 250 ns give 10000000 + 2 + the epoch offset, since the part below 100 ns is
// dropped. Negative seconds work too: the unsigned product wraps, and adding the offset wraps it
// back to a time before 1970.
uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds)
{
    return static_cast<uint64_t>(seconds) * 10000000ull + static_cast<uint64_t>(nanoseconds / 100) +
           kFileTimeUnixEpoch;
}

int FileOpen(const char* path, int mode, FileError* error)
{
    SetError(error, FileError::kNone);
    char disk[PATH_MAX];
    if (!path || !path[0] || !ToDiskPath(path, disk, sizeof disk)) {
        SetError(error, FileError::kNotFound);
        return -1;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case kFileRead: flags |= O_RDONLY; break;
    case kFileWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case kFileAppend: flags |= O_WRONLY | O_CREAT; break;
    default: SetError(error, FileError::kOther); return -1;
    }
    int fd;
    do {
        fd = open(disk, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FileError e = MapErrno(errno);
        // A missing file on a create means a missing directory on the way.
        if (e == FileError::kNotFound && mode != kFileRead)
            e = FileError::kPathNotFound;
        SetError(error, e);
        return -1;
    }
    // Opening a directory read-only succeeds on POSIX, so it has to be recognised here and refused
    // as an access error before a caller tries to read it.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        SetError(error, FileError::kAccess);
        return -1;
    }
    if (mode == kFileRead)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // O_APPEND is not used, so the end is only the starting position: a later FileSeek moves where
    // the next write lands.
    if (mode == kFileAppend)
        lseek(fd, 0, SEEK_END);
    return fd;
}

void FileClose(int fd)
{
    if (fd >= 0)
        close(fd);
}

int64_t FileRead(int fd, void* buffer, size_t count, FileError* error)
{
    return ReadFully(buffer, count, error,
                     [fd](char* to, size_t n, size_t) { return read(fd, to, n); });
}

int64_t FileReadAt(int fd, void* buffer, size_t count, uint64_t offset, FileError* error)
{
    // pread leaves the descriptor's position alone, so the bytes already read must be added to the
    // offset on each retry.
    return ReadFully(buffer, count, error, [fd, offset](char* to, size_t n, size_t done) {
        return pread(fd, to, n, static_cast<off_t>(offset + done));
    });
}

int64_t FileWrite(int fd, const void* buffer, size_t count)
{
    size_t done = 0;
    auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // As with reading, a failure after a partial write returns the short count, so callers
        // compare the result with count instead of testing for -1.
        if (n <= 0)
            return done > 0 ? static_cast<int64_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool FileSeek(int fd, uint64_t offset)
{
    return lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t FileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

uint64_t FileGetTime(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    return UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool FileSync(int fd)
{
    return fsync(fd) == 0;
}

}  // namespace vk2::plat
