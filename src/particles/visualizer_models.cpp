// The instanced geometry of the models visualizer: one "XNTI" geometry per
// model holding copies of the model's first mesh, read from the copy the
// model keeps of it. Copy c carries 2c, the first shader register of its
// particle, in every vertex's index element, so one draw of n copies
// places n particles.
#include <algorithm>
#include <cstring>

#include "core/kernel/logger.h"
#include "particles/visualizer.h"
#include "platform/gpu/gpu_types.h"
#include "render/device/render_device.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/model/render_model.h"

namespace vk2::rend {
namespace {

struct MeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};  // a mesh without normals faces up
    float uv[2] = {0, 0};
};

int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One element's components as floats (normalised formats in their ranges);
// false for a format read here as nothing.
bool ReadElement(uint32_t format, const uint8_t* p, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (format) {
        case plat::DECLTYPE_FLOAT1:
        case plat::DECLTYPE_FLOAT2:
        case plat::DECLTYPE_FLOAT3:
        case plat::DECLTYPE_FLOAT4: std::memcpy(out, p, VertexFormatSize(format)); return true;
        case plat::DECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i) out[i] = float(p[i]) / 255.0f;
            return true;
        case plat::DECLTYPE_SHORT2N:
        case plat::DECLTYPE_SHORT4N:
            for (int i = 0; i < (format == plat::DECLTYPE_SHORT2N ? 2 : 4); ++i)
                out[i] = std::max(float(I16(p + 2 * i)) / 32767.0f, -1.0f);
            return true;
        default: return false;
    }
}

// The position, normal and first texture coordinate of every vertex of
// the kept mesh, from whichever streams hold them.
std::vector<MeshVertex> DecodeMesh(const ModelMeshCopy& mesh) {
    std::vector<MeshVertex> out(mesh.vertexCount);
    bool havePosition = false, haveNormal = false, haveUv = false;
    for (uint32_t s = 0; s < mesh.streamCount && s < uint32_t(kVertexStreams); ++s) {
        const VertexType& type = GetVertexType(mesh.streamTypes[s]);
        const uint32_t stride = VertexTypeStride(mesh.streamTypes[s]);
        if (!stride || mesh.streams[s].size() < size_t(stride) * mesh.vertexCount) continue;
        uint32_t offset = 0, previous = 0;
        for (int e = 0; e < type.elementCount; ++e) {
            const VertexTypeElement& el = type.elements[e];
            const uint32_t size = VertexFormatSize(el.format);
            if (el.sameOffset) offset -= previous;
            const bool position = el.usage == kUsagePosition && !havePosition;
            const bool normal = el.usage == kUsageNormal && !haveNormal;
            const bool uv = el.usage == kUsageTexCoord && !haveUv;
            if (position || normal || uv) {
                bool read = true;
                for (uint32_t v = 0; v < mesh.vertexCount && read; ++v) {
                    float f[4];
                    read = ReadElement(el.format, mesh.streams[s].data() + size_t(v) * stride + offset, f);
                    MeshVertex& m = out[v];
                    if (position) {
                        m.position[0] = f[0], m.position[1] = f[1];
                        m.position[2] = el.format == plat::DECLTYPE_FLOAT2 ? 0.0f : f[2];
                    } else if (normal) {
                        // Unsigned bytes hold (n + 1) / 2.
                        for (int k = 0; k < 3; ++k)
                            m.normal[k] = el.format == plat::DECLTYPE_UBYTE4N ? f[k] * 2.0f - 1.0f : f[k];
                    } else {
                        m.uv[0] = f[0], m.uv[1] = f[1];
                    }
                }
                if (read) {
                    havePosition |= position;
                    haveNormal |= normal;
                    haveUv |= uv;
                }
            }
            offset += size;
            previous = size;
        }
    }
    if (!havePosition) out.clear();
    return out;
}

}  // namespace

uint32_t ModelInstanceCopies(uint32_t vertices, uint32_t indices) {
    if (vertices == 0 || indices == 0) return 0;
    // Every copy must be reachable by 16-bit indices, and all copies' indices
    // must fit one static index buffer.
    return std::min({kMaxModelCopies, 65536u / vertices, kStaticIndexBufferSize / indices});
}

Geometry* GetModelInstancedGeometry(RenderModel* model) {
    if (!model) return nullptr;
    if (model->instancedGeometry) return model->instancedGeometry;
    const ModelMeshCopy& mesh = model->firstMeshCopy;
    const uint32_t v = mesh.vertexCount, n = uint32_t(mesh.indices.size());
    const uint32_t copies = ModelInstanceCopies(v, n);
    model->instancedCopies = copies;
    if (!GetDevice()) return nullptr;
    if (copies == 0) {
        VK2_ERROR("Model '%s' has no first mesh the particles can copy (%u vertices, %u indices)",
                  model->name.CStr(), v, n);
        return nullptr;
    }
    const std::vector<MeshVertex> vertices = DecodeMesh(mesh);
    if (vertices.empty()) {
        VK2_ERROR("The first mesh of model '%s' has no positions the particles can read", model->name.CStr());
        model->instancedCopies = 0;
        return nullptr;
    }
    Geometry* g = CreateGeometry(v * copies, n * copies, kPrimTriangleList, kVertexTypeXNTI);
    if (!g) return nullptr;
    AddGeometryRef(g);
    if (g->indexRow == kNoRow || g->vertexRows[0] == kNoRow) {
        VK2_ERROR("No buffer room for the %u particle copies of model '%s'", copies, model->name.CStr());
        ReleaseGeometry(g);
        model->instancedCopies = 0;
        return nullptr;
    }
    GeometryWriter* w = LockGeometry(g, -1, 0, 0, -1, 0);
    for (uint32_t c = 0; c < copies; ++c)
        for (const MeshVertex& m : vertices) {
            WriteVertexElement(w, kWriterPosition, m.position[0], m.position[1], m.position[2], 1.0f);
            WriteVertexElement(w, kWriterNormal, m.normal[0], m.normal[1], m.normal[2], 0.0f);
            WriteVertexElement(w, kWriterTexCoord0, m.uv[0], m.uv[1], 0.0f, 0.0f);
            WriteVertexElement(w, kWriterBlendIndices, float(2 * c), 0.0f, 0.0f, 0.0f);
        }
    if (w->indexPointer) {
        for (uint32_t c = 0; c < copies && w->indicesWritten + n <= w->indexRoom; ++c) {
            for (uint32_t i = 0; i < n; ++i) *w->indexPointer++ = uint16_t(mesh.indices[i] + c * v);
            w->indicesWritten += n;
        }
    }
    UnlockGeometry(g);
    model->instancedGeometry = g;
    return g;
}

}  // namespace vk2::rend
