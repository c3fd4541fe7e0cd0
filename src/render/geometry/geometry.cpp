/*
 * Creates, fills, shares, draws and frees geometries, listing each one from creation until it is
 * destroyed. A geometry holds row ids, while the buffers manager owns the memory behind them.
 * LockGeometry points the global writer at the locked rows, the caller writes through it, and
 * UnlockGeometry turns the writer's tallies into the counts that DrawGeometry uses by default.
 * With a single writer, one lock has to be closed before the next is opened. The list and its
 * count are plain globals without synchronisation; only the reference counts are atomic.
 */
#include "render/geometry/geometry.h"

#include "core/kernel/logger.h"
#include "render/device/render_device.h"
#include "render/geometry/vertex_types.h"

namespace vk2::rend {

namespace {

Geometry* g_list[kGeometryListCapacity];
uint32_t g_count = 0;

// The last entry fills the gap, so list order changes and an index given to GeometryAt may name
// another geometry after a destroy.
void Unlist(Geometry* g) {
    for (uint32_t i = 0; i < g_count; ++i) {
        if (g_list[i] == g) {
            g_list[i] = g_list[--g_count];
            g_list[g_count] = nullptr;
            return;
        }
    }
}

uint32_t DevicePrimitive(uint32_t code) { return code + 1; }  // 0..4 -> POINTLIST..TRIANGLESTRIP

Geometry* Create(uint32_t v, uint32_t i, uint32_t primitive, uint32_t word, bool dynamic) {
    if (g_count >= kGeometryListCapacity) {
        VK2_ERROR("CreateGeometry: the geometry list is full (%u)", kGeometryListCapacity);
        return nullptr;
    }
    BuffersManager* m = GetBuffersManager();
    auto* g = new Geometry();
    g->vertexType = word;
    g->dynamic = dynamic ? 1 : 0;
    g->primitive = primitive;
    if (m) {
        if (i != 0) g->indexRow = m->CreateIndexRow(i, dynamic);
        // An extended word gets one row per stream that has a format, stored at the stream's
        // number; a basic word keeps its type in the low five bits and uses row 0 alone.
        if (IsExtendedVertexWord(word)) {
            for (uint32_t s = FirstVertexStream(word); s <= LastVertexStream(word) && s < 5; ++s)
                if (uint32_t type = GetGeometryStreamFormat(word, int(s))) g->vertexRows[s] = m->CreateVertexRow(v, dynamic, type);
        } else if (word) {
            g->vertexRows[0] = m->CreateVertexRow(v, dynamic, word & 31);
        }
    }
    g->batchKey = MakeGeometryBatchKey(g->indexRow, g->vertexType, g->vertexRows);
    g_list[g_count++] = g;
    return g;
}

}  // namespace

Geometry* CreateGeometry(uint32_t vertexCount, uint32_t indexCount, uint32_t primitive, uint32_t vertexType) {
    return Create(vertexCount, indexCount, primitive, vertexType, false);
}

Geometry* CreateDynamicGeometry(uint32_t vertexCount, uint32_t indexCount, uint32_t primitive, uint32_t vertexType) {
    return Create(vertexCount, indexCount, primitive, vertexType, true);
}

void DestroyGeometry(Geometry* g) {
    if (!g) return;
    // Unlocking reads the row ids, so it has to come before they are freed and cleared.
    if (g->verticesLocked || g->indicesLocked) UnlockGeometry(g);
    if (BuffersManager* m = GetBuffersManager()) {
        if (g->indexRow != kNoRow && !(g->sharedRows & (1u << 31))) m->FreeIndexRow(g->indexRow);
        for (int s = 0; s < 5; ++s)
            if (g->vertexRows[s] != kNoRow && !(g->sharedRows & (1u << s))) m->FreeVertexRow(g->vertexRows[s]);
    }
    g->indexRow = kNoRow;
    for (uint16_t& r : g->vertexRows) r = kNoRow;
    Unlist(g);
}

void AddGeometryRef(Geometry* g) {
    if (g) g->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseGeometry(Geometry* g) {
    if (!g) return;
    // fetch_sub returns the count before the drop, so 1 marks the last holder. A new geometry
    // starts at 0 and needs AddGeometryRef first: a drop from 0 gives -1 and frees nothing.
    if (g->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        DestroyGeometry(g);
        delete g;
    }
}

// An extended word is its own key, whatever the buffers. Otherwise the vertex buffer's list index
// fills bits 0-15, the index buffer's bits 16-23 and the type bits 24-28: buffers 2 and 1 with
// type 6 give 0x06010002. A missing row leaves its field all ones.
uint32_t MakeGeometryBatchKey(uint16_t indexRow, uint32_t word, const uint16_t vertexRows[5]) {
    if (IsExtendedVertexWord(word)) return word;
    uint32_t vb = 0xFFFF, ib = 0xFF;
    if (BuffersManager* m = GetBuffersManager()) {
        if (const BufferRow* r = m->Row(vertexRows[0]); r && r->owner) vb = r->owner->listIndex & 0xFFFF;
        if (const BufferRow* r = m->Row(indexRow); r && r->owner) ib = r->owner->listIndex & 0xFF;
    }
    return vb | ib << 16 | (word & 31) << 24;
}

GeometryWriter* LockGeometry(Geometry* g, int32_t v, uint32_t first, uint32_t row, int32_t i, uint32_t typeId) {
    GeometryWriter* w = &GetGeometryWriter();
    if (!g || row >= 5) return w;
    g->lockedStream = uint8_t(row);
    if (g->dynamic) {
        first = 0;
    } else {
        // A static lock reaching past the current count rewinds it to first, and the unlock adds
        // what was written: with 100 vertices, v = 50 and first = 80, the count drops to 80 and a
        // full write ends at 130. With v = 20 and first = 10 the range lies inside, so the count
        // stays 100.
        g->vertexAppend = (v < 0 || int64_t(g->vertexCount) < int64_t(v) + first) ? 1 : 0;
        if (g->vertexAppend) g->vertexCount = first;
        g->indexAppend = (i < 0 || int64_t(g->indexCount) < i) ? 1 : 0;
        if (g->indexAppend) g->indexCount = 0;
    }
    g->verticesLocked = v != 0 ? 1 : 0;
    g->indicesLocked = (i != 0 && g->indexRow != kNoRow) ? 1 : 0;
    BuffersManager* m = GetBuffersManager();
    w->vertexBase = nullptr;
    w->indexBase = nullptr;
    w->vertexRoom = w->indexRoom = 0;
    // The manager keeps one locked count for both kinds of buffer, so the index room is read
    // before the vertex lock replaces it.
    if (m && g->indicesLocked) {
        w->indexBase = static_cast<uint16_t*>(m->LockDynamicIndexBuffer(g->indexRow, i));
        w->indexRoom = w->indexBase ? m->LockedCount() : 0;
    }
    if (m && g->verticesLocked) {
        w->vertexBase = static_cast<uint8_t*>(m->LockDynamicVertexBuffer(g->vertexRows[row], v, first));
        w->vertexRoom = w->vertexBase ? m->LockedCount() : 0;
    }
    w->verticesLocked = v;
    w->indicesLocked = i;
    w->verticesWritten = w->indicesWritten = 0;
    uint32_t type = typeId ? typeId : (v != 0 ? GetGeometryStreamFormat(g->vertexType, int(row)) : 0);
    // Has to follow both locks, because the write cursors are derived from vertexBase and
    // indexBase.
    BeginVertexWrite(w, type);
    return w;
}

void UnlockGeometry(Geometry* g) {
    if (!g) return;
    GeometryWriter* w = &GetGeometryWriter();
    BuffersManager* m = GetBuffersManager();
    if (g->verticesLocked) {
        if (m) m->UnlockRowBuffer(g->vertexRows[g->lockedStream]);
        if (g->dynamic)
            g->vertexCount = w->verticesWritten;
        else if (g->vertexAppend)
            g->vertexCount += w->verticesWritten;
    }
    if (g->indicesLocked) {
        if (m) m->UnlockRowBuffer(g->indexRow);
        if (g->dynamic)
            g->indexCount = w->indicesWritten;
        else if (g->indexAppend)
            g->indexCount += w->indicesWritten;
    }
    g->verticesLocked = g->indicesLocked = 0;
}

// The row id and count are copied once, so later changes to other's count do not reach g. The row
// stays other's to free, and other must keep it while g draws with it.
void ShareGeometryIndices(Geometry* g, const Geometry* other) {
    if (!g || !other) return;
    BuffersManager* m = GetBuffersManager();
    if (m && g->indexRow != kNoRow && !(g->sharedRows & (1u << 31))) m->FreeIndexRow(g->indexRow);
    g->indexRow = other->indexRow;
    g->indexCount = other->indexCount;
    g->sharedRows |= 1u << 31;
    g->batchKey = MakeGeometryBatchKey(g->indexRow, g->vertexType, g->vertexRows);
}

void ShareGeometryVertexRow(uint32_t row, Geometry* g, const Geometry* other) {
    if (!g || !other || row >= 5) return;
    BuffersManager* m = GetBuffersManager();
    if (m && g->vertexRows[row] != kNoRow && !(g->sharedRows & (1u << row))) m->FreeVertexRow(g->vertexRows[row]);
    // The source is other's row 0, whichever row of g it lands in; g's vertexCount is not touched.
    g->vertexRows[row] = other->vertexRows[0];
    g->sharedRows |= 1u << row;
    g->batchKey = MakeGeometryBatchKey(g->indexRow, g->vertexType, g->vertexRows);
}

uint16_t ReplaceGeometryVertexRow(Geometry* g, uint32_t row, uint32_t typeId, uint32_t vertexCount) {
    if (!g || row >= 5) return kNoRow;
    BuffersManager* m = GetBuffersManager();
    if (!m) return kNoRow;
    if (g->vertexRows[row] != kNoRow && !(g->sharedRows & (1u << row))) m->FreeVertexRow(g->vertexRows[row]);
    // The new row is g's own; with the shared bit still set, DestroyGeometry would not free it.
    g->sharedRows &= ~(1u << row);
    g->vertexRows[row] = m->CreateVertexRow(vertexCount, false, typeId);
    return g->vertexRows[row];
}

// Elements that cannot complete a primitive are dropped: 7 make 2 listed triangles, or 5 in a
// strip. The strip guards keep short counts from wrapping below zero.
uint32_t GetPrimitiveCount(uint32_t code, uint32_t n) {
    switch (code) {
        case kPrimPointList: return n;
        case kPrimLineList: return n / 2;
        case kPrimLineStrip: return n > 0 ? n - 1 : 0;
        case kPrimTriangleList: return n / 3;
        case kPrimTriangleStrip: return n > 1 ? n - 2 : 0;
        default: return 0;
    }
}

void DrawGeometry(uint32_t code, const Geometry* g, uint32_t first, uint32_t count) {
    BuffersManager* m = GetBuffersManager();
    plat::GpuDevice* device = GetDevice();
    if (!g || !m || !device) return;
    m->SetGeometryStreams(g->indexRow, g->vertexType, g->vertexRows);
    uint32_t primitive = code == kPrimOwn ? g->primitive : code;
    if (primitive > kPrimTriangleStrip) return;
    bool indexed = g->indexRow != kNoRow;
    uint32_t n = count ? count : (indexed ? g->indexCount : g->vertexCount);
    uint32_t primitives = GetPrimitiveCount(primitive, n);
    RenderFrameCounters& counters = FrameCounters();
    ++(indexed ? counters.dips : counters.dps);
    counters.tris += int(primitives);
    // Here first counts indices, in the unindexed call vertices. It is relative to the geometry's
    // own row: first = 6 with a base index of 300 starts at index 306.
    if (indexed)
        DeviceLastResult() = device->DrawIndexedPrimitive(DevicePrimitive(primitive), m->BaseVertex(), 0,
                                                          g->vertexCount, first + uint32_t(m->BaseIndex()),
                                                          primitives);
    else
        DeviceLastResult() =
            device->DrawPrimitive(DevicePrimitive(primitive), first + uint32_t(m->BaseVertex()), primitives);
}

int GeometryCount() { return int(g_count); }
Geometry* GeometryAt(int index) { return index >= 0 && uint32_t(index) < g_count ? g_list[index] : nullptr; }

void ReportUnreleasedGeometry() {
    for (uint32_t i = 0; i < g_count; ++i) VK2_ERROR("Geometry '%s' in geometry list not released", "");
}

void ReleaseGeometryPool() {
    // Walk a copy: releases unlist as they go.
    Geometry* all[kGeometryListCapacity];
    uint32_t n = g_count;
    for (uint32_t i = 0; i < n; ++i) all[i] = g_list[i];
    for (uint32_t i = 0; i < n; ++i) {
        Geometry* g = all[i];
        // A geometry with one holder or none ends here. With more, it loses one reference and
        // stays listed until its last holder releases it.
        if (g->refCount.load() <= 1) {
            g->refCount.store(0);
            DestroyGeometry(g);
            delete g;
        } else {
            g->refCount.fetch_sub(1);
        }
    }
}

uint32_t* SwapWordBytes(uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) words[i] = __builtin_bswap32(words[i]);
    return words + count;
}

}  // namespace vk2::rend
