/*
 * Puts a persistent decal on an entity's model. ProjectEntityDecal checks its input, has CopyNear
 * gather the model triangles around the point into one world-space mesh, finds the scene leaf at
 * the point and hands mesh, placement and receiver to the decals system. The mesh reflects the
 * entity's transform at the moment of the call, and a failed check or lookup returns false before
 * a placement is taken.
 */
#include "entity/entity_decals.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "entity/base_entity.h"
#include "entity/entity_render.h"
#include "render/model/render_model.h"
#include "world/decals/decal_types.h"
#include "world/decals/decals_system.h"
#include "world/decals/level_decals.h"
#include "world/scene.h"
#include "world/zone_queries.h"

namespace vk2::ai {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A world-space copy of a model-space source's triangles near the point,
// wound as the decal builders expect.
struct WorldSource {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> centres;
    // Its radius grows as triangles are copied; the pointers are set only when copying has ended,
    // since growing the vectors can move their storage.
    rend::DecalSource source;
};

void CopyNear(const rend::DecalSource& s, const Matrix44& world, const Vec3& point, float reach, WorldSource* out)
{
    if (!s.vertices || !s.indices || s.triangleCount == 0)
        return;
    const uint32_t stride = s.vertexType == rend::kDecalSourceXNpApTn ? 24 : 20;
    const auto* bytes = static_cast<const uint8_t*>(s.vertices);
    auto position = [&](uint16_t i) {
        Vec3 p;
        std::memcpy(&p, bytes + size_t(i) * stride, 12);
        return world.TransformPoint(p);
    };
    for (uint32_t t = 0; t < s.triangleCount && out->indices.size() < 3 * 0xFFFFu - 3; ++t) {
        const uint16_t* i = s.indices + size_t(t) * 3;
        const Vec3 a = position(i[0]), b = position(i[1]), c = position(i[2]);
        const Vec3 centre = (a + b + c) * (1.0f / 3.0f);
        const float r = std::sqrt(std::max({(a - centre).LengthSq(), (b - centre).LengthSq(), (c - centre).LengthSq()}));
        // Compares bounding spheres, so a large triangle is kept although its centre is far: with
        // reach 3 and r 1, a centre 3.5 away passes and one 4.5 away does not.
        if ((centre - point).Length() > reach + r)
            continue;
        // A model's front faces are (b - a) x (c - a), the other way round
        // from the scene geometry the builders take: each is copied as
        // (a, c, b).
        for (const Vec3& p : {a, c, b}) {
            // Indices are 16-bit and no vertex is shared. The limit of 65535 is 3 * 21845, so it
            // is hit between triangles and never leaves part of one; it covers all the sources
            // copied into the same mesh.
            if (out->vertices.size() / 20 >= 0xFFFFu)
                return;
            out->indices.push_back(uint16_t(out->vertices.size() / 20));
            const size_t at = out->vertices.size();
            out->vertices.resize(at + 20, 0);
            std::memcpy(&out->vertices[at], &p, 12);
        }
        out->centres.insert(out->centres.end(), {centre.x, centre.y, centre.z});
        out->source.radius = std::max(out->source.radius, r);
    }
}

}  // namespace

bool ProjectEntityDecal(BaseEntity* entity, const char* name, const Vec3& point, const Vec3& normal,
                        const Vec3& tangent, float size)
{
    rend::DecalsSystem* decals = rend::GetDecalsSystem();
    EntityRenderInstance* instance = entity ? entity->GetRenderInstance() : nullptr;
    const rend::RenderModel* model = instance ? instance->model : nullptr;
    if (!decals || !model || !name || !Finite(point) || !Finite(normal) || !Finite(tangent) ||
        !std::isfinite(size) || !(size > 0.0f) || normal.LengthSq() < 1e-12f || tangent.LengthSq() < 1e-12f)
        return false;
    const rend::DecalDescription* description = decals->FindDescription(name);
    rend::SceneState& scene = rend::GetSceneState();
    if (!description || !scene.resultList)
        return false;
    const Matrix44& world = entity->GetWorldTransform();
    WorldSource copy;
    // Wider than the box built below: even with size, size and 2 * size as half extents, its
    // corner lies about 2.45 sizes from the point, within the 3 gathered.
    const float reach = size * 3.0f;
    CopyNear(model->decalSurface.source, world, point, reach, &copy);
    for (const rend::ModelDecalMesh& mesh : model->decalMeshes)
        CopyNear(mesh.source, world, point, reach, &copy);
    if (copy.centres.empty())
        return false;
    copy.source.vertexType = rend::kDecalSourceXNpC;
    copy.source.vertices = copy.vertices.data();
    copy.source.indices = copy.indices.data();
    copy.source.colourIndices = copy.indices.data();
    copy.source.centres = copy.centres.data();
    copy.source.triangleCount = uint32_t(copy.centres.size() / 3);
    // Drawn while the leaf that holds the point is.
    const Vec3 r{0.01f, 0.01f, 0.01f};
    // The leaves found go into the scene's result list, whose first entry then supplies the
    // receiver.
    if (rend::Scene::QueryLeavesByBox({point - r, point + r}, scene.resultList) == 0)
        return false;
    const uint32_t receiver = rend::LeafDecalReceiver(decals, scene.resultList[0]);
    rend::DecalPlacement* placement = decals->NextPlacement();
    rend::MakeDecalBox(tangent.GetNormalized(), normal.GetNormalized(), point, {size, size, 2 * size}, placement,
                       description);
    return decals->BuildPersistentDecal(receiver, *placement, copy.source, true) != 0;
}

}  // namespace vk2::ai
