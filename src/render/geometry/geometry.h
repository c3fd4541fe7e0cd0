#pragma once
// Geometry: the unit the render queue draws, one index range and up to five
// vertex ranges (rows) in the buffers manager's buffers, with a vertex type
// word, a primitive type and the counts. Meshes are built by locking a
// geometry, writing through the one global GeometryWriter, and unlocking.
#include <atomic>
#include <cstdint>

#include "core/text/fixed_string.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry_writer.h"

namespace vk2::rend {

enum PrimitiveCode : uint32_t {
    kPrimPointList = 0,
    kPrimLineList = 1,
    kPrimLineStrip = 2,
    kPrimTriangleList = 3,
    kPrimTriangleStrip = 4,
    kPrimOwn = 5,  // DrawGeometry: the geometry's own primitive type
};

constexpr uint32_t kGeometryListCapacity = 4096;

struct Geometry {
    uint32_t vertexType = 0;
    uint16_t indexRow = kNoRow;
    uint16_t vertexRows[5] = {kNoRow, kNoRow, kNoRow, kNoRow, kNoRow};
    uint32_t sharedRows = 0;  // bit i: vertex row i is another geometry's; bit 31: the index row
    uint8_t lockedStream = 0;
    uint8_t dynamic = 0;
    uint8_t indexAppend = 0, vertexAppend = 0;
    uint8_t verticesLocked = 0, indicesLocked = 0;
    std::atomic<int32_t> refCount{0};
    uint32_t vertexCount = 0, indexCount = 0;
    uint32_t batchKey = 0;
    uint32_t primitive = kPrimTriangleList;
};

// A listed geometry with reference count 0 and its rows; null when the list
// of 4096 is full.
Geometry* CreateGeometry(uint32_t vertexCount, uint32_t indexCount, uint32_t primitive, uint32_t vertexType);
Geometry* CreateDynamicGeometry(uint32_t vertexCount, uint32_t indexCount, uint32_t primitive, uint32_t vertexType);
// Unlocks, frees the geometry's own rows and unlists it (the object stays).
void DestroyGeometry(Geometry* geometry);
// Adds and drops a holder's reference; the last drop destroys and frees.
void AddGeometryRef(Geometry* geometry);
void ReleaseGeometry(Geometry* geometry);

// vertexCount or indexCount < 0: the whole range (static) or an append.
GeometryWriter* LockGeometry(Geometry* geometry, int32_t vertexCount, uint32_t firstVertex, uint32_t vertexRow,
                             int32_t indexCount, uint32_t vertexTypeId);
void UnlockGeometry(Geometry* geometry);
void ShareGeometryIndices(Geometry* geometry, const Geometry* other);
void ShareGeometryVertexRow(uint32_t row, Geometry* geometry, const Geometry* other);
uint16_t ReplaceGeometryVertexRow(Geometry* geometry, uint32_t row, uint32_t typeId, uint32_t vertexCount);
// Binds the geometry's buffers and declaration and draws `count` elements
// from `first` (0: all); the result goes to the device's last result.
void DrawGeometry(uint32_t primitiveCode, const Geometry* geometry, uint32_t first, uint32_t count);

uint32_t GetPrimitiveCount(uint32_t primitiveCode, uint32_t elementCount);
uint32_t MakeGeometryBatchKey(uint16_t indexRow, uint32_t word, const uint16_t vertexRows[5]);

int GeometryCount();
Geometry* GeometryAt(int index);
// Logs one ERROR per geometry still listed.
void ReportUnreleasedGeometry();
// Drops one reference of every listed geometry (device shutdown).
void ReleaseGeometryPool();

// Reverses the byte order of each word; returns the position after the last.
uint32_t* SwapWordBytes(uint32_t* words, uint32_t count);

}  // namespace vk2::rend
