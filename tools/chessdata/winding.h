#pragma once
// Triangle winding of the generated meshes.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/vec3.h"

namespace chessdata {

// Turns every triangle so that cross(b - a, c - a) points to the side its
// corners' normals face: the side the lighting shows is then the front the
// renderer keeps when it culls back faces, whichever way the shape's
// builder listed its corners. A triangle without area whose corners move
// together (one bone) never covers a pixel and is left out (the lathes'
// tips make rings of them); one without a clear side (normals across its
// plane) is kept as it is.
template <class Vertex>
void FaceAlongNormals(const std::vector<Vertex>& vertices, std::vector<uint16_t>& indices) {
    std::vector<uint16_t> kept;
    kept.reserve(indices.size());
    for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
        uint16_t ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size()) {
            kept.insert(kept.end(), {ia, ib, ic});
            continue;
        }
        const Vertex& a = vertices[ia];
        const Vertex& b = vertices[ib];
        const Vertex& c = vertices[ic];
        const vk2::Vec3 face = (b.p - a.p).Cross(c.p - a.p);
        bool together = true;
        if constexpr (requires { a.bone; }) together = a.bone == b.bone && b.bone == c.bone;
        if (together && face.x == 0.0f && face.y == 0.0f && face.z == 0.0f) continue;
        if (face.Dot(a.n + b.n + c.n) < 0.0f) std::swap(ib, ic);
        kept.insert(kept.end(), {ia, ib, ic});
    }
    indices = std::move(kept);
}

}  // namespace chessdata
