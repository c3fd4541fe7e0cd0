#pragma once
// A read-only stream over one entry of a pack. Every read is bounded by the
// entry's size and by the caller's count. Entries stored as a sequence of
// blocks are read block by block: ReadAt delivers the block at the block
// cursor (inflated when packed) without moving the cursor, ReadAsync queues
// the block at the cursor and moves on.
#include <cstdint>

#include "core/files/stream.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class FileStream;
struct PackBlock;
struct PackBlockTable;

class PakEntryStream final : public Stream {
public:
    // Takes a reference on the pack file and on the block table (when given).
    // base is the entry's absolute offset in the pack file.
    static PakEntryStream* Create(FileStream* file, const char* name, uint32_t base, uint32_t size,
                                  uint16_t blockCount, PackBlockTable* blocks, uint16_t firstBlock);

    int GetMode() const override { return kStreamRead; }
    uint32_t GetSize() const override { return m_size; }
    uint64_t GetFileTime() const override { return 0; }
    bool IsEof() const override { return m_position - m_base >= m_size; }
    bool Flush() override { return true; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadRaw(void* buffer, uint32_t count) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t ReadAt(void* buffer, uint32_t offset, uint32_t count) override;
    bool ReadAsync(void* buffer, uint32_t offset, uint32_t count, AsyncReadCallback callback,
                   void* context, intptr_t value) override;
    uint32_t Tell() const override { return m_position - m_base; }
    uint32_t Seek(uint32_t offset) override;
    // offset counts from the start of the entry.
    uint32_t ReadPositional(void* buffer, uint64_t offset, uint32_t count) override;
    const char* GetName() const override { return m_name.CStr(); }

    uint16_t GetBlockCount() const { return m_blockCount; }
    uint16_t GetBlockCursor() const { return m_blockCursor; }
    void SetBlockCursor(uint16_t cursor) { m_blockCursor = cursor; }
    // Block i of the entry (i below GetBlockCount()).
    const PackBlock& GetBlock(uint16_t i) const;

private:
    PakEntryStream() = default;
    ~PakEntryStream() override;
    void Destroy() override;
    uint32_t ReadBlock(const PackBlock& block, void* buffer, uint32_t count);

    FileStream* m_file = nullptr;
    uint32_t m_base = 0;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    uint16_t m_blockCount = 0;
    uint16_t m_blockCursor = 0;
    uint16_t m_firstBlock = 0;
    PackBlockTable* m_blocks = nullptr;
    PathString m_name;
};

}  // namespace vk2
