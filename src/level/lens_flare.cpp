/*
 * Draws flares whose brightness follows how much of them an occlusion query finds visible. Render
 * polls a record's query, Measure turns the sample count into a target visibility,
 * UpdateVisibility eases the shown value towards it, and PackParams hands that to the material.
 * Render and UpdateVisibility work together through updatesSinceQuery: the one resets it with each
 * new query, the other advances it. Materials, sprite and texture table are shared by all records
 * and are filled in late where needed, so a flare may exist before the renderer does.
 */
#include "level/lens_flare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "entity/variant.h"
#include "platform/gpu/gpu_device.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/geometry_writer.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "script/script_dict.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai {

namespace {

constexpr uint32_t kTextureLoadMode = 2;
constexpr uint32_t kCubeFaceBit = 26;
constexpr int kCubemapPass = 1;
constexpr const char* kFlarePattern = "flares";
constexpr const char* kOccluderPattern = "flares_occluder";

struct FlareTexture {
    FlareTextureName name;
    rend::Texture* texture = nullptr;
};

// Entries below count are in use, and entry 0 is the default texture that others fall back to. A
// null texture in a used entry means it has not been loaded yet.
struct FlareSystem {
    bool running = false;
    rend::Material* flareMaterial = nullptr;
    rend::Material* occluderMaterial = nullptr;
    rend::Geometry* sprite = nullptr;
    uint32_t count = 0;
    FlareTexture table[kMaxFlareTextures];
};

FlareSystem& System() {
    static FlareSystem system;
    return system;
}

// The halo records; the pages go at shutdown, and once more (a no-op when
// already gone) with the process.
PagePool& Pool() {
    static PagePool pool(sizeof(LensFlare), 64 * 1024);
    return pool;
}

// False means no answer yet: no device, no query object, or a result that isn't ready. samples is
// then left alone and Render asks again at a later draw.
bool DeviceQueryReader(uint16_t slot, uint32_t& samples) {
    plat::GpuDevice* device = rend::GetDevice();
    const uint32_t query = rend::OcclusionQueryObject(slot);
    if (!device || !query) return false;
    uint32_t result = 0;
    if (device->GetQueryData(query, &result, false) != plat::GPU_OK) return false;
    samples = result;
    return true;
}

// Never null, as SetFlareQueryReader puts the device reader back when given null, so Render calls
// it unchecked.
FlareQueryReader g_queryReader = &DeviceQueryReader;

// The result carries one reference that ReleaseMaterial gives back. Null, when the manager or
// pattern is missing, is no error: BindMaterials tries again.
rend::Material* MaterialOf(const char* name) {
    if (!rend::GetMaterialManager()) return nullptr;
    rend::MaterialPattern* pattern = rend::FindMaterialPattern(name);
    rend::Material* m = pattern ? rend::CreateMaterialFromPattern(pattern) : nullptr;
    if (m) m->refCount.fetch_add(1);
    return m;
}

void ReleaseMaterial(rend::Material*& m) {
    // fetch_sub returns the count before the subtraction, hence the -1: the holder of the last
    // reference destroys the material.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
    m = nullptr;
}

// The texture with clamped addressing, one reference kept by the table.
rend::Texture* LoadFlareTexture(const char* name) {
    rend::Texture* t = rend::LoadTextureFromFile(name, kTextureLoadMode);
    if (!t) return nullptr;
    // Both address fields are cleared before clamp is put into each, or old mode bits would mix
    // with the new ones.
    t->flags = (t->flags & ~(rend::kTexAddressUMask | rend::kTexAddressVMask)) | rend::kAddressClamp |
               (rend::kAddressClamp << rend::kTexAddressVShift);
    rend::AddTextureRef(t);
    return t;
}

// Two triangles of corners (-1..1) with their texture coordinates.
rend::Geometry* SpriteGeometry() {
    FlareSystem& s = System();
    // Built at the first draw that has a device and then shared by every flare.
    if (s.sprite || !rend::GetDevice()) return s.sprite;
    rend::Geometry* g = rend::CreateGeometry(6, 0, rend::kPrimTriangleList, rend::FindVertexType("XT"));
    if (!g) return nullptr;
    rend::AddGeometryRef(g);
    if (rend::GeometryWriter* w = rend::LockGeometry(g, -1, 0, 0, -1, 0)) {
        static const float kCorners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        for (const auto& c : kCorners) {
            rend::WriteVertexElement(w, rend::kWriterPosition, c[0], c[1], 0.0f, 1.0f);
            // Maps corners to texture space with v turned over: (-1,1) becomes (0,0) and (1,-1)
            // becomes (1,1).
            rend::WriteVertexElement(w, rend::kWriterTexCoord0, 0.5f + 0.5f * c[0], 0.5f - 0.5f * c[1], 0, 0);
        }
        rend::UnlockGeometry(g);
    }
    g->vertexCount = 6;
    s.sprite = g;
    return g;
}

bool HasCubemapTechnique(const rend::MaterialInstance* instance) {
    const rend::MaterialPattern* p = instance ? instance->pattern : nullptr;
    if (!p) return false;
    for (const rend::Technique* t : p->techniques)
        if (t && t->pass == uint32_t(kCubemapPass)) return true;
    return false;
}

// Null for any view but 0 and 1, and possibly for those, so callers test the result.
rend::Camera* ViewCamera(uint32_t view) {
    return view == 0 ? rend::GetViewCamera() : view == 1 ? rend::GetSecondViewCamera() : nullptr;
}

void SetFloat4(rend::MaterialInstance* instance, uint32_t param, const float v[4]) {
    if (!instance) return;
    if (rend::MaterialParamValue* slot = instance->GetParam(param)) rend::SetMaterialParamFloat4(slot, v);
}

// A NaN fails the first comparison and comes out as 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

// --- The system.

void LensFlare::InitSystem() {
    FlareSystem& s = System();
    // A second call changes nothing. Materials that can't be made yet stay null and are made in
    // BindMaterials.
    if (s.running) return;
    Pool().Prepare();
    s.flareMaterial = MaterialOf(kFlarePattern);
    s.occluderMaterial = MaterialOf(kOccluderPattern);
    s.table[0].name = kDefaultFlareTexture;
    s.table[0].texture = LoadFlareTexture(kDefaultFlareTexture);
    s.count = 1;
    s.running = true;
}

// Resets each pointer and the count, so a repeated call finds nothing left to release.
void LensFlare::ShutdownSystem() {
    FlareSystem& s = System();
    Pool().FreePages();
    for (uint32_t i = 0; i < s.count; ++i) {
        if (s.table[i].texture) rend::ReleaseTexture(s.table[i].texture);
        s.table[i].texture = nullptr;
        s.table[i].name = "";
    }
    s.count = 0;
    ReleaseMaterial(s.flareMaterial);
    ReleaseMaterial(s.occluderMaterial);
    if (s.sprite) rend::ReleaseGeometry(s.sprite);
    s.sprite = nullptr;
    s.running = false;
}

bool LensFlare::SystemRunning() { return System().running; }

void* LensFlare::AllocRecord() { return Pool().Take(); }

// Gives back the storage only. It does not call Release, which is what frees the query and the
// instance references.
void LensFlare::FreeRecord(void* record) {
    if (record) Pool().Give(record);
}

size_t LensFlare::LiveRecords() { return Pool().LiveObjects(); }

void SetFlareQueryReader(FlareQueryReader reader) { g_queryReader = reader ? reader : &DeviceQueryReader; }

// Brings different spellings of one path to a single table key: "Textures/FX/Star.DDS" becomes
// "textures\fx\star". Names are cut after 251 characters, and null gives a default-constructed
// name.
FlareTextureName FoldFlareTextureName(const char* name) {
    FlareTextureName out;
    if (!name) return out;
    char text[252];
    size_t n = 0;
    for (; name[n] && n < sizeof(text) - 1; ++n) {
        const char c = name[n] == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(name[n])));
        text[n] = c;
    }
    text[n] = 0;
    for (size_t i = n; i-- > 0;) {
        // Stops at the last separator, so a dot in a folder name is not taken for an extension.
        if (text[i] == '\\') break;
        if (text[i] == '.') {
            text[i] = 0;
            break;
        }
    }
    out = text;
    return out;
}

uint32_t FlareTextureCount() { return System().count; }

const char* FlareTextureNameAt(uint32_t index) {
    return index < System().count ? System().table[index].name.CStr() : "";
}

void PrecacheFlareTexture(const char* defName) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs && defName ? defs->Find(defName) : nullptr;
    if (!def || !def->table.IsValid()) return;
    const char* texture = nullptr;
    if (def->table.GetString("texture", texture) && texture && *texture) rend::PrecacheTexture(texture);
}

// --- A record.

void LensFlare::Release() {
    // Everything released is also reset, so calling this twice does no harm and a later Render can
    // build the record's resources anew.
    if (querySlot != rend::kNoOcclusionQuery) rend::FreeOcclusionQuery(querySlot);
    querySlot = rend::kNoOcclusionQuery;
    if (occluderInstance) rend::ReleaseInstanceRef(occluderInstance);
    if (flareInstance) rend::ReleaseInstanceRef(flareInstance);
    occluderInstance = nullptr;
    flareInstance = nullptr;
}

bool LensFlare::SetProperty(const char* key, const char* text) {
    if (!key || !text) return false;
    if (!std::strcmp(key, "base_size")) {
        baseSize = StrToFloat(text);
    } else if (!std::strcmp(key, "size_warp")) {
        sizeWarp = StrToFloat(text);
    } else if (!std::strcmp(key, "occl_size")) {
        occluderSize = StrToFloat(text);
    } else if (!std::strcmp(key, "base_color")) {
        ParseColor(text, colour);
    } else if (!std::strcmp(key, "vis_angle")) {
        // Stored as a cosine so that Measure can compare it with a dot product: 60 degrees gives
        // 0.5. An angle of 180 gives -1, which switches the cone test off.
        visCone = std::cos(StrToFloat(text) * 0.0174533f);
    } else if (!std::strcmp(key, "texture")) {
        SetTexture(text);
    } else {
        return false;
    }
    return true;
}

bool LensFlare::GetProperty(const char* key, Variant& out) const {
    if (!key) return false;
    if (!std::strcmp(key, "base_size")) {
        out.SetFloat(baseSize);
    } else if (!std::strcmp(key, "size_warp")) {
        out.SetFloat(sizeWarp);
    } else if (!std::strcmp(key, "occl_size")) {
        out.SetFloat(occluderSize);
    } else if (!std::strcmp(key, "base_color")) {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%X", colour);
        out.SetString(text);
    } else if (!std::strcmp(key, "vis_angle")) {
        // The clamp keeps acos within its domain, where a value slightly past 1 would give NaN.
        out.SetFloat(std::acos(std::clamp(visCone, -1.0f, 1.0f)) * 57.29578f);
    } else if (!std::strcmp(key, "texture")) {
        out.SetString(FlareTextureNameAt(textureIndex));
    } else {
        return false;
    }
    return true;
}

void LensFlare::SetTexture(const char* name) {
    if (!name) return;
    // Set even when the name stays the same, so the next Render goes through BindMaterials before
    // it draws.
    textureDirty = 1;
    const FlareTextureName folded = FoldFlareTextureName(name);
    FlareSystem& s = System();
    if (s.count == 0) {
        // Before InitSystem (or after ShutdownSystem) entry 0 still names the star.
        s.table[0].name = kDefaultFlareTexture;
        s.count = 1;
    }
    for (uint32_t i = 0; i < s.count; ++i)
        if (s.table[i].name == folded) {
            textureIndex = uint8_t(i);
            return;
        }
    // A full table is reported and the flare falls back to entry 0.
    if (s.count >= kMaxFlareTextures) {
        VK2_ERROR("LensFlare: more than %u flare textures; '%s' draws with '%s'", kMaxFlareTextures,
                  folded.CStr(), kDefaultFlareTexture);
        textureIndex = 0;
        return;
    }
    rend::PrecacheTexture(folded.CStr());
    s.table[s.count].name = folded;
    // Only precached here; BindMaterials loads the texture when the flare is first drawn.
    s.table[s.count].texture = nullptr;
    // The index is kept in one byte, so the table must not grow past 256 entries.
    textureIndex = uint8_t(s.count++);
}

void LensFlare::UpdateVisibility() {
    // The share of the remaining gap closed in this update. An inertness of 5 and a step of 0.02 s
    // give 0.1, so a flare going from 0 to 1 shows 0.1, then 0.19. The limits stop a long frame
    // from overshooting the target.
    float rate = cvars::flares_inertness.GetFloat() * GameClock::realDelta;
    if (!(rate > 0.0f)) rate = 0.0f;
    if (rate > 1.0f) rate = 1.0f;
    visibility = Clamp01(visibility + (targetVisibility - visibility) * rate);
    // Reached when Render has not replaced the query for this many updates, because the flare
    // isn't drawn or no result arrives. The flare then fades out, and freeing the slot lets the
    // next Render start a fresh query. Testing for equality makes this happen once per query.
    if (updatesSinceQuery == kFlareQueryTimeout) {
        targetVisibility = 0.0f;
        if (querySlot != rend::kNoOcclusionQuery) rend::FreeOcclusionQuery(querySlot);
        querySlot = rend::kNoOcclusionQuery;
    }
    ++updatesSinceQuery;
}

// Overwrites querySlot, so the caller must have freed the old one. The counter at 0 also tells
// Render to queue the occluder in this same call.
void LensFlare::TakeQuery() {
    querySlot = rend::AllocOcclusionQuery();
    updatesSinceQuery = 0;
}

bool LensFlare::BindMaterials() {
    FlareSystem& s = System();
    // Started before the renderer: the materials come with the first draw.
    if (!s.flareMaterial) s.flareMaterial = MaterialOf(kFlarePattern);
    if (!s.occluderMaterial) s.occluderMaterial = MaterialOf(kOccluderPattern);
    // Both materials must exist before either instance is made, since occluderInstance alone
    // decides whether this step is still to be done.
    if (!occluderInstance && s.occluderMaterial && s.flareMaterial) {
        occluderInstance = rend::CreateMaterialInstance(s.occluderMaterial);
        flareInstance = rend::CreateMaterialInstance(s.flareMaterial);
        if (occluderInstance) rend::AddInstanceRef(occluderInstance);
        if (flareInstance) rend::AddInstanceRef(flareInstance);
    }
    if (!flareInstance) return false;
    // An index past the end, as a record may hold after ShutdownSystem, uses entry 0.
    FlareTexture& entry = s.table[textureIndex < s.count ? textureIndex : 0];
    if (!entry.texture && !entry.name.IsEmpty()) entry.texture = LoadFlareTexture(entry.name.CStr());
    // With false the caller leaves textureDirty set, so loading is tried again at the next Render.
    if (!entry.texture) return false;
    if (rend::MaterialParamValue* slot = flareInstance->GetParam(rend::kParamDiffuseSampler))
        rend::SetMaterialParamTexture(slot, entry.texture);
    return true;
}

// The consumed query's samples against the area the occluder was expected
// to cover, times the cone factor.
void LensFlare::Measure(const Matrix44& world, uint16_t sceneItem, uint32_t samples) {
    rend::Camera* camera = ViewCamera(view);
    const float* offset = rend::Scene::GetItemImageOffset(view, sceneItem);
    const Vec3 p = world.GetTranslation() + Vec3{offset[0], offset[1], offset[2]};
    Matrix44 viewMatrix, projection;
    float d = 0.0f;
    if (camera) {
        camera->GetViewMatrix(&viewMatrix);
        camera->GetProjectionMatrix(&projection);
        d = viewMatrix.TransformPoint(p).z;
    }
    // The samples belong to the query issued earlier, so they are compared with the depth stored
    // then. The present depth is kept for the query Render has just taken.
    const float issuedDepth = queryDepth;
    queryDepth = d;
    // Without a camera, or with the flare at or behind the viewer when the query was issued, there
    // is no area to compare with.
    if (!camera || !(issuedDepth > 0.0f) || !std::isfinite(issuedDepth)) {
        targetVisibility = 0.0f;
        return;
    }
    const float screenW = float(cvars::r_width.GetInt()), screenH = float(cvars::r_height.GetInt());
    // Half the occluder's size over its depth, which the projection scale and screen size turn
    // into pixels. Size 1 at depth 10 gives 0.05; a 1000 by 600 screen with scales 1 and 1.5 gives
    // 50 by 45, or 2250 pixels, so 1125 samples mean a visibility of 0.5.
    const float s = occluderSize / (2.0f * issuedDepth);
    const float w = std::floor(screenW * s * projection.m[0][0] + 0.5f);
    const float h = std::floor(screenH * s * projection.m[1][1] + 0.5f);
    float expected = w * h;
    // Caps the area at the whole screen for a very near flare, and catches NaN as well.
    if (!(expected <= screenW * screenH)) expected = screenW * screenH;
    // The samples of a multisampled target count each; types below 2 are one.
    const uint32_t msType = rend::GetDevice() ? rend::DeviceMultisampleType() : 0;
    const float expectedSamples = expected * float(msType >= 2 ? msType : 1);
    targetVisibility = expectedSamples > 0.0f ? Clamp01(float(samples) / expectedSamples) : 0.0f;
    if (visCone > -1.0f) {
        // Divided by view depth, not by length, so the vector is longer than one for a flare away
        // from the middle of the screen.
        const Vec3 toCamera = (camera->position - p) * (d != 0.0f ? 1.0f / d : 0.0f);
        // Fades over 1/32 of the cosine instead of cutting off: with visCone 0.5 a dot product of
        // 0.5 gives 0, 0.515625 gives half and 0.53125 gives full visibility.
        targetVisibility *= Clamp01((toCamera.Dot(world.GetRow(1)) - visCone) * 32.0f);
    }
}

void LensFlare::PackParams(const Vec3& p, float maxViewDistSq, float out[8]) const {
    const uint32_t c = colour;
    const float r = float((c >> 16) & 0xFF), g = float((c >> 8) & 0xFF), b = float(c & 0xFF);
    // Whole steps from 0 to 253, so that the value fits the fraction packed below.
    const float v = std::floor(Clamp01(visibility) * 253.44f);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = baseSize;
    // Packs two bytes into one float. From 32768 up to 65536 a float's step is exactly 1/256, so
    // the fraction holds the second byte without loss. Colour 0xFF8040 at visibility 0.5 gives
    // 32768 + 255 + 64/256 = 33023.25 here and 32768 + 128 + 126/256 next. The colour's top byte
    // is not used.
    out[4] = 32768.0f + r + b / 256.0f;
    out[5] = 32768.0f + g + v / 256.0f;
    out[6] = sizeWarp;
    out[7] = maxViewDistSq;
}

void LensFlare::Render(const Matrix44& world, uint16_t sceneItem) {
    // A disabled flare is still processed until it has faded below 0.01, so it doesn't vanish at
    // once.
    if (!enabled && visibility < 0.01f) return;
    const rend::SceneItem* item = rend::Scene::GetItem(sceneItem);
    // Skips items whose stamp is not from this frame, as their visibility bits would be out of
    // date.
    if (!item || item->frameStamp != rend::GetSceneState().frameCounter || item->visibility == 0) return;
    bool drawable = false;
    if (textureDirty) {
        if (BindMaterials()) textureDirty = 0;
    }
    // Without a texture nothing is queued, yet the query handling below still runs.
    drawable = flareInstance && !textureDirty;
    const Vec3 p = world.GetTranslation();
    float params[8];
    PackParams(p, item->maxViewDistSq, params);
    SetFloat4(flareInstance, rend::kParamUserParam0Float4, params);
    SetFloat4(flareInstance, rend::kParamUserParam1Float4, params + 4);
    rend::Geometry* sprite = drawable ? SpriteGeometry() : nullptr;
    rend::Camera* camera = ViewCamera(view);
    // The squared distance, which is what the draws below are queued with.
    const float distance = camera ? (p - camera->position).LengthSq() : 0.0f;
    const uint32_t windowSet = view == 0 ? 0 : 1;
    if (view <= 1 && (item->visibility & ViewBits(view))) {
        uint32_t samples = 0;
        if (querySlot != rend::kNoOcclusionQuery) {
            // Polling waits a few updates for the result. The answered query is freed before a new
            // one is taken, and Measure comes last because it stores the depth for that new query.
            if (updatesSinceQuery >= kFlareQueryFirstPoll && g_queryReader(querySlot, samples)) {
                rend::FreeOcclusionQuery(querySlot);
                TakeQuery();
                Measure(world, sceneItem, samples);
            }
        } else {
            TakeQuery();
            // The first measurement compares against the depth of now.
            if (camera) {
                Matrix44 viewMatrix;
                camera->GetViewMatrix(&viewMatrix);
                const float* offset = rend::Scene::GetItemImageOffset(view, sceneItem);
                queryDepth = viewMatrix.TransformPoint(p + Vec3{offset[0], offset[1], offset[2]}).z;
            }
        }
        // Overrides whatever was just measured, so a disabled flare always fades out.
        if (!enabled) targetVisibility = 0.0f;
        const float occluder[4] = {p.x, p.y, p.z, occluderSize};
        SetFloat4(occluderInstance, rend::kParamUserParam0Float4, occluder);
        // The occluder is queued only in the call that took a new query; in later frames the
        // counter has moved on and just the flare itself is drawn.
        if (updatesSinceQuery == 0 && sprite && occluderInstance)
            rend::QueueGeometryDraw(nullptr, sprite, occluderInstance, 0, 6, distance, nullptr, 0, windowSet, 0);
        if (sprite)
            rend::QueueGeometryDraw(nullptr, sprite, flareInstance, 0, 6, distance, nullptr, 0, windowSet, 0);
    }
    // The dynamic reflection cube map, when the flare material draws there.
    if (cubemap && view == 0 && sprite && HasCubemapTechnique(flareInstance)) {
        for (uint32_t face = 0; face < 6; ++face)
            if (item->visibility & (1u << (kCubeFaceBit + face))) {
                // The face offset is state shared with the render queue: it must be set before
                // each face's draw, and it is put back to 0 after the loop so that later draws
                // don't inherit the last face.
                rend::RenderQueueCubeFaceOffset() = face;
                rend::QueueGeometryDraw(nullptr, sprite, flareInstance, 0, 6, distance, nullptr, 0, 0, 0);
            }
        rend::RenderQueueCubeFaceOffset() = 0;
    }
}

// The order and sizes must match LoadRuntime, which reads field by field without tags. Texture and
// current visibility are not written.
void LensFlare::SaveRuntime(SaveGame& save) const {
    save.WriteFloat(baseSize);
    save.WriteFloat(sizeWarp);
    save.WriteFloat(occluderSize);
    save.WriteUInt(colour);
    save.WriteFloat(visCone);
    save.WriteUInt(view);
    save.WriteByte(enabled);
}

void LensFlare::LoadRuntime(SaveGame& save) {
    // Field by field while the image holds it; a cut image keeps the rest.
    if (save.Remaining() < 4 || !save.ReadFloat(baseSize)) return;
    if (save.Remaining() < 4 || !save.ReadFloat(sizeWarp)) return;
    if (save.Remaining() < 4 || !save.ReadFloat(occluderSize)) return;
    if (save.Remaining() < 4 || !save.ReadUInt(colour)) return;
    if (save.Remaining() < 4 || !save.ReadFloat(visCone)) return;
    uint32_t v = 0;
    if (save.Remaining() < 4 || !save.ReadUInt(v)) return;
    // Only views 0 and 1 have cameras and visibility bits.
    if (v <= 1) view = uint8_t(v);
    else VK2_ERROR("LensFlare::LoadRuntime: view %u out of range, keeping %u", v, unsigned(view));
    if (save.Remaining() >= 1) save.ReadByte(enabled);
}

void LensFlare::DrawDebug(const Matrix44& world) const {
    const Vec3 p = world.GetTranslation();
    rend::DebugDrawRadius(p, occluderSize * 0.5f, colour);
    if (rend::Camera* camera = ViewCamera(view)) {
        const float dist = (camera->position - p).Length();
        // The size warp as a power of distance, neutral at 10 units: with a warp of 0.5 the radius
        // grows by 1.41 at 40 / 2 = 20 units, and with 0 it doesn't change.
        rend::DebugDrawSphere(p, baseSize * 0.5f * std::pow(0.1f * dist, sizeWarp), colour);
    }
    if (visCone > -1.0f) {
        const float half = std::acos(std::clamp(visCone, -1.0f, 1.0f));
        const Vec3 y = world.GetRow(1), x = world.GetRow(0), z = world.GetRow(2);
        for (int i = 0; i < 16; ++i) {
            // A sixteenth of a full turn, so the lines run evenly round the edge of the visibility
            // cone about the flare's row 1 axis.
            const float a = float(i) * 0.3926991f;
            const Vec3 side = x * std::cos(a) + z * std::sin(a);
            const Vec3 dir = y * std::cos(half) + side * std::sin(half);
            rend::DebugDrawLine(p, p + dir * (occluderSize * 2.0f), colour);
        }
    }
}

}  // namespace vk2::ai
