#pragma once
// Plain file input and output over POSIX descriptors. Paths may use either
// separator; backslashes are turned into slashes before the disk sees them,
// and a component that does not exist with the given spelling is matched
// against the directory's entries ignoring case.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

enum FileOpenMode : int {
    kFileRead = 0,    // existing file, read only
    kFileWrite = 1,   // create or truncate, write only
    kFileAppend = 2,  // open or create, write only, positioned at the end
};

// Why an open or a read failed, in the terms the file layer above acts on.
enum class FileError : int {
    kNone = 0,
    kNotFound,      // the file does not exist
    kPathNotFound,  // a directory of the path does not exist
    kDiscError,     // the device reported an input/output error (EIO)
    kAccess,        // permission denied or read-only
    kOther,
};

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

// Converts seconds and nanoseconds since 1970 into the 64-bit file time
// (100-ns intervals since 1601) that stored data and callers compare.
uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds);

// Opens a file; returns a descriptor or -1 with *error set.
int FileOpen(const char* path, int mode, FileError* error);
void FileClose(int fd);
// Reads at the descriptor's position; returns the bytes read or -1.
int64_t FileRead(int fd, void* buffer, size_t count, FileError* error);
// Reads at an absolute offset without moving the position (safe to call
// from several threads on one descriptor).
int64_t FileReadAt(int fd, void* buffer, size_t count, uint64_t offset, FileError* error);
// Writes at the descriptor's position; returns the bytes written or -1.
int64_t FileWrite(int fd, const void* buffer, size_t count);
bool FileSeek(int fd, uint64_t offset);
int64_t FileSize(int fd);
// Last-write time of an open file as a 64-bit file time; 0 on failure.
uint64_t FileGetTime(int fd);
bool FileSync(int fd);

}  // namespace vk2::plat
