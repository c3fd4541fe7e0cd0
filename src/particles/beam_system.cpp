/*
 * Keeps a fixed pool of beam slots and turns the stamped, visible ones into batched draws. A slot
 * comes from the free stack or the unused range, gets its points through SetBeam, and is picked up
 * by Draw when its stamp equals the draw counter. Draw groups the beams by kind, fills a constant
 * block for each batch and queues it with a cached material instance. It then frees the frame
 * beams and advances the counter, so a stamp lasts for one draw.
 */
#include "particles/beam_system.h"

#include <cmath>
#include <new>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/math/plane.h"
#include "particles/batch_geometry.h"
#include "particles/particle_pools.h"
#include "particles/visualizer.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/geometry_writer.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/technique.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"
#include "world/scene_item.h"

namespace vk2::rend {
namespace {

constexpr uint32_t kTubeBeams = kBeamsPerBatch;
constexpr uint32_t kTubeSegments = 6;
constexpr uint32_t kTubeAngles = 7;  // the seventh repeats the first
// Two rings for each segment: 6 x 7 x 2 = 84 vertices a beam, 5880 for the 70 beams, which fits
// 16-bit indices.
constexpr uint32_t kVerticesPerBeam = kTubeSegments * kTubeAngles * 2;
constexpr uint32_t kRegistersPerBeam = 3;
constexpr uint32_t kFrameBeamItem = 1;
const char* const kMaterialPatterns[kBeamKinds] = {"LaserBeam", "FlatBeam", "FlatBeam"};

BeamSystem* g_beams = nullptr;

Material* MaterialFromPattern(const char* name) {
    MaterialPattern* pattern = FindMaterialPattern(name);
    if (!pattern) return nullptr;
    Material* m = CreateMaterialFromPattern(pattern);
    if (m) m->refCount.fetch_add(1);
    return m;
}

void ReleaseMaterial(Material* m) {
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

// 70 unit tubes of radius 0.5 along y from 0 to 1, beam b reading register
// 3b; six segments of six quads each.
Geometry* BuildTube() {
    if (!GetDevice()) return nullptr;
    Geometry* g = CreateGeometry(kTubeBeams * kVerticesPerBeam, kTubeBeams * kTubeIndicesPerBeam, kPrimTriangleList,
                                 kVertexTypeXNI);
    if (!g) return nullptr;
    AddGeometryRef(g);
    GeometryWriter* w = LockGeometry(g, -1, 0, 0, -1, 0);
    if (!w) return g;
    for (uint32_t b = 0; b < kTubeBeams; ++b) {
        const float r = float(kRegistersPerBeam * b);
        for (uint32_t i = 0; i < kTubeSegments; ++i) {
            const float lo = float(i) / 6.0f, hi = float(i + 1) / 6.0f;
            for (uint32_t k = 0; k < kTubeAngles; ++k) {
                // k % 6 makes the seventh angle exactly 0 again, so the closing quad meets the
                // first without a rounding gap.
                const float a = float(k % 6) * (3.14159265f / 3.0f);
                const float s = std::sin(a), c = std::cos(a);
                for (const float h : {lo, hi}) {
                    WriteVertexElement(w, kWriterPosition, 0.5f * s, h, 0.5f * c, 1.0f);
                    WriteVertexElement(w, kWriterBlendIndices, r, 0.0f, 0.0f, 0.0f);
                    WriteVertexElement(w, kWriterNormal, s, 0.0f, c, 1.0f);
                }
            }
        }
    }
    for (uint32_t b = 0; b < kTubeBeams; ++b)
        for (uint32_t i = 0; i < kTubeSegments; ++i) {
            // Each segment owns 14 vertices, a low and a high one for each angle. Segment 2 of
            // beam 1 starts at 84 + 28 = 112, and its first quad uses 112 to 115.
            const uint32_t m = b * kVerticesPerBeam + i * kTubeAngles * 2;
            for (uint32_t j = 0; j < 12; j += 2) {
                if (!w->indexPointer || w->indicesWritten + 6 > w->indexRoom) break;
                const uint16_t q[6] = {uint16_t(m + j + 1), uint16_t(m + j + 2), uint16_t(m + j),
                                       uint16_t(m + j + 1), uint16_t(m + j + 3), uint16_t(m + j + 2)};
                for (int k = 0; k < 6; ++k) w->indexPointer[k] = q[k];
                w->indexPointer += 6;
                w->indicesWritten += 6;
            }
        }
    UnlockGeometry(g);
    return g;
}

}  // namespace

BeamSystem* GetBeamSystem() { return g_beams; }

BeamSystem* BeamSystem::Create() {
    if (g_beams) return g_beams;
    g_beams = new BeamSystem();
    return g_beams;
}

void BeamSystem::Destroy() {
    delete g_beams;
    g_beams = nullptr;
}

BeamSystem::BeamSystem() {
    for (uint32_t k = 0; k < kBeamKinds; ++k) {
        m_materials[k] = MaterialFromPattern(kMaterialPatterns[k]);
        // Kinds 1 and 2 name the same pattern; this pin is what sets the variant's material apart.
        if (k == kFlatBeamVariant && m_materials[k])
            m_materials[k]->pinWord = SetPin(1, kPinUser0, m_materials[k]->pinWord);
    }
    m_tube = BuildTube();
}

BeamSystem::~BeamSystem() {
    for (uint32_t i = 0; i < m_frameCount; ++i) FreeSlot(m_frame[i]);
    m_frameCount = 0;
    if (m_tube) ReleaseGeometry(m_tube);
    for (uint32_t k = 0; k < kBeamKinds; ++k) {
        for (uint32_t i = 0; i < m_instanceCount[k]; ++i) ReleaseInstanceRef(m_instances[k][i]);
        ReleaseMaterial(m_materials[k]);
    }
}

// Freed slots are reused last in, first out before the used range grows: with 0 to 2 taken and 1
// freed, the next calls return 1 and then 3. The record is reset, which leaves its stamp at 0 and
// the beam undrawn; the caller still has to set the state.
int BeamSystem::AllocSlot() {
    int slot;
    if (m_freeCount > 0)
        slot = m_free[--m_freeCount];
    else if (m_slotsUsed < kMaxBeams)
        slot = int(m_slotsUsed++);
    else
        return -1;
    m_beams[slot] = BeamRecord{};
    return slot;
}

// Takes a slot that is in use. Freeing it twice would put it on the free stack twice and hand it
// to two owners, which is why RemoveBeam tests the state first.
void BeamSystem::FreeSlot(int slot) {
    BeamRecord& b = m_beams[slot];
    Scene::FreeItem(b.sceneItem);
    b.sceneItem = 0;
    m_state[slot] = kFree;
    m_free[m_freeCount++] = uint16_t(slot);
}

int BeamSystem::AddLaserBeam() {
    const int slot = AllocSlot();
    if (slot < 0) return -1;
    BeamRecord& b = m_beams[slot];
    b.kind = kLaserBeam;
    b.sceneItem = Scene::AllocItem(0, false);
    m_state[slot] = kOwned;
    return slot;
}

int BeamSystem::AddBeam(bool variant, uint8_t sceneItemKind) {
    const int slot = AllocSlot();
    if (slot < 0) return -1;
    BeamRecord& b = m_beams[slot];
    b.kind = variant ? kFlatBeamVariant : kFlatBeam;
    b.sceneItem = Scene::AllocItem(sceneItemKind, false);
    m_state[slot] = kOwned;
    return slot;
}

// Frame slots are refused too: they are listed in m_frame and freed by Draw, so releasing one here
// would free it a second time.
void BeamSystem::RemoveBeam(int slot) {
    if (slot < 0 || slot >= int(kMaxBeams) || m_state[slot] != kOwned) return;
    FreeSlot(slot);
}

BeamRecord* BeamSystem::Beam(int slot) {
    if (slot < 0 || slot >= int(kMaxBeams) || m_state[slot] == kFree) return nullptr;
    return &m_beams[slot];
}

// With start (0, 0, 0), end (10, 0, 0) and width 2 the box runs from (-2, -2, -2) to (12, 2, 2)
// around the centre (5, 0, 0). The stamp is left alone, so moving a beam does not make it drawn.
void BeamSystem::SetBeam(const Vec3& start, const Vec3& end, float width, int slot) {
    if (slot < 0 || slot >= int(kMaxBeams) || m_state[slot] != kOwned) return;
    BeamRecord* b = &m_beams[slot];
    b->start = start;
    b->end = end;
    b->width = width;
    BoundingBox box;
    box.min = {std::fmin(start.x, end.x) - width, std::fmin(start.y, end.y) - width, std::fmin(start.z, end.z) - width};
    box.max = {std::fmax(start.x, end.x) + width, std::fmax(start.y, end.y) + width, std::fmax(start.z, end.z) + width};
    Scene::SetItemBounds(box, b->sceneItem, (start + end) * 0.5f);
}

int BeamSystem::AddFrameBeam(const Vec3& end, const Vec3& start, float width, uint32_t colour) {
    if (cvars::g_drawBeams.GetInt() == 0 || m_frameCount >= kMaxFrameBeams) return -1;
    const int slot = AddBeam(true, kFrameBeamItem);
    if (slot < 0) return -1;
    // Must run while the slot is still kOwned, as AddBeam leaves it: SetBeam ignores a slot in
    // state kFrame.
    SetBeam(start, end, width, slot);
    m_state[slot] = kFrame;
    BeamRecord& b = m_beams[slot];
    b.color = colour;
    b.drawStamp = m_drawCounter;
    m_frame[m_frameCount++] = uint16_t(slot);
    return slot;
}

void BeamSystem::Draw() {
    // With drawing off, the cleanup at the end still runs, so frame beams do not pile up and old
    // stamps still expire.
    if (cvars::g_drawBeams.GetInt() != 0 && m_slotsUsed > 0) {
        // The beams to draw, by kind, in slot order.
        uint16_t visible[kBeamKinds][kBeamsPerBatch * kMaxBeamBatches];
        uint32_t counts[kBeamKinds] = {};
        for (uint32_t s = 0; s < m_slotsUsed; ++s) {
            const BeamRecord& b = m_beams[s];
            if (m_state[s] == kFree || b.sceneItem == 0 || b.drawStamp != m_drawCounter || b.kind >= kBeamKinds)
                continue;
            if (!Scene::IsItemVisible(b.sceneItem, 0xFu)) continue;
            // There is room for 1120 beams of a kind against 1024 slots, so this test never drops
            // one.
            if (counts[b.kind] < kBeamsPerBatch * kMaxBeamBatches) visible[b.kind][counts[b.kind]++] = uint16_t(s);
        }
        RenderScene* scene = GetRenderScene();
        const Vec3 eye = scene ? scene->ViewEye(0, 0) : Vec3{};
        ParticlePools* pools = GetParticlePools();
        for (uint32_t kind = 0; kind < kBeamKinds; ++kind) {
            const uint32_t n = counts[kind];
            if (n == 0 || !m_materials[kind] || !pools) continue;
            const Geometry* geometry = kind == kLaserBeam ? m_tube : GetSpriteQuadGeometry();
            const uint32_t perBeam = kind == kLaserBeam ? kTubeIndicesPerBeam : 6;
            if (!geometry) continue;
            // Rounded up: 71 beams make 2 batches, and the full 1024 make 15, within the 16
            // instances a kind can hold.
            const uint32_t batches = (n + kBeamsPerBatch - 1) / kBeamsPerBatch;
            // Instances are made on demand and kept for later draws; when one cannot be made, the
            // loop below draws only the batches that have one.
            while (m_instanceCount[kind] < batches) {
                MaterialInstance* instance = CreateMaterialInstance(m_materials[kind]);
                if (!instance) break;
                AddInstanceRef(instance);
                m_instances[kind][m_instanceCount[kind]++] = instance;
            }
            for (uint32_t batch = 0; batch < batches && batch < m_instanceCount[kind]; ++batch) {
                ScratchConstantBlock* block = pools->AllocScratchBlock();
                if (!block) break;
                const uint32_t first = batch * kBeamsPerBatch;
                const uint32_t inBatch = n - first < kBeamsPerBatch ? n - first : kBeamsPerBatch;
                float mean = 0.0f;
                for (uint32_t i = 0; i < inBatch; ++i) {
                    const BeamRecord& b = m_beams[visible[kind][first + i]];
                    // r runs on through the beam's three registers. The tube's vertices carry the
                    // same 3 x i as their blend index, so the two must change together.
                    float* r = block->registers[kRegistersPerBeam * i];
                    r[0] = b.start.x, r[1] = b.start.y, r[2] = b.start.z, r[3] = b.width;
                    r[4] = b.end.x, r[5] = b.end.y, r[6] = b.end.z, r[7] = b.intensity;
                    // As an example, 0x80FF4000 becomes red 1, green about 0.25, blue 0 and alpha
                    // about 0.5.
                    r[8] = float((b.color >> 16) & 0xFFu) / 255.0f;
                    r[9] = float((b.color >> 8) & 0xFFu) / 255.0f;
                    r[10] = float(b.color & 0xFFu) / 255.0f;
                    r[11] = float(b.color >> 24) / 255.0f;
                    const float d2 = ((b.start + b.end) * 0.5f - eye).LengthSq();
                    // Running mean of the squared distances from the eye to the beam centres: 4,
                    // 16 and 10 give 4, then 10, then 10.
                    mean = (d2 + mean * float(i)) / float(i + 1);
                }
                MaterialInstance* instance = m_instances[kind][batch];
                if (MaterialParamValue* slot = instance->GetParam(kInstanceDataParam))
                    BorrowMaterialParamFloat4Array(slot, &block->registers[0][0], inBatch * kRegistersPerBeam);
                // The geometry holds at least 70 beams; the index count cuts it to the ones in
                // this batch, which is why beams are packed from register 0.
                QueueGeometryDraw(nullptr, geometry, instance, 0, inBatch * perBeam, mean, nullptr, 0, 0, 0);
            }
        }
    }
    // Frame beams live for one draw.
    for (uint32_t i = 0; i < m_frameCount; ++i) FreeSlot(m_frame[i]);
    m_frameCount = 0;
    // 0 is the stamp of a slot just taken: the counter never takes it.
    if (++m_drawCounter == 0) m_drawCounter = 1;
}

}  // namespace vk2::rend
