/*
 * Hands out 16-bit row ids, each naming a stretch of elements in a GPU index or vertex buffer, and
 * turns them into locks and device bindings. Static rows share managed buffers, each cut into a
 * linked list of rows in offset order, while a dynamic row has a buffer to itself and uses it as a
 * ring. A caller creates a row, locks, fills and unlocks it, then passes the ids to
 * SetGeometryStreams, which skips device calls for what is already bound. All buffers draw their
 * rows from one table, m_rows. Around a device reset the dynamic buffers are released and made
 * again, while their row ids stay valid.
 */
#include "render/geometry/buffers_manager.h"

#include <algorithm>

#include "core/kernel/logger.h"
#include "render/device/render_device.h"
#include "render/geometry/vertex_types.h"

namespace vk2::rend {

namespace {

BuffersManager* g_manager = nullptr;

plat::GpuDevice* Device() { return GetDevice(); }

}  // namespace

BuffersManager* GetBuffersManager() { return g_manager; }
// Stores the pointer without taking ownership: a manager replaced here is not deleted.
void SetBuffersManager(BuffersManager* manager) { g_manager = manager; }

BuffersManager::BuffersManager() {
    m_indexBuffers.reserve(32);
    m_vertexBuffers.reserve(64);
    // Fills the strides in m_basic that CreateVertexRow reads, so it has to run before the first
    // vertex row is made.
    CreateBasicDeclarations();
}

// Handles are given back to the device only if there still is one; without a device they are just
// dropped with the objects.
BuffersManager::~BuffersManager() { DestroyAllBuffers(); }

// ---------------------------------------------------------------------------
// Row ids

uint16_t BuffersManager::NewRowId() {
    uint16_t id;
    // Returned ids are reused first, the latest one first, so an id kept after its row was freed
    // may soon name another row. Only when the free list is empty does the table grow past
    // m_highWater, which therefore bounds every id handed out so far.
    if (m_freeRows != kNoRow) {
        id = m_freeRows;
        m_freeRows = m_rows[id].next;
    } else if (m_highWater < kRowTableSize) {
        id = uint16_t(m_highWater++);
    } else {
        VK2_ERROR("BuffersManager: the row table is full (%u rows)", kRowTableSize);
        return kNoRow;
    }
    m_rows[id] = BufferRow{};
    ++m_rowsInUse;
    return id;
}

void BuffersManager::ReturnRowId(uint16_t id) {
    m_rows[id] = BufferRow{};
    // A row on the free list uses next as the link to the following free id. Callers must read the
    // row's own prev and next before returning it.
    m_rows[id].next = m_freeRows;
    m_freeRows = id;
    --m_rowsInUse;
}

// ---------------------------------------------------------------------------
// Buffer objects

bool BuffersManager::InitBuffer(BufferObject* object, bool index, bool dynamic, uint32_t count,
                                uint32_t vertexSize) {
    // Makes the device buffer and one free row that spans all of it; AllocateRow then claims or
    // splits that row. On failure nothing is left on the device or in the row table, and the
    // caller only has to delete the object.
    object->capacity = count;
    object->dynamic = dynamic ? 1 : 0;
    object->locked = 0;
    if (!index) static_cast<DynamicVb*>(object)->vertexSize = uint8_t(vertexSize);
    plat::GpuDevice* device = Device();
    uint32_t usage = dynamic ? (plat::USAGE_DYNAMIC | plat::USAGE_WRITEONLY) : plat::USAGE_WRITEONLY;
    // Managed buffers survive a device reset, default-pool ones do not. That is why the reset
    // functions below touch only dynamic buffers.
    uint32_t pool = dynamic ? plat::POOL_DEFAULT : plat::POOL_MANAGED;
    // Starts as an error so that a missing device takes the same failure path as a refused
    // creation.
    uint32_t r = plat::GPUERR_INVALIDCALL;
    if (device) {
        if (index) {
            r = device->CreateIndexBuffer(count * 2, usage, plat::FMT_INDEX16, pool, &object->buffer);
        } else {
            r = device->CreateVertexBuffer(count * vertexSize, usage, pool, &object->buffer);
            // When memory runs out, evicting managed resources may free enough for a second and
            // last try.
            if (r == plat::GPUERR_OUTOFVIDEOMEMORY || r == plat::GPUERR_OUTOFMEMORY) {
                device->EvictManagedResources();
                r = device->CreateVertexBuffer(count * vertexSize, usage, pool, &object->buffer);
            }
        }
    }
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        object->buffer = plat::kNoGpuHandle;
        if (index)
            Log(LogLevel::FATAL, "DynamicIb", __LINE__, "Can't create index buffer :%s", GetDeviceErrorText(r));
        else
            Log(LogLevel::FATAL, "DynamicVb", __LINE__, "Can't create vertex buffer :%s", GetDeviceErrorText(r));
        return false;
    }
    uint16_t row = NewRowId();
    if (row == kNoRow) {
        // Without a row nobody could reach the buffer, so it is given back at once.
        device->Release(object->buffer);
        object->buffer = plat::kNoGpuHandle;
        return false;
    }
    m_rows[row].owner = nullptr;
    m_rows[row].offset = 0;
    m_rows[row].size = count;
    object->firstRow = row;
    return true;
}

// Takes the first free row that is large enough. Returns kNoRow when none fits, or when a split
// needs a new id and the table is full; the row list is then unchanged.
uint16_t BuffersManager::AllocateRow(BufferObject* object, uint32_t count) {
    uint16_t id = object->firstRow;
    while (id != kNoRow && !(m_rows[id].owner == nullptr && m_rows[id].size >= count)) id = m_rows[id].next;
    if (id == kNoRow) return kNoRow;
    if (object->dynamic) {
        m_rows[id].owner = object;
        m_rows[id].size = 0;  // an empty ring: the first lock starts at the row's offset
        return id;
    }
    // Splits the free row and leaves the rest as a free row behind it. With a free row at offset 0
    // of size 1000 and a count of 300, the caller gets 0..299 and the tail becomes offset 300,
    // size 700. An exact fit needs no second id.
    if (m_rows[id].size > count) {
        uint16_t rest = NewRowId();
        if (rest == kNoRow) return kNoRow;
        BufferRow& r = m_rows[id];
        BufferRow& tail = m_rows[rest];
        tail.owner = nullptr;
        tail.offset = r.offset + count;
        tail.size = r.size - count;
        tail.prev = id;
        tail.next = r.next;
        if (r.next != kNoRow) m_rows[r.next].prev = rest;
        r.next = rest;
        r.size = count;
    }
    m_rows[id].owner = object;
    return id;
}

template <class Buffer, class Shares>
uint16_t BuffersManager::CreateRow(std::vector<Buffer*>& list, bool index, uint32_t count, bool dynamic,
                                   uint32_t staticSize, uint32_t vertexSize, Shares shares) {
    // A dynamic request gets a new buffer of exactly count elements, put into the first empty list
    // slot. Sharing is not possible, since each lock moves the row through the whole buffer.
    if (dynamic) {
        auto slot = std::find(list.begin(), list.end(), nullptr);
        auto* buffer = new Buffer();
        buffer->listIndex = uint16_t(slot - list.begin());
        if (!InitBuffer(buffer, index, true, count, vertexSize)) {
            delete buffer;
            return kNoRow;
        }
        if (slot == list.end())
            list.push_back(buffer);
        else
            *slot = buffer;
        return AllocateRow(buffer, count);
    }
    // A static row cannot span buffers, so a request above the fixed buffer size is refused.
    if (count > staticSize) return kNoRow;
    int empty = -1;
    // Searches from the newest slot back and remembers the lowest empty slot on the way, for use
    // if no existing buffer has room.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        Buffer* buffer = list[size_t(i)];
        if (!buffer) {
            empty = i;
            continue;
        }
        if (buffer->dynamic || !buffer->buffer || !shares(*buffer)) continue;
        uint16_t row = AllocateRow(buffer, count);
        if (row != kNoRow) return row;
    }
    auto* buffer = new Buffer();
    buffer->listIndex = uint16_t(empty >= 0 ? empty : int(list.size()));
    if (!InitBuffer(buffer, index, false, staticSize, vertexSize)) {
        delete buffer;
        return kNoRow;
    }
    if (empty >= 0)
        list[size_t(empty)] = buffer;
    else
        list.push_back(buffer);
    return AllocateRow(buffer, count);
}

uint16_t BuffersManager::CreateIndexRow(uint32_t count, bool dynamic) {
    // A count of 0 is refused, as a row of no elements could never be locked.
    if (count == 0) return kNoRow;
    return CreateRow(m_indexBuffers, true, count, dynamic, kStaticIndexBufferSize, 0,
                     [](const DynamicIb&) { return true; });
}

uint16_t BuffersManager::CreateVertexRow(uint32_t count, bool dynamic, uint32_t typeId) {
    if (count == 0 || typeId == 0 || typeId >= uint32_t(kVertexTypeCount)) return kNoRow;
    uint32_t vertexSize = m_basic[typeId].stride;
    // Buffers are shared by vertex size, not by type: two types with the same stride may lie in
    // one buffer, because row offsets count whole vertices of that size.
    return CreateRow(m_vertexBuffers, false, count, dynamic, kStaticVertexBufferSize, vertexSize,
                     [vertexSize](const DynamicVb& vb) { return vb.vertexSize == vertexSize; });
}

// Freeing an id that is out of range or already without an owner does nothing. Otherwise the row
// is merged with its free neighbours, so two free rows never lie side by side in a buffer.
void BuffersManager::FreeRow(uint16_t id, bool index) {
    if (id >= m_highWater) return;
    BufferObject* object = m_rows[id].owner;
    if (!object) return;
    BufferRow& row = m_rows[id];
    row.owner = nullptr;
    uint16_t prev = row.prev, next = row.next;
    // The lower row survives a merge, which keeps firstRow valid. With A (offset 0, size 100)
    // free, B (100, 50) being freed and C (150, 850) free, A grows to 150, then to 1000, and the
    // ids of B and C are returned.
    if (id != object->firstRow && prev != kNoRow && m_rows[prev].owner == nullptr) {
        BufferRow& p = m_rows[prev];
        p.size += row.size;
        p.next = next;
        if (next != kNoRow) m_rows[next].prev = prev;
        ReturnRowId(id);
        if (next != kNoRow && m_rows[next].owner == nullptr) {
            uint16_t after = m_rows[next].next;
            p.size += m_rows[next].size;
            p.next = after;
            if (after != kNoRow) m_rows[after].prev = prev;
            ReturnRowId(next);
        }
    } else if (next != kNoRow && m_rows[next].owner == nullptr) {
        uint16_t after = m_rows[next].next;
        row.size += m_rows[next].size;
        row.next = after;
        if (after != kNoRow) m_rows[after].prev = id;
        ReturnRowId(next);
    }
    // A single row left means the whole buffer is free, since the row just freed is part of it. A
    // dynamic buffer has only one row, so freeing it always ends here.
    int rows = 0;
    for (uint16_t r = object->firstRow; r != kNoRow; r = m_rows[r].next) ++rows;
    if (rows == 1) DestroyBuffer(object, index);
}

void BuffersManager::FreeIndexRow(uint16_t row) { FreeRow(row, true); }
void BuffersManager::FreeVertexRow(uint16_t row) { FreeRow(row, false); }

// Compares by address. If the entry stayed, a new object allocated at the same address would look
// already bound and its SetIndices or SetStreamSource would be skipped.
void BuffersManager::ForgetBindingsOf(const BufferObject* object) {
    if (m_boundIndices == object) m_boundIndices = nullptr;
    for (auto& s : m_boundStreams)
        if (s == object) s = nullptr;
}

void BuffersManager::DestroyBuffer(BufferObject* object, bool index) {
    plat::GpuDevice* device = Device();
    if (object->locked && device && object->buffer) device->UnlockBuffer(object->buffer);
    for (uint16_t r = object->firstRow; r != kNoRow;) {
        // Read before ReturnRowId, which overwrites next with the free list link.
        uint16_t next = m_rows[r].next;
        ReturnRowId(r);
        r = next;
    }
    if (device && object->buffer) device->Release(object->buffer);
    ForgetBindingsOf(object);
    if (index) {
        // The slot is emptied rather than erased, so the listIndex of the other buffers stays
        // right and CreateRow can fill the gap.
        for (auto& ib : m_indexBuffers)
            if (ib == object) ib = nullptr;
        delete static_cast<DynamicIb*>(object);
    } else {
        for (auto& vb : m_vertexBuffers)
            if (vb == object) vb = nullptr;
        delete static_cast<DynamicVb*>(object);
    }
}

int BuffersManager::IndexBufferCount() const {
    // Slots of destroyed buffers stay in the list as null and are not counted.
    return int(std::count_if(m_indexBuffers.begin(), m_indexBuffers.end(), [](auto* b) { return b != nullptr; }));
}

int BuffersManager::VertexBufferCount() const {
    return int(std::count_if(m_vertexBuffers.begin(), m_vertexBuffers.end(), [](auto* b) { return b != nullptr; }));
}

// ---------------------------------------------------------------------------
// Locks

void* BuffersManager::LockRow(uint16_t id, int32_t count, uint32_t first, bool index) {
    // Returns a pointer to the elements, or null on any refusal. The lock belongs to the whole
    // buffer, so while one row of a static buffer is locked, its other rows cannot be locked
    // either.
    if (id >= m_highWater || !m_rows[id].owner) return nullptr;
    BufferRow& row = m_rows[id];
    BufferObject* object = row.owner;
    plat::GpuDevice* device = Device();
    if (!device || !object->buffer || object->locked) return nullptr;
    uint32_t elementSize = index ? 2u : static_cast<DynamicVb*>(object)->vertexSize;
    int64_t n = count;
    // A negative count means the rest of the row from first on. For a dynamic row, size is the
    // length of its last lock, so before the first lock this gives 0 and is refused.
    if (n < 0) n = index ? int64_t(row.size) : int64_t(row.size) - int64_t(first);
    if (n <= 0) return nullptr;
    uint32_t flags = plat::LOCK_NOSYSLOCK;
    if (object->dynamic) {
        if (n > int64_t(object->capacity)) {
            VK2_ERROR("BuffersManager: a lock of %lld elements exceeds a ring of %u", (long long)n, object->capacity);
            return nullptr;
        }
        // Steps past the previous lock, then takes n elements. In a ring of 100, three locks of 40
        // start at 0, 40 and, because 80 + 40 exceeds 100, at 0 again. Drawing must use the offset
        // of the latest lock, which SetGeometryStreams reads from the row.
        row.offset += row.size;
        row.size = uint32_t(n);
        // Promises the device that data it may still be drawing from is not touched, so it need
        // not wait. That holds as each lock lies behind the previous one until the wrap.
        flags |= plat::LOCK_NOOVERWRITE;
        if (uint64_t(row.offset) + uint64_t(n) > object->capacity) {
            row.offset = 0;
            // On the wrap the old contents may still be in use; discarding lets the driver supply
            // fresh memory instead of stalling. It replaces the no-overwrite flag, whose promise
            // no longer holds.
            flags = plat::LOCK_DISCARD | plat::LOCK_NOSYSLOCK;
        }
        if (uint64_t(first) + row.offset + uint64_t(n) > object->capacity) return nullptr;
    } else if (uint64_t(first) + uint64_t(n) > row.size) {
        VK2_ERROR("BuffersManager: a lock of %lld elements from %u exceeds a row of %u", (long long)n, first,
                  row.size);
        return nullptr;
    }
    void* p = nullptr;
    // Rows count in elements, the device in bytes, hence the scaling of both offset and length.
    uint32_t r = device->LockBuffer(object->buffer, (first + row.offset) * elementSize, uint32_t(n) * elementSize,
                                    flags, &p);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) return nullptr;
    object->locked = 1;
    m_lockedCount = uint32_t(n);
    return p;
}

void* BuffersManager::LockDynamicIndexBuffer(uint16_t row, int32_t count) { return LockRow(row, count, 0, true); }

void* BuffersManager::LockDynamicVertexBuffer(uint16_t row, int32_t count, uint32_t first) {
    return LockRow(row, count, first, false);
}

// Unlocks the buffer behind the row; an id without an owner or a buffer that is not locked is
// ignored. The locked flag is cleared even without a device.
void BuffersManager::UnlockRowBuffer(uint16_t id) {
    if (id >= m_highWater || !m_rows[id].owner) return;
    BufferObject* object = m_rows[id].owner;
    if (!object->locked) return;
    if (plat::GpuDevice* device = Device()) DeviceLastResult() = device->UnlockBuffer(object->buffer);
    object->locked = 0;
}

// ---------------------------------------------------------------------------
// Binding

void BuffersManager::SetGeometryStreams(uint16_t indexRow, uint32_t word, const uint16_t vertexRows[5]) {
    plat::GpuDevice* device = Device();
    if (!device) return;
    if (indexRow < m_highWater && m_rows[indexRow].owner) {
        const BufferRow& row = m_rows[indexRow];
        // Rows of one index buffer differ only in this start index, so switching between them
        // needs no device call. An invalid indexRow leaves the previous binding and base index in
        // place.
        m_baseIndex = int32_t(row.offset);
        if (row.owner != m_boundIndices) {
            ++FrameCounters().indexBuffers;
            DeviceLastResult() = device->SetIndices(row.owner->buffer);
            m_boundIndices = static_cast<const DynamicIb*>(row.owner);
        }
    }
    if (IsExtendedVertexWord(word)) {
        // One base vertex would apply to all streams, whose rows start at different offsets. So it
        // stays 0 and each stream gets its own byte offset; a change of offset alone then forces a
        // new SetStreamSource.
        m_baseVertex = 0;
        for (uint32_t s = FirstVertexStream(word); s <= LastVertexStream(word) && s < 5; ++s) {
            uint32_t type = GetGeometryStreamFormat(word, int(s));
            uint16_t id = vertexRows[s];
            if (!type || id >= m_highWater || !m_rows[id].owner) continue;
            const BufferRow& row = m_rows[id];
            auto* vb = static_cast<const DynamicVb*>(row.owner);
            if (vb != m_boundStreams[s] || row.offset != m_boundOffsets[s]) {
                ++FrameCounters().vertexBuffers;
                DeviceLastResult() =
                    device->SetStreamSource(s, vb->buffer, row.offset * m_basic[type].stride, vb->vertexSize);
                m_boundStreams[s] = vb;
                m_boundOffsets[s] = row.offset;
            }
        }
    } else {
        uint16_t id = vertexRows[0];
        if (id < m_highWater && m_rows[id].owner) {
            const BufferRow& row = m_rows[id];
            auto* vb = static_cast<const DynamicVb*>(row.owner);
            // With a single stream the buffer is bound from its start and the row is chosen by
            // base vertex. Two rows at offsets 0 and 300 of one buffer thus share a binding. The
            // offset test catches a non-zero offset left by an extended word.
            m_baseVertex = int32_t(row.offset);
            if (vb != m_boundStreams[0] || m_boundOffsets[0] != 0) {
                ++FrameCounters().vertexBuffers;
                DeviceLastResult() = device->SetStreamSource(0, vb->buffer, 0, vb->vertexSize);
                m_boundStreams[0] = vb;
                m_boundOffsets[0] = 0;
            }
        }
    }
    // m_wordBound tells a bound word from the 0 that a reset leaves in m_boundWord. A word without
    // a declaration is not recorded, so it is looked up again next time.
    if (!m_wordBound || word != m_boundWord) {
        const VertexDeclarationRecord* decl = GetVertexDeclaration(word);
        if (decl) {
            ++FrameCounters().vertexDecls;
            DeviceLastResult() = device->SetVertexDeclaration(decl->declaration);
            m_boundWord = word;
            m_wordBound = true;
        }
    }
}

// Clears only the record of what is bound and makes no device call; the next SetGeometryStreams
// then sends its valid bindings again.
void BuffersManager::ResetBufferBindings() {
    m_boundIndices = nullptr;
    for (int i = 0; i < 5; ++i) {
        m_boundStreams[i] = nullptr;
        m_boundOffsets[i] = 0;
    }
    m_baseIndex = m_baseVertex = 0;
    m_boundWord = 0;
    m_wordBound = false;
}

// ---------------------------------------------------------------------------
// Declarations

plat::GpuHandle BuffersManager::BuildDeclaration(uint32_t word, uint32_t* stride) {
    // Room for every element of every stream plus the end marker.
    plat::GpuVertexElement elements[kVertexStreams * kMaxVertexTypeElements + 1];
    int n = 0;
    // Numbered across all streams, not per stream: if two streams each carry one texture
    // coordinate, they get usage indices 0 and 1 and do not clash.
    uint8_t texCoords = 0, colours = 0;
    uint32_t total = 0;
    bool extended = IsExtendedVertexWord(word);
    uint32_t first = extended ? FirstVertexStream(word) : 0, last = extended ? LastVertexStream(word) : 0;
    for (uint32_t s = first; s <= last && s < uint32_t(kVertexStreams); ++s) {
        const VertexType& type = GetVertexType(GetGeometryStreamFormat(word, int(s)));
        uint32_t offset = 0, previous = 0;
        for (int i = 0; i < type.elementCount; ++i) {
            const VertexTypeElement& e = type.elements[i];
            uint32_t size = VertexFormatSize(e.format);
            // Steps back to the start of the previous element so that both read the same bytes.
            // After elements of 12 and 4 bytes the offset is 16; a following 4-byte element with
            // sameOffset goes to 12, and the offset ends at 16 again.
            if (e.sameOffset) offset -= previous;
            uint8_t usageIndex = 0;
            if (e.usage == kUsageTexCoord) usageIndex = texCoords++;
            if (e.usage == kUsageColour) usageIndex = colours++;
            elements[n++] = {uint16_t(s), uint16_t(offset), e.format, plat::DECLMETHOD_DEFAULT,
                             VertexUsageToDecl(e.usage), usageIndex};
            offset += size;
            previous = size;
        }
        total += offset;
    }
    elements[n] = plat::kGpuDeclEnd;
    *stride = total;
    plat::GpuHandle decl = plat::kNoGpuHandle;
    if (plat::GpuDevice* device = Device()) DeviceLastResult() = device->CreateVertexDeclaration(elements, &decl);
    return decl;
}

void BuffersManager::CreateBasicDeclarations() {
    // Type id 0 means no type, so its record stays empty and GetVertexDeclaration returns null for
    // it.
    for (uint32_t id = 1; id < uint32_t(kVertexTypeCount); ++id) {
        uint32_t stride = 0;
        m_basic[id].declaration = BuildDeclaration(id, &stride);
        // Strides are kept in one byte, so a vertex may take at most 255 bytes.
        m_basic[id].stride = uint8_t(stride);
        m_basic[id].word = id;
    }
}

const VertexDeclarationRecord* BuffersManager::GetVertexDeclaration(uint32_t word) {
    if (!IsExtendedVertexWord(word)) {
        uint32_t id = word & 31;
        return id ? &m_basic[id] : nullptr;
    }
    // m_extended is sorted by word; the search also yields the place where a missing record must
    // go to keep that order. Use the returned pointer at once, as a later insertion may move the
    // records.
    auto it = std::lower_bound(m_extended.begin(), m_extended.end(), word,
                               [](const VertexDeclarationRecord& r, uint32_t w) { return r.word < w; });
    if (it != m_extended.end() && it->word == word) return &*it;
    if (m_extended.size() >= kMaxExtendedDeclarations) {
        VK2_FATAL("Not enouth space in extended vertex format buffer");
        return nullptr;
    }
    VertexDeclarationRecord record;
    uint32_t stride = 0;
    record.word = word;
    record.declaration = BuildDeclaration(word, &stride);
    record.stride = uint8_t(stride);
    it = m_extended.insert(it, record);
    return &*it;
}

// ---------------------------------------------------------------------------
// Device reset and shutdown

void BuffersManager::ReleaseDynamicBuffersBeforeReset() {
    // The buffer objects, their rows and capacities stay, so callers keep their ids. Until the
    // restore, LockRow refuses these rows because the handle is gone.
    plat::GpuDevice* device = Device();
    auto release = [&](BufferObject* b) {
        if (!b || !b->dynamic || !b->buffer) return;
        if (b->locked && device) device->UnlockBuffer(b->buffer);
        b->locked = 0;
        if (device) device->Release(b->buffer);
        b->buffer = plat::kNoGpuHandle;
    };
    for (DynamicIb* ib : m_indexBuffers) release(ib);
    for (DynamicVb* vb : m_vertexBuffers) release(vb);
    // Needed because bindings are compared by object: the same object comes back with a new handle
    // and would otherwise pass for already bound.
    ResetBufferBindings();
}

void BuffersManager::RestoreDynamicBuffersAfterReset() {
    plat::GpuDevice* device = Device();
    if (!device) return;
    uint32_t usage = plat::USAGE_DYNAMIC | plat::USAGE_WRITEONLY;
    // Only buffers without a handle are made again, from the capacity and vertex size kept in the
    // object. The contents are not restored; the owners have to fill their rows anew.
    for (DynamicIb* ib : m_indexBuffers)
        if (ib && ib->dynamic && !ib->buffer)
            DeviceLastResult() =
                device->CreateIndexBuffer(ib->capacity * 2, usage, plat::FMT_INDEX16, plat::POOL_DEFAULT, &ib->buffer);
    for (DynamicVb* vb : m_vertexBuffers)
        if (vb && vb->dynamic && !vb->buffer)
            DeviceLastResult() =
                device->CreateVertexBuffer(vb->capacity * vb->vertexSize, usage, plat::POOL_DEFAULT, &vb->buffer);
}

void BuffersManager::DestroyAllBuffers() {
    plat::GpuDevice* device = Device();
    // Skips the row and binding upkeep of DestroyBuffer, since the whole table and all bindings
    // are reset below. Every row id held outside is invalid afterwards.
    auto destroy = [&](BufferObject* b) {
        if (!b) return;
        if (b->locked && device && b->buffer) device->UnlockBuffer(b->buffer);
        if (device && b->buffer) device->Release(b->buffer);
    };
    for (DynamicIb* ib : m_indexBuffers) {
        destroy(ib);
        delete ib;
    }
    for (DynamicVb* vb : m_vertexBuffers) {
        destroy(vb);
        delete vb;
    }
    m_indexBuffers.clear();
    m_vertexBuffers.clear();
    for (BufferRow& r : m_rows) r = BufferRow{};
    m_highWater = 0;
    m_freeRows = kNoRow;
    m_rowsInUse = 0;
    ResetBufferBindings();
    if (device) {
        // Unbinds the current declaration before the declarations are released.
        device->SetVertexDeclaration(plat::kNoGpuHandle);
        for (VertexDeclarationRecord& d : m_basic)
            if (d.declaration) device->Release(d.declaration);
        for (VertexDeclarationRecord& d : m_extended)
            if (d.declaration) device->Release(d.declaration);
    }
    // Clears the basic strides as well, and nothing here rebuilds them.
    for (VertexDeclarationRecord& d : m_basic) d = VertexDeclarationRecord{};
    m_extended.clear();
    m_indexBuffers.shrink_to_fit();
    m_vertexBuffers.shrink_to_fit();
}

}  // namespace vk2::rend
