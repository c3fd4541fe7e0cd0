#pragma once
// The virtual file system: one sorted table of relative names in the normal
// key form (lower case, backslashes), each tied to a mounted directory (a
// source root) or to a pack. Relative names are looked up in the table;
// absolute paths (a leading "/" or "\", a drive letter with ":" and a
// separator) go straight to the disk and keep their spelling. Loose files
// keep their real on-disk spelling next to their key, so lookups ignore case
// while the disk sees the names as they are.
//
// Every operation that reads or changes the tables takes the server's lock
// for its whole duration, so files may be loaded from any thread.
#include <cstdint>

#include "core/files/file_handle.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class FileAccessListener;

class FileServer {
public:
    // Initial size of the name pool and its minimum growth.
    static constexpr uint32_t kNamePoolBytes = 258048;
    static constexpr uint32_t kNamePoolGrowth = 32256;

    // Makes the executable's directory current, prepares the read buffers
    // and stream pools, and mounts the datasource list. True when at least
    // one entry other than "." was mounted.
    static bool Init(const char* datasourceList);
    static void Shutdown();
    static bool IsInitialised();

    // Forgets every mounted directory, pack and name.
    static void ClearTables();
    // Mounts the stored datasource list again (after ClearTables).
    static bool MountDatasources();
    // Both under one hold of the lock.
    static bool Remount();

    // Reads a whole file into a temporary read buffer; the caller gives it
    // back with ReleaseTempBuffer. time (optional) receives the last-write
    // time as a 64-bit file time, 0 for pack entries.
    static bool LoadFile(const char* name, void** buffer, uint32_t* size, uint64_t* time = nullptr);
    // Opens a file in mode 0 read, 1 write or 2 append into the handle
    // (closing what it held); the handle stays closed on failure.
    static FileHandle& OpenFile(const char* name, FileHandle& handle, int mode);

    static bool FileExists(const char* name);
    static bool IsAbsolutePath(const char* name);
    // Enters a file that exists on disk into the table.
    static bool AddFile(const char* name);
    static bool AddDiskFile(const char* name) { return AddFile(name); }
    // Removes every table entry of that name.
    static void RemoveFile(const char* name);
    // Deletes a file from disk and table; a name the disk does not know (or
    // a directory) is only removed from the table: true.
    static bool DeleteFile(const char* name);
    // Mounts a directory at run time / unmounts a root added earlier.
    static bool AddDirectory(const char* directory);
    static void RemoveDirectory(const char* directory);
    // Index of the root equal to the path ignoring case, or -1.
    static int FindSource(const char* root);
    // Creates a directory with every missing parent; true when it exists.
    static bool CreateDirectoryTree(const char* path);

    // Wildcard search of the table ('*' any run, '?' one character).
    static const char* FindFirst(const char* pattern);
    static const char* FindNext();
    // Disk search of a folder (given with its trailing separator) for
    // "*.prfl" files; the result is the folder followed by the file name.
    static const char* FindFirstProfile(const char* folder);
    static const char* FindNextProfile();

    // Full disk path of a name ("/" separators).
    static void GetFullPath(const char* name, PathString& out);
    // The normal form of a path with the first matching root removed; false
    // (out holding the normal form) when no root matches.
    static bool MakeRelativePath(const char* path, PathString& out);

    // Directory change watches: no operation creates any, so these answer
    // for an empty table.
    static void StopWatching(int firstWatch);
    static bool HasChanged(int firstWatch);

    // The file-access listener, told of every opened file and queued read.
    static void SetFileAccessListener(FileAccessListener* listener);
    static FileAccessListener* GetFileAccessListener();

    // Inspection of the mounted state.
    static int GetSourceCount();
    static const char* GetSourceRoot(int index);  // null for a free slot
    static int GetDotSource();
    static int GetPackCount();
    static int GetTableSize();
    // Source value of the entry a lookup of the name finds (>= 0 a root,
    // < 0 the complement of a pack slot); false when the name is absent.
    static bool LookupSource(const char* name, int32_t* source);
    static const PathString& GetDatasourcePath();
};

}  // namespace vk2
