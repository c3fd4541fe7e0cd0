#pragma once
// The identity of a file or folder on the disk (its device and inode), to
// tell whether two paths, links followed, name the same folder.
#include <cstdint>

namespace vk2::plat {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// Follows links. False when the path cannot be resolved.
bool GetFileIdentity(const char* path, FileIdentity* out);
// Whether the path itself (a trailing separator aside) is a symbolic link.
bool IsSymbolicLink(const char* path);

}  // namespace vk2::plat
