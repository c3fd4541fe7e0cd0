#pragma once
// A mounted ".pak" file: the entry table, the descrambled name register and
// the sorted lookup array, read and validated by Open. Every offset, size and
// index of the file is checked against the file and the tables before use,
// so a damaged pack is refused instead of being read out of bounds.
#include <atomic>
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2 {

class FileHandle;
class FileStream;

// A block of a block-stored entry; offsets are absolute file offsets once
// the pack is open. A block whose sizes are equal is stored as is, any
// other is a raw deflate stream.
struct PackBlock {
    uint32_t offset;
    uint32_t unpackedSize;
    uint32_t packedSize;
};

// The block records of one pack, shared by reference count with the entry
// streams, which may outlive the pack record.
struct PackBlockTable {
    std::atomic<int32_t> refs;
    uint32_t count;
    PackBlock records[1];

    static PackBlockTable* Create(uint32_t count);
    void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

struct PackEntry {
    uint32_t size;       // bytes of the entry (total unpacked size for blocks)
    uint32_t offset;     // absolute offset of the stored bytes
    const char* name;    // in the pack's name register, normal key form
    uint16_t blockCount;
    uint16_t firstBlock;
};

class Pack {
public:
    Pack() = default;
    ~Pack() { Close(); }
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    // Opens and validates the pack. A short header, a wrong magic or a wrong
    // version is refused silently; damaged tables are logged. An entry with
    // an unsafe name (see IsPackEntryName) is logged and left out.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Index of the entry with that name (normal key form), or -1.
    int FindEntry(const char* name) const;
    // Reads the whole entry into a temporary read buffer (blocks inflated);
    // the caller gives the buffer back with ReleaseTempBuffer.
    bool ReadEntry(int index, void** buffer, uint32_t* size, uint64_t* time) const;
    // Opens a PakEntryStream on the entry into the handle (no buffer).
    bool OpenEntry(int index, FileHandle& handle) const;

    int GetEntryCount() const { return static_cast<int>(m_entryCount); }
    const PackEntry& GetEntry(int index) const { return m_entries[index]; }
    const PackBlock* GetBlocks() const { return m_blocks ? m_blocks->records : nullptr; }
    const PathString& GetPath() const { return m_path; }
    FileStream* GetFileStream() const { return m_file; }

    int32_t owner = -1;  // root index of the directory holding the pack, -1 from the list

private:
    struct Lookup {
        const char* name;
        const PackEntry* entry;
    };
    bool ReadTables(uint32_t fileSize);
    // Drops the entries whose names fail IsPackEntryName; returns the count kept.
    uint32_t LeaveOutUnsafeNames(uint32_t n);

    PathString m_path;
    FileStream* m_file = nullptr;
    uint32_t m_entryCount = 0;
    PackEntry* m_entries = nullptr;
    char* m_register = nullptr;
    uint32_t m_registerSize = 0;
    Lookup* m_lookup = nullptr;
    PackBlockTable* m_blocks = nullptr;
};

}  // namespace vk2
