/*
 * Turns the draw records of one frame into queued geometry draws. Ready must have succeeded before
 * anything is drawn; then Begin resets the frame's counters, DrawDecals copies vertices into a CPU
 * array and notes a draw per accepted record, and End uploads that array under one lock and queues
 * the noted draws. Materials and their instances stay in a map between frames and are reused until
 * Release gives them up.
 */
#include "world/decals/decal_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/geometry_writer.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/model/model_materials.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {

namespace {

uint32_t ParamId(const char* name) { return FindCommonShaderParam(name, uint32_t(std::strlen(name))); }

// Instances are reused from frame to frame, so a draw without lights must clear the slot, or it
// would keep the values of an earlier draw. A material without this parameter is left alone.
void BorrowLights(MaterialInstance* instance, uint32_t id, const DecalFloat4* values, uint32_t count)
{
    MaterialParamValue* slot = instance->GetParam(id);
    if (!slot)
        return;
    if (values && count)
        BorrowMaterialParamFloat4Array(slot, &values->x, count);
    else
        ClearMaterialParam(slot);
}

void ReleaseMaterial(Material* m)
{
    // fetch_sub returns the count before the subtraction, so the extra -1 gives the count that
    // remains; at zero the last holder destroys the material.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

}  // namespace

uint32_t DecalBlendPin(uint32_t blend)
{
    switch (blend) {
    case kDecalBlendModulate: return 4;
    case kDecalBlendModulate2x: return 5;
    case kDecalBlendAlien: return 6;
    default: return 0;
    }
}

DecalRenderer::~DecalRenderer() { Release(); }

bool DecalRenderer::Ready()
{
    // The geometry pointer doubles as the success flag. A missing pattern or a failed creation
    // sets m_patternMissing, which stops further tries and repeated errors until Release clears
    // it; a missing device sets nothing, so a later call tries again.
    if (m_geometry)
        return true;
    if (!GetDevice() || m_patternMissing)
        return false;
    if (!FindMaterialPattern("Decals")) {
        VK2_ERROR("DecalsSystem: no material pattern 'Decals'; decals are not drawn");
        m_patternMissing = true;
        return false;
    }
    m_geometry = CreateDynamicGeometry(kVertexCapacity, 0, kPrimTriangleList, kDecalVertexType);
    if (!m_geometry) {
        VK2_ERROR("DecalsSystem: can't create the decal geometry; decals are not drawn");
        m_patternMissing = true;
        return false;
    }
    AddGeometryRef(m_geometry);
    // Sized to full capacity once, because DrawDecals copies straight to an index in it instead of
    // appending.
    m_vertices.resize(kVertexCapacity);
    m_draws.reserve(kMaxDraws);
    return true;
}

void DecalRenderer::Begin(const DecalsSystem* system, float gameTime)
{
    m_system = system;
    m_gameTime = gameTime;
    m_vertexCount = 0;
    m_queued = 0;
    m_draws.clear();
    // Frees the instances for reuse in this frame without releasing them.
    for (auto& [description, entry] : m_materials) entry.used = 0;
}

DecalRenderer::MaterialEntry* DecalRenderer::EntryFor(const DecalDescription* d)
{
    auto it = m_materials.find(d);
    if (it != m_materials.end())
        return it->second.material ? &it->second : nullptr;
    // The entry enters the map before its material exists, so a failed creation leaves a null
    // material there and later calls return null at once instead of trying again.
    MaterialEntry& entry = m_materials[d];
    MaterialPattern* pattern = FindMaterialPattern("Decals");
    Material* m = pattern ? CreateMaterialFromPattern(pattern) : nullptr;
    if (!m)
        return nullptr;
    m->refCount.fetch_add(1);
    if (MaterialParamValue* slot = m->GetParam(ParamId("DiffuseSampler")); slot && d->diffuse)
        SetMaterialParamTexture(slot, d->diffuse);
    m->pinWord = SetPin(DecalBlendPin(d->blend), kPinType, m->pinWord);
    m->pinWord = SetPin(d->material ? 1u : 0u, kPinUser0, m->pinWord);
    entry.material = m;
    return &entry;
}

void DecalRenderer::DrawDecals(const DecalDrawRecord& r)
{
    if (!m_geometry || !m_system || !r.vertices || r.count == 0)
        return;
    // Drawn until the frame's geometry or draw list is full.
    if (m_draws.size() >= kMaxDraws || m_vertexCount + r.count > kVertexCapacity)
        return;
    // Projector-lit draws wait for patterns that take projected lights: no
    // decal draws twice.
    if (r.keyMask & PinMask(kPinProjLights))
        return;
    const DecalDescription* d = m_system->BatchDescription(r.batch);
    MaterialEntry* entry = d ? EntryFor(d) : nullptr;
    if (!entry)
        return;
    // Each draw needs its own instance because the lights differ per draw and End queues the draws
    // later. The pool grows to the largest number of draws seen in a frame: after a frame with 5,
    // one with 3 reuses the first 3.
    if (entry->used == entry->instances.size()) {
        MaterialInstance* instance = CreateMaterialInstance(entry->material);
        if (!instance)
            return;
        AddInstanceRef(instance);
        entry->instances.push_back(instance);
    }
    MaterialInstance* instance = entry->instances[entry->used++];
    const DecalLightParams& l = r.lights;
    // setIndex picks a row in the light arrays, so it must lie below sets.
    const bool lit = l.positions && l.maxLights && r.setIndex < l.sets;
    BorrowLights(instance, model_param::kLightsPos, lit ? l.positions + r.setIndex * l.maxLights : nullptr,
                 lit ? l.maxLights : 0);
    BorrowLights(instance, model_param::kLightsColors, lit ? l.colours + r.setIndex * l.maxLights : nullptr,
                 lit ? l.maxLights : 0);
    // Attenuation packs two lights into one value, so its rows are half entries wide: with 4
    // lights, set 1 starts at index 4 for positions but at index 2 here.
    BorrowLights(instance, model_param::kLightsSize, lit ? l.attenuation + r.setIndex * l.half : nullptr,
                 lit ? l.half : 0);
    std::memcpy(&m_vertices[m_vertexCount], r.vertices + r.first, size_t(r.count) * sizeof(DecalVertex));
    // The start is rebased from the system's vertex array to this frame's own array.
    m_draws.push_back({m_vertexCount, r.count, instance, r.key, r.keyMask, r.passGroup, r.pass});
    m_vertexCount += r.count;
}

void DecalRenderer::End()
{
    if (!m_geometry)
        return;
    // The fade's clock: the game time modulo 1024 s, as the time codes.
    const float now = m_gameTime - 1024.0f * std::floor(m_gameTime / 1024.0f);
    const float fade[4] = {kDecalLifetime, 1.0f / 6.0f, now, 0.0f};
    const uint32_t fadeId = ParamId("UserParam0_Float4");
    for (auto& [description, entry] : m_materials)
        if (entry.material && entry.used)
            if (MaterialParamValue* slot = entry.material->GetParam(fadeId))
                SetMaterialParamFloat4(slot, fade);
    if (m_vertexCount == 0 || m_draws.empty())
        return;
    GeometryWriter* w = LockGeometry(m_geometry, int32_t(m_vertexCount), 0, 0, 0, 0);
    const bool written = w && w->vertexBase;
    if (written)
        GeometryWriter::AppendVertices(m_vertices.data(), w, m_vertexCount);
    // The unlock runs even when the lock gave no writer; draws are queued only after a successful
    // upload.
    UnlockGeometry(m_geometry);
    if (!written)
        return;
    for (const Draw& d : m_draws) {
        QueueGeometryDraw(d.keyMask ? &d.keyMask : nullptr, m_geometry, d.instance, d.first, d.count, 0.0f,
                          d.keyMask ? &d.key : nullptr, 0, d.windowSet, d.order);
        ++m_queued;
    }
}

void DecalRenderer::Release()
{
    for (auto& [description, entry] : m_materials) {
        // Instances go before the material they were made from.
        for (MaterialInstance* instance : entry.instances) ReleaseInstanceRef(instance);
        entry.instances.clear();
        ReleaseMaterial(entry.material);
        entry.material = nullptr;
    }
    m_materials.clear();
    if (m_geometry)
        ReleaseGeometry(m_geometry);
    m_geometry = nullptr;
    m_patternMissing = false;
    m_draws.clear();
    m_vertexCount = 0;
    m_system = nullptr;
}

}  // namespace vk2::rend
