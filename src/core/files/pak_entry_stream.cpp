/*
 * Serves reads of one entry out of a shared pack file by turning entry offsets into file offsets
 * and clamping counts to the entry's size. Create takes pooled memory and references on the file
 * and block table, which the destructor drops once the last Release reaches Destroy. While the
 * block cursor is below the block count, ReadAt and ReadAsync work on whole blocks and ignore the
 * offset passed; otherwise they read a plain byte range. Read, ReadRaw and Seek share m_position,
 * which counts from the start of the pack file, not of the entry.
 */
#include "core/files/pak_entry_stream.h"

#include <new>

#include "core/files/async_reads.h"
#include "core/files/compression.h"
#include "core/files/file_stream.h"
#include "core/files/pack.h"
#include "core/files/read_buffers.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"

namespace vk2 {

// The pool is never deleted, so a stream released during static destruction can still give its
// memory back.
PagePool& PakEntryStreamPool()
{
    static PagePool* pool = new PagePool(sizeof(PakEntryStream), 4096);
    return *pool;
}

PakEntryStream* PakEntryStream::Create(FileStream* file, const char* name, uint32_t base,
                                       uint32_t size, uint16_t blockCount, PackBlockTable* blocks,
                                       uint16_t firstBlock)
{
    if (!file || (blockCount > 0 && !blocks))
        return nullptr;
    void* memory = PakEntryStreamPool().Take();
    if (!memory)
        return nullptr;
    // The new object starts with one reference, which belongs to the caller.
    auto* stream = new (memory) PakEntryStream();
    file->AddRef();
    stream->m_file = file;
    stream->m_name.Assign(name);
    stream->m_base = base;
    stream->m_position = base;
    stream->m_size = size;
    stream->m_blockCount = blockCount;
    stream->m_firstBlock = firstBlock;
    if (blockCount > 0) {
        blocks->AddRef();
        stream->m_blocks = blocks;
    }
    return stream;
}

PakEntryStream::~PakEntryStream()
{
    if (m_blocks)
        m_blocks->Release();
    if (m_file)
        m_file->Release();
}

void PakEntryStream::Destroy()
{
    // The object was built by placement new in pool memory, so the base class's delete must not
    // run on it.
    this->~PakEntryStream();
    PakEntryStreamPool().Give(this);
}

const PackBlock& PakEntryStream::GetBlock(uint16_t i) const
{
    // Entries share one table: with m_firstBlock 10, block 2 of this entry is record 12.
    return m_blocks->records[m_firstBlock + i];
}

uint32_t PakEntryStream::ReadRaw(void* buffer, uint32_t count)
{
    // With base 1000, size 300 and position 1250, 50 bytes are left, so a read of 80 becomes 50.
    uint32_t left = m_size - (m_position - m_base < m_size ? m_position - m_base : m_size);
    if (count > left)
        count = left;
    if (count == 0)
        return 0;
    return m_file->ReadPositional(buffer, m_position, count);
}

uint32_t PakEntryStream::Read(void* buffer, uint32_t count)
{
    uint32_t n = ReadRaw(buffer, count);
    m_position += n;
    return n;
}

uint32_t PakEntryStream::ReadBlock(const PackBlock& block, void* buffer, uint32_t count)
{
    if (block.unpackedSize > count) {
        VK2_ERROR("Pack entry '%s': block of %u bytes does not fit a read of %u bytes", m_name.CStr(),
                  block.unpackedSize, count);
        return 0;
    }
    // Equal sizes mark a block stored unpacked, which goes straight into the caller's buffer.
    if (block.packedSize == block.unpackedSize) {
        uint32_t n = m_file->ReadPositional(buffer, block.offset, block.unpackedSize);
        return n == block.unpackedSize ? n : 0;
    }
    void* packed = GetTempBuffer(block.packedSize);
    if (!packed)
        return 0;
    uint32_t produced = block.unpackedSize;
    // A short read ends the chain before Inflate is given incomplete data.
    bool ok = m_file->ReadPositional(packed, block.offset, block.packedSize) == block.packedSize &&
              Inflate(buffer, &produced, packed, block.packedSize) &&
              produced == block.unpackedSize;
    // Given back before the result is checked, so a damaged block does not keep the buffer.
    ReleaseTempBuffer(packed);
    if (!ok) {
        VK2_ERROR("Pack entry '%s': damaged block", m_name.CStr());
        return 0;
    }
    return produced;
}

uint32_t PakEntryStream::ReadAt(void* buffer, uint32_t offset, uint32_t count)
{
    if (!buffer)
        return 0;
    if (m_blockCursor < m_blockCount)
        return ReadBlock(GetBlock(m_blockCursor), buffer, count);
    Seek(offset);
    return Read(buffer, count);
}

bool PakEntryStream::ReadAsync(void* buffer, uint32_t offset, uint32_t count,
                               AsyncReadCallback callback, void* context, intptr_t value)
{
    if (m_blockCursor < m_blockCount) {
        const PackBlock& block = GetBlock(m_blockCursor);
        if (block.unpackedSize > count) {
            VK2_ERROR("Pack entry '%s': block of %u bytes does not fit a read of %u bytes",
                      m_name.CStr(), block.unpackedSize, count);
            return false;
        }
        bool queued = block.packedSize == block.unpackedSize
                          ? QueueRead(m_file, buffer, block.offset, block.unpackedSize, callback,
                                      context, value, m_name.CStr())
                          : QueueCompressedRead(m_file, buffer, block.offset, block.packedSize,
                                                block.unpackedSize, callback, context, value,
                                                m_name.CStr());
        // A refused read leaves the cursor in place, so the same block can be asked for again.
        if (queued)
            ++m_blockCursor;
        return queued;
    }
    if (offset > m_size)
        offset = m_size;
    if (count > m_size - offset)
        count = m_size - offset;
    return QueueRead(m_file, buffer, m_base + offset, count, callback, context, value, m_name.CStr());
}

uint32_t PakEntryStream::Seek(uint32_t offset)
{
    if (offset > m_size)
        offset = m_size;
    m_position = m_base + offset;
    return offset;
}

uint32_t PakEntryStream::ReadPositional(void* buffer, uint64_t offset, uint32_t count)
{
    if (offset >= m_size)
        return 0;
    // The early return keeps this difference from wrapping, and the cast loses nothing because the
    // difference is below count.
    if (count > m_size - offset)
        count = static_cast<uint32_t>(m_size - offset);
    return m_file->ReadPositional(buffer, m_base + offset, count);
}

}  // namespace vk2
