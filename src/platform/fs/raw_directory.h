#pragma once
// Reads a directory's entries straight from the kernel (getdents64) into a
// buffer of the reader's own: no heap, no locks, no stdio. Safe inside a
// signal handler, where opendir and readdir are not.
#include <cstddef>

namespace vk2::plat {

class RawDirectory {
public:
    explicit RawDirectory(const char* path);
    ~RawDirectory();
    RawDirectory(const RawDirectory&) = delete;
    RawDirectory& operator=(const RawDirectory&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The next entry's name ("." and ".." included), null at the end. The
    // name stays valid until the next call. *kind (when given) receives
    // the entry's kind: kDirectory, kOther, or kUnknown when the file
    // system does not tell (then ask stat).
    enum class Kind : int { kUnknown = 0, kDirectory, kOther };
    const char* Next(Kind* kind);

private:
    int m_fd = -1;
    long m_size = 0;
    long m_at = 0;
    alignas(8) char m_buffer[4096];
};

}  // namespace vk2::plat
