/*
 * Collects quads from several writers in one system-memory array and draws them through a single
 * dynamic geometry. AppendQuad advances count, FlushVertices turns the range between submitted and
 * count into a draw command, and UploadVertices copies the whole array to the geometry and
 * restarts both counters. CreateBuffers must succeed first; until then appends are refused.
 */
#include "app/debug_text/quad2d_buffer.h"

#include <cmath>
#include <cstring>

#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "render/commands/render_commands.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"

namespace vk2 {

namespace {
Quad2DBuffer g_buffer;
}  // namespace

Quad2DBuffer& GetQuad2DBuffer()
{
    return g_buffer;
}

int16_t Quad2DCoord(float coordinate)
{
    // A NaN has no place in the fixed point (its conversion is undefined).
    if (std::isnan(coordinate))
        return 0;
    // 0.5 becomes 1024 and -0.3 becomes -614. Clamping keeps the cast in range: 16.0 would give
    // 32768 and is stored as 32767.
    float scaled = std::trunc(coordinate * 2048.0f);
    if (scaled > 32767.0f)
        scaled = 32767.0f;
    if (scaled < -32768.0f)
        scaled = -32768.0f;
    return int16_t(scaled);
}

namespace DebugText {

bool CreateBuffers()
{
    Quad2DBuffer& b = g_buffer;
    if (b.vertices)
        return true;
    b.vertices = static_cast<Quad2DVertex*>(GlobalHeap().Alloc(sizeof(Quad2DVertex) * Quad2DBuffer::kMaxVertices));
    if (!b.vertices) {
        VK2_ERROR("DebugText: cannot allocate the vertex array");
        return false;
    }
    b.count = b.submitted = b.uploaded = 0;
    uint32_t type = rend::FindVertexType("X2TpC");
    b.geometry = rend::CreateDynamicGeometry(Quad2DBuffer::kGeometryVertices, 0, rend::kPrimTriangleList, type);
    b.indices = rend::CreateGeometry(0, Quad2DBuffer::kQuadIndices, rend::kPrimTriangleList, 0);
    if (!b.geometry || !b.indices) {
        VK2_ERROR("DebugText: cannot create the quad geometry");
        // No references have been added yet, so DestroyBuffers takes its DestroyGeometry branch
        // for whichever geometry exists. It also clears vertices, which lets a later call try
        // again.
        DestroyBuffers();
        return false;
    }
    rend::AddGeometryRef(b.geometry);
    rend::AddGeometryRef(b.indices);
    rend::GeometryWriter* w = rend::LockGeometry(b.indices, 0, 0, 0, int32_t(Quad2DBuffer::kQuadIndices), 0);
    // The quad indices never change, so they are written once here, for all 8192 quads.
    if (w && w->indexBase)
        rend::WriteQuadIndices(w, Quad2DBuffer::kMaxQuads, true);
    rend::UnlockGeometry(b.indices);
    rend::ShareGeometryIndices(b.geometry, b.indices);
    return true;
}

void DestroyBuffers()
{
    Quad2DBuffer& b = g_buffer;
    if (b.geometry) {
        if (b.geometry->refCount.load() > 0)
            rend::ReleaseGeometry(b.geometry);
        else
            rend::DestroyGeometry(b.geometry);
    }
    if (b.indices) {
        if (b.indices->refCount.load() > 0)
            rend::ReleaseGeometry(b.indices);
        else
            rend::DestroyGeometry(b.indices);
    }
    b.geometry = b.indices = nullptr;
    if (b.vertices)
        GlobalHeap().Free(b.vertices);
    b.vertices = nullptr;
    b.count = b.submitted = b.uploaded = 0;
}

bool AppendQuad(const Quad2DVertex corners[4])
{
    Quad2DBuffer& b = g_buffer;
    // A quad goes in whole or not at all, which keeps count a multiple of 4.
    if (!b.vertices || b.count + 4 > Quad2DBuffer::kMaxVertices)
        return false;
    std::memcpy(b.vertices + b.count, corners, sizeof(Quad2DVertex) * 4);
    b.count += 4;
    return true;
}

void FlushVertices(rend::MaterialInstance* instance)
{
    Quad2DBuffer& b = g_buffer;
    if (b.count <= b.submitted)
        return;
    // Four vertices correspond to six indices, hence 3 / 2: submitted = 8 and count = 20 give
    // first index 12 and 18 indices.
    if (instance && b.geometry)
        rend::CmdDrawGeometry(b.geometry, instance, b.submitted * 3 / 2, (b.count - b.submitted) * 3 / 2);
    // Advances even without an instance, so undrawn quads are dropped rather than picked up by the
    // next writer's material.
    b.submitted = b.count;
}

void UploadVertices()
{
    Quad2DBuffer& b = g_buffer;
    if (b.count > 0 && b.geometry) {
        rend::GeometryWriter* w = rend::LockGeometry(b.geometry, int32_t(b.count), 0, 0, 0, 0);
        if (w && w->vertexBase)
            rend::GeometryWriter::AppendVertices(b.vertices, w, b.count);
        rend::UnlockGeometry(b.geometry);
    }
    b.uploaded = b.count;
    // Restarts at vertex 0, so the frame's flushes must come before this call.
    b.count = b.submitted = 0;
}

}  // namespace DebugText

}  // namespace vk2
