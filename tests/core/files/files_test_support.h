/*
 * Gives tests a throwaway directory under /tmp and 32-bit little-endian access to byte images.
 * TempDir creates its directory on construction and deletes it recursively on destruction, and its
 * file helpers take paths relative to that root. It cannot be copied, because two owners would
 * delete the same tree.
 */
#pragma once
// Shared helpers of the file-layer tests: a scratch directory and small
// file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace vk2::files_test {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vk2_files_XXXXXX";
        // mkdtemp fills in the X's in place, so pattern has to be a writable array. On failure
        // m_path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& relative) const { return m_path + "/" + relative; }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::string full = Path(relative);
        size_t slash = full.rfind('/');
        // ofstream does not create missing folders, so they are made first.
        plat::MakeDirectories(full.substr(0, slash).c_str());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return plat::PathExists(Path(relative).c_str()); }

private:
    std::string m_path;
};

// Little-endian 32-bit values in a byte image.
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened before its shift, because 128 or more shifted left by 24 does not
    // fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace vk2::files_test
