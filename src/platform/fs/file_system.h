#pragma once
// Paths, directories and file attributes on the disk. Every function takes
// paths with either separator (backslashes become slashes) and resolves
// components whose spelling differs only in case from an existing entry.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

enum class PathKind : int { kNone = 0, kFile, kDirectory };

// Writes the disk form of a path into out (backslashes turned into
// slashes, each existing component spelled as on disk). Returns false when
// the result does not fit.
bool ToDiskPath(const char* path, char* out, size_t capacity);

PathKind GetPathKind(const char* path);
bool PathExists(const char* path);
// Last-write time of a file as a 64-bit file time, 0 when it is absent.
uint64_t GetPathFileTime(const char* path);
// Size of a file in bytes, -1 when it is absent.
int64_t GetPathFileSize(const char* path);

// Creates one directory; *existed (when given) tells that it was there.
bool MakeDirectory(const char* path, bool* existed);
// Creates a directory and every missing parent ("mkdir -p").
bool MakeDirectories(const char* path);
// Removes a file (not a directory).
bool DeleteFilePath(const char* path);
// Gives the owner write permission on a file.
bool MakeWritable(const char* path);
// Canonical absolute path (symbolic links resolved, "/" separators).
bool RealPath(const char* path, char* out, size_t capacity);
// Absolute path without resolving links or requiring existence.
bool AbsolutePath(const char* path, char* out, size_t capacity);
bool RenamePath(const char* from, const char* to);
bool ChangeDirectory(const char* path);
bool GetCurrentDirectory(char* out, size_t capacity);
// Makes the executable's directory the current directory.
bool ChangeToExecutableDirectory();
// Copies a file, replacing the target.
bool CopyFilePath(const char* from, const char* to);

// Case-insensitive wildcard test ('*' any run, '?' one character) as the
// directory search uses it; "*.*" matches every name.
bool DiskNameMatches(const char* pattern, const char* name);

// Directory search. The callback receives the entry's name (relative to
// the searched directory, with "/" between levels when recursive) and
// whether it is a directory; returning false stops the search. "." and
// ".." are never reported. Returns false when the directory cannot be read.
using DirectoryCallback = bool (*)(void* user, const char* name, bool isDirectory);
bool ListDirectory(const char* directory, const char* pattern, bool recursive,
                   DirectoryCallback callback, void* user);

// Incremental search of one directory, for callers that hand out one name
// per call. Open returns null when nothing matches or the directory is
// absent; Next returns null at the end. Names stay valid until the next
// call on the same search.
struct DirectorySearch;
DirectorySearch* OpenDirectorySearch(const char* directory, const char* pattern);
const char* NextDirectoryEntry(DirectorySearch* search, bool* isDirectory);
void CloseDirectorySearch(DirectorySearch* search);

}  // namespace vk2::plat
