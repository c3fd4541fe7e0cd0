/*
 * Builds the two static meshes behind sprite and trail batches and keeps the pointers other code
 * draws with. Both builders pass their vertex layout as a callback to one helper, which does the
 * create, reference, lock and unlock around it. Building and publishing are separate: the getters
 * give null until SetBatchGeometries has stored a pair.
 */
#include "particles/batch_geometry.h"

#include "render/device/render_device.h"
#include "render/geometry/geometry.h"

namespace vk2::rend {
namespace {

Geometry* g_sprites = nullptr;
Geometry* g_trails = nullptr;

Geometry* Build(uint32_t vertices, uint32_t indices, void (*write)(GeometryWriter*)) {
    if (!GetDevice()) return nullptr;
    Geometry* g = CreateGeometry(vertices, indices, kPrimTriangleList, kVertexTypeX2I2);
    if (!g) return nullptr;
    AddGeometryRef(g);
    GeometryWriter* w = LockGeometry(g, -1, 0, 0, -1, 0);
    if (w) {
        write(w);
        UnlockGeometry(g);
    }
    return g;
}

}  // namespace

Geometry* BuildSpriteQuadGeometry() {
    return Build(kSpriteQuads * 4, kSpriteQuads * 6, [](GeometryWriter* w) {
        static const float kCorners[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
        for (uint32_t i = 0; i < kSpriteQuads; ++i)
            for (const auto& c : kCorners) {
                WriteVertexElement(w, kWriterPosition, c[0], c[1], 0.0f, 1.0f);
                WriteVertexElement(w, kWriterBlendIndices, float(2 * i), float(3 * i), 0.0f, 1.0f);
            }
        WriteQuadIndices(w, kSpriteQuads, true);
    });
}

Geometry* BuildTrailChainGeometry() {
    return Build(kTrailChains * kTrailSegments * 4, kTrailChains * kTrailSegments * 6, [](GeometryWriter* w) {
        static const float kCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
        for (uint32_t c = 0; c < kTrailChains; ++c) {
            const uint32_t s = 9 * c;
            for (uint32_t j = 0; j < kTrailSegments; ++j)
                for (int k = 0; k < 4; ++k) {
                    WriteVertexElement(w, kWriterPosition, kCorners[k][0], kCorners[k][1], 0.0f, 1.0f);
                    // Corners 0 and 1 sit on the segment's first point, 2 and 3 on its second, so
                    // neighbouring segments share a point. Chain 1 has s = 9: segment 0 joins
                    // registers 11 and 12, segment 5 joins 16 and 17, and chain 2 starts at 18.
                    const uint32_t point = s + (k < 2 ? 2 : 3) + j;
                    WriteVertexElement(w, kWriterBlendIndices, float(point), float(s), 0.0f, 1.0f);
                }
        }
        WriteQuadIndices(w, kTrailChains * kTrailSegments, true);
    });
}

Geometry* GetSpriteQuadGeometry() { return g_sprites; }
Geometry* GetTrailChainGeometry() { return g_trails; }
// Only the pointers are stored: no reference is added or dropped here.
void SetBatchGeometries(Geometry* sprites, Geometry* trails) {
    g_sprites = sprites;
    g_trails = trails;
}

}  // namespace vk2::rend
