#pragma once
// The buffers manager: every vertex and index buffer of the render system,
// the ranges ("rows") they are divided into, and the vertex declarations of
// the vertex types. Static geometry is packed into large shared buffers by a
// first-fit row allocator; each dynamic geometry owns a small buffer written
// as a ring (append with NOOVERWRITE, wrap with DISCARD). Binding a
// geometry's buffers for drawing skips what is already bound.
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

constexpr uint16_t kNoRow = 0xFFFF;
constexpr uint32_t kRowTableSize = 16384;
constexpr uint32_t kStaticIndexBufferSize = 131072;   // indices
constexpr uint32_t kStaticVertexBufferSize = 65536;   // vertices
constexpr uint32_t kMaxExtendedDeclarations = 256;

struct BufferObject {
    plat::GpuHandle buffer = plat::kNoGpuHandle;
    uint32_t capacity = 0;  // elements
    uint16_t listIndex = 0;
    uint8_t locked = 0;
    uint8_t dynamic = 0;
    uint16_t firstRow = kNoRow;
};
struct DynamicIb : BufferObject {};
struct DynamicVb : BufferObject {
    uint8_t vertexSize = 0;
};

struct BufferRow {
    BufferObject* owner = nullptr;  // none: the range is free
    uint32_t offset = 0;
    uint32_t size = 0;
    uint16_t prev = kNoRow;
    uint16_t next = kNoRow;
};

struct VertexDeclarationRecord {
    uint8_t stride = 0;
    uint32_t word = 0;
    plat::GpuHandle declaration = plat::kNoGpuHandle;
};

class BuffersManager {
public:
    BuffersManager();
    ~BuffersManager();

    uint16_t CreateIndexRow(uint32_t count, bool dynamic);
    uint16_t CreateVertexRow(uint32_t count, bool dynamic, uint32_t typeId);
    void FreeIndexRow(uint16_t row);
    void FreeVertexRow(uint16_t row);

    // Lock a range for writing; null on failure. count < 0: the whole row
    // (static) or, for a dynamic index buffer, the previous batch's count.
    void* LockDynamicIndexBuffer(uint16_t row, int32_t count);
    void* LockDynamicVertexBuffer(uint16_t row, int32_t count, uint32_t first);
    // Unlocks the buffer of a row when it is locked. Elements locked by the
    // last lock of the row's buffer come back from LockedCount.
    void UnlockRowBuffer(uint16_t row);
    uint32_t LockedCount() const { return m_lockedCount; }

    void SetGeometryStreams(uint16_t indexRow, uint32_t word, const uint16_t vertexRows[5]);
    // The basic or extended record of a word; null when the extended table is full.
    const VertexDeclarationRecord* GetVertexDeclaration(uint32_t word);

    void ResetBufferBindings();
    void ReleaseDynamicBuffersBeforeReset();
    void RestoreDynamicBuffersAfterReset();
    void DestroyAllBuffers();

    int32_t BaseIndex() const { return m_baseIndex; }
    int32_t BaseVertex() const { return m_baseVertex; }
    const BufferRow* Row(uint16_t row) const { return row < kRowTableSize && row < m_highWater ? &m_rows[row] : nullptr; }
    uint32_t RowsInUse() const { return m_rowsInUse; }
    int IndexBufferCount() const;
    int VertexBufferCount() const;
    const std::vector<DynamicIb*>& IndexBuffers() const { return m_indexBuffers; }
    const std::vector<DynamicVb*>& VertexBuffers() const { return m_vertexBuffers; }

private:
    uint16_t NewRowId();
    void ReturnRowId(uint16_t id);
    bool InitBuffer(BufferObject* object, bool index, bool dynamic, uint32_t count, uint32_t vertexSize);
    uint16_t AllocateRow(BufferObject* object, uint32_t count);
    // A row of count elements in a buffer of the list: a dynamic row gets a
    // buffer of its own; a static one shares a static buffer that `shares`
    // accepts, or starts a new one of staticSize elements.
    template <class Buffer, class Shares>
    uint16_t CreateRow(std::vector<Buffer*>& list, bool index, uint32_t count, bool dynamic, uint32_t staticSize,
                       uint32_t vertexSize, Shares shares);
    void FreeRow(uint16_t row, bool index);
    void DestroyBuffer(BufferObject* object, bool index);
    void ForgetBindingsOf(const BufferObject* object);
    void* LockRow(uint16_t row, int32_t count, uint32_t first, bool index);
    void CreateBasicDeclarations();
    plat::GpuHandle BuildDeclaration(uint32_t word, uint32_t* stride);

    BufferRow m_rows[kRowTableSize];
    uint32_t m_highWater = 0;
    uint16_t m_freeRows = kNoRow;
    uint32_t m_rowsInUse = 0;
    std::vector<DynamicIb*> m_indexBuffers;
    std::vector<DynamicVb*> m_vertexBuffers;
    const DynamicIb* m_boundIndices = nullptr;
    const DynamicVb* m_boundStreams[5] = {};
    uint32_t m_boundOffsets[5] = {};
    int32_t m_baseIndex = 0;
    int32_t m_baseVertex = 0;
    uint32_t m_boundWord = 0;
    bool m_wordBound = false;
    VertexDeclarationRecord m_basic[32];
    std::vector<VertexDeclarationRecord> m_extended;
    uint32_t m_lockedCount = 0;
};

// The manager of the device (created with it); null without a device.
BuffersManager* GetBuffersManager();
void SetBuffersManager(BuffersManager* manager);

}  // namespace vk2::rend
