#pragma once
// Builds ".pak" files in the layout that Pack reads (see pack_format.h).
// Names are stored in the normal key form. Entries are stored in one piece
// or as a sequence of blocks, each block raw-deflated unless storing it is
// smaller (or when asked to store).
#include <cstdint>
#include <string>
#include <vector>

namespace vk2 {

class PackWriter {
public:
    enum class BlockMode { kAuto, kStored, kDeflated };

    // False for a name already added or one whose normal key form is not a
    // safe entry name (IsPackEntryName: empty, absolute, a drive prefix, an
    // empty, "." or ".." component).
    bool AddEntry(const char* name, const void* data, uint32_t size);
    // Splits the data into blocks of at most blockSize bytes. kDeflated
    // deflates every block (a block that does not shrink is stored, since
    // equal sizes mark a stored block); kAuto stores blocks that do not shrink.
    // False when the pack would exceed 65535 blocks or 65535 blocks per entry.
    bool AddBlockEntry(const char* name, const void* data, uint32_t size, uint32_t blockSize,
                       BlockMode mode = BlockMode::kAuto);

    // Stores the name byte for byte, without the key form or the name rules:
    // only for building damaged packs (tests, fuzz corpus).
    bool AddEntryAsIs(const char* name, const void* data, uint32_t size);

    // Whether AddEntry accepts the name (leaving duplicates aside).
    static bool IsAcceptedName(const char* name);

    std::vector<uint8_t> Build() const;
    // Writes the pack to a disk path.
    bool Save(const char* path) const;
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    void Clear();

    // Raw deflate (no header) at the given level; used for tables and blocks.
    static std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, int level = 9);

private:
    struct Block {
        uint32_t unpackedSize;
        std::vector<uint8_t> stored;
    };
    struct Entry {
        std::string name;
        uint32_t size;
        std::vector<uint8_t> data;  // entries in one piece
        std::vector<Block> blocks;  // block entries
    };
    bool HasName(const std::string& name) const;

    std::vector<Entry> m_entries;
    uint32_t m_blockTotal = 0;
};

}  // namespace vk2
