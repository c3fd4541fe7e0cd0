// The grass draw of a frame: the lists of the leaves seen in the main view
// are culled per instance, copied into the instance buffer (moved by their
// looping-world image) and queued as instanced batches of their kind's
// model. Blended kinds go far to near per area; alpha-tested ones in list
// order. The draw allocates nothing but a kind's material instance when it
// needs more batches than ever before.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "render/camera/camera.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/model/render_model.h"
#include "render/queue/render_queue.h"
#include "world/grass/grass_system.h"
#include "world/scene.h"

namespace vk2::rend {

namespace {

// Turns the stored grass lists into instanced draws for one frame. Draw prepares a culling record
// for each looping-world image, then takes the blended lists area by area with a depth sort, and
// after them the alpha-tested lists as stored. Both passes append the surviving instances to one
// buffer at the shared position u and hand each finished run to DrawBatch, which fills a pooled
// material instance and queues it. Draw resets the pool positions first, so DrawBatch relies on
// being called from there.
constexpr uint32_t kInstanceDataParam = 17;
constexpr uint32_t kAreaMapParam = 30;  // UserParam1_Float4
constexpr uint32_t kLightmapParam = 46;
constexpr uint32_t kColormapParam = 47;

// The camera and planes are moved back by the image's offset, so stored positions can be tested as
// they are and only survivors have to be moved.
struct ImageCull {
    Vec3 eye, offset;
    Plane far;
    Plane sides[3];
};

bool Beyond(const Plane& p, const float* v) {
    return p.normal.x * v[0] + p.normal.y * v[1] + p.normal.z * v[2] - p.distance > 0.0f;
}

// The box lies wholly beyond the plane: its corner nearest the plane is.
bool BoxBeyond(const Plane& p, const BoundingBox& b) {
    const Vec3 c(p.normal.x >= 0 ? b.min.x : b.max.x, p.normal.y >= 0 ? b.min.y : b.max.y,
                 p.normal.z >= 0 ? b.min.z : b.max.z);
    return p.normal.Dot(c) - p.distance > 0.0f;
}

// The image of the main view a leaf is seen in this frame, or -1.
int SeenImage(const QuadTreeNode* leaf, uint32_t frame) {
    if (!leaf || leaf->frameStamp != frame) return -1;
    // A leaf seen in several images is taken for the lowest one: a mask of 0110 gives image 1.
    const uint32_t bits = leaf->viewMask & 0xFu;
    if (!bits) return -1;
    int i = 0;
    while (!((bits >> i) & 1u)) ++i;
    return i;
}

Material* FirstMaterial(const RenderModel* m) {
    if (!m || !m->materialTable || m->materialCount == 0) return nullptr;
    return m->materialTable[0];
}

}  // namespace

// Each batch of a frame takes its own material instance from the kind's pool, so batches do not
// overwrite each other's parameters. count is in instances, first in float4s of the instance
// buffer.
void GrassSystem::DrawBatch(uint32_t kindIndex, uint32_t count, uint32_t areaIndex, uint32_t first, float order,
                            uint32_t view) {
    if (count == 0 || kindIndex >= kinds.size()) return;
    GrassKind& kind = kinds[kindIndex];
    Material* material = FirstMaterial(kind.model);
    if (!material) return;
    // The pool grows only when a frame needs more batches of this kind than before. The reference
    // taken here is given back in DestroyKinds.
    if (kind.usedDrawInstances == kind.drawInstances.size()) {
        MaterialInstance* instance = CreateMaterialInstance(material);
        if (!instance) return;
        AddInstanceRef(instance);
        uint32_t pins = SetPin(kind.blended ? 1u : 2u, kPinType, instance->pinWord);
        pins = SetPin(kind.useLightMap, kPinUser1, pins);
        if (pins != instance->pinWord) {
            instance->pinWord = pins;
            instance->stamp = 255;
        }
        kind.drawInstances.push_back(instance);
    }
    MaterialInstance* instance = kind.drawInstances[kind.usedDrawInstances++];
    if (MaterialParamValue* slot = instance->GetParam(kInstanceDataParam))
        BorrowMaterialParamFloat4Array(slot, &instanceBuffer[size_t(first) * 4], 2 * count);
    if (areaIndex < areas.size() && areas[areaIndex].colorMap) {
        const GrassArea& a = areas[areaIndex];
        if (MaterialParamValue* slot = instance->GetParam(kColormapParam)) SetMaterialParamTexture(slot, a.colorMap);
        if (MaterialParamValue* slot = instance->GetParam(kLightmapParam)) SetMaterialParamTexture(slot, a.lightMap);
        if (MaterialParamValue* slot = instance->GetParam(kAreaMapParam)) {
            const float c = std::cos(-a.angle), s = std::sin(-a.angle);
            // The rows turn world x and z into map coordinates, 0.5 at the area's centre. With
            // angle 0, centerX 100 and halfSizeX 50, p is 0.01 and the shift -0.5, so x = 50 gives
            // 0 and x = 150 gives 1. r is negative, so the second coordinate falls as z grows.
            // LoadImage refuses half sizes of zero, which could not be divided by here.
            const float p = 0.5f / a.halfSizeX, r = -0.5f / a.halfSizeZ;
            const float rows[8] = {p * c,  p * s, 0.5f - p * (a.centerX * c + a.centerZ * s), 0.0f,
                                   -r * s, r * c, 0.5f - r * (a.centerZ * c - a.centerX * s), 0.0f};
            if (slot->type == kValueFloat4Array)
                SetMaterialParamFloat4Array(slot, rows, 2);
            else
                SetMaterialParamFloat4(slot, rows);
        }
    }
    const Geometry* geometry = kind.model && kind.model->meshCount ? kind.model->meshes[0] : nullptr;
    const uint32_t zero0 = 0, zero1 = 0;
    QueueGeometryDraw(&zero0, geometry, instance, 0, count * kind.indicesPerInstance, order, &zero1, 0, view, 0);
    ++drawCount;
}

void GrassSystem::Draw() {
    if (!cvars::g_drawGrass.GetInt()) return;
    const float maxDistance = cvars::g_grassMaxDistance.GetFloat();
    // Written this way round so that NaN ends the draw too.
    if (!(maxDistance >= 0.001f)) return;

    for (uint32_t j = 0; j < std::min<uint32_t>(wind.matrixCount, kMaxWindMatrices); ++j) {
        std::memcpy(windMatrices[j], wind.matrices[j], sizeof windMatrices[j]);
        std::memcpy(fullWindMatrices[j], wind.matrices[j], sizeof fullWindMatrices[j]);
    }
    for (GrassKind& k : kinds) k.usedDrawInstances = 0, k.visibleInstances = 0;

    SceneState& s = GetSceneState();
    Camera* camera = s.currentCamera ? s.currentCamera : &s.ownCamera;
    // The planes are read below, so a changed camera must rebuild its frustum first.
    if (camera->dirty) {
        camera->dirty = 0;
        camera->UpdateFrustum();
    }
    const Vec3 forward = camera->frustum.planes[kPlaneFar].normal;
    ImageCull cull[4];
    for (int i = 0; i < 4; ++i) {
        const float* o = s.publishedViews.imageOffsets[i];
        ImageCull& c = cull[i];
        c.offset = i == 0 ? Vec3() : Vec3(o[0], o[1], o[2]);
        c.eye = camera->position - c.offset;
        c.far = Plane(forward, forward.Dot(c.eye + forward * maxDistance));
        const int sides[3] = {2, 3, 5};
        for (int k = 0; k < 3; ++k) {
            const Plane& p = camera->frustum.planes[sides[k]];
            // Shifting the plane by the offset equals shifting the instance. The 2 units of slack
            // keep instances that stand just outside the view.
            c.sides[k] = Plane(p.normal, p.distance - p.normal.Dot(c.offset) + 2.0f);
        }
    }
    const float maxD2 = maxDistance * maxDistance;
    const uint32_t frame = s.frameCounter;
    auto d2Of = [](const float* v, const Vec3& eye) {
        const float dx = v[0] - eye.x, dy = v[1] - eye.y, dz = v[2] - eye.z;
        return dx * dx + dy * dy + dz * dz;
    };
    auto inside = [](const ImageCull& c, const float* v) {
        return !Beyond(c.sides[0], v) && !Beyond(c.sides[1], v) && !Beyond(c.sides[2], v);
    };
    auto copy = [&](const float* v, const Vec3& offset, uint32_t u) {
        float* out = &instanceBuffer[size_t(u) * 4];
        std::memcpy(out, v, 32);
        out[0] += offset.x, out[1] += offset.y, out[2] += offset.z;
    };

    uint32_t n = 0, u = 0;
    for (uint32_t a = 0; a < areas.size(); ++a) {
        const uint32_t start = n;
        for (uint32_t li = 0; li < blendedLists.size(); ++li) {
            GrassInstanceList& list = blendedLists[li];
            if (list.area != a || list.kind >= kinds.size()) continue;
            const int image = SeenImage(list.leaf, frame);
            if (image < 0) continue;
            list.image = uint8_t(image);
            const ImageCull& c = cull[image];
            if (BoxBeyond(c.far, list.leaf->geometryBox)) continue;
            // A list that would overfill the sort entries ends the gathering for this area; what
            // was gathered before it can still be drawn.
            if (n + list.Count() > kMaxGrassSortEntries) break;
            for (uint32_t k = 0; k < list.Count(); ++k) {
                const float* v = &list.instances[size_t(k) * kGrassInstanceFloats];
                const float d2 = d2Of(v, c.eye);
                if (!(d2 <= maxD2) || !inside(c, v)) continue;
                sortBuffer[n++] = {uint16_t(li), uint16_t(k), d2};
            }
        }
        if (n == start) continue;
        std::sort(sortBuffer.begin() + start, sortBuffer.begin() + n,
                  [](const GrassSortEntry& x, const GrassSortEntry& y) { return x.d2 > y.d2; });
        if (u + 2 * n > kGrassBufferFloat4) {
            // The area is left out whole, and n goes back so that the next one reuses its entries.
            n = start;
            continue;
        }
        uint32_t batchKind = 0xFFFFFFFFu, batchCount = 0, batchFirst = u;
        float mean = 0.0f;
        for (uint32_t e = start; e < n; ++e) {
            const GrassSortEntry& entry = sortBuffer[e];
            const GrassInstanceList& list = blendedLists[entry.list];
            // Only neighbours in the sorted order can share a batch, or the far-to-near order
            // would be lost: kinds A A B A make three batches.
            if (batchCount && (list.kind != batchKind || batchCount >= kinds[batchKind].maxInstancesPerBatch)) {
                DrawBatch(batchKind, batchCount, a, batchFirst, mean, 0);
                batchCount = 0;
            }
            if (batchCount == 0) batchKind = list.kind, batchFirst = u, mean = 0.0f;
            copy(&list.instances[size_t(entry.instance) * kGrassInstanceFloats], cull[list.image].offset, u);
            u += 2;
            ++batchCount;
            ++kinds[list.kind].visibleInstances;
            // Running mean of the squared distances, used as the batch's sort order: 100, 80, 60
            // gives 100, then 90, then 80.
            mean = (float(batchCount - 1) * mean + entry.d2) / float(batchCount);
        }
        DrawBatch(batchKind, batchCount, a, batchFirst, mean, 0);
    }

    uint32_t batchKind = 0xFFFFFFFFu, batchArea = 0xFFFFFFFFu, batchCount = 0, batchFirst = u;
    float limit = 0.0f;
    // Must run before batchKind or batchArea change, since the pending instances belong to the old
    // pair.
    auto flush = [&] {
        if (batchCount) DrawBatch(batchKind, batchCount, batchArea, batchFirst, 0.0f, 0);
        batchCount = 0;
        batchFirst = u;
    };
    for (GrassInstanceList& list : alphaTestedLists) {
        if (list.kind >= kinds.size()) continue;
        const int image = SeenImage(list.leaf, frame);
        if (image < 0) continue;
        const ImageCull& c = cull[image];
        if (BoxBeyond(c.far, list.leaf->geometryBox)) continue;
        if (list.kind != batchKind || list.area != batchArea) {
            flush();
            batchKind = list.kind;
            batchArea = list.area;
            // This pass uses the kind's own reach, unlike the blended one: distFactor 0.5 and a
            // maximum of 100 give 50, compared squared as 2500.
            const float d = kinds[batchKind].distFactor * maxDistance;
            limit = d * d;
        }
        // Room is asked for the whole list before culling. One that does not fit is passed over,
        // and a shorter one after it may still go in.
        if (u + 2 * list.Count() > kGrassBufferFloat4) continue;
        for (uint32_t k = 0; k < list.Count(); ++k) {
            const float* v = &list.instances[size_t(k) * kGrassInstanceFloats];
            if (!(d2Of(v, c.eye) <= limit) || !inside(c, v)) continue;
            // Flushed before the copy, so the new batch starts at this instance. Lists of
            // different images can share a batch because the offset goes into the copied position.
            if (batchCount >= kinds[batchKind].maxInstancesPerBatch) flush();
            copy(v, c.offset, u);
            u += 2;
            ++batchCount;
            ++kinds[batchKind].visibleInstances;
        }
    }
    // The last run has no change of kind or area after it to send it off.
    flush();
}

}  // namespace vk2::rend
