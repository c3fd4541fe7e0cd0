#pragma once
// Lens flares: a camera-facing glow sprite at a point whose brightness
// follows how much of a small occluder quad there the depth buffer lets
// through, measured with an occlusion query and smoothed over time. One
// record serves one view. The flare entity holds two, a beam one a halo,
// the sun and the race gates theirs the same way.
//
// The system (the two flare materials, the texture table and the pool of
// free-standing records) lives from the entity container's construction
// to its destruction.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/text/fixed_string.h"

namespace vk2::rend {
struct MaterialInstance;
struct SceneItem;
}  // namespace vk2::rend

namespace vk2::ai {

class SaveGame;
class Variant;

constexpr uint32_t kMaxFlareTextures = 64;
constexpr const char* kDefaultFlareTexture = "textures\\star_smooth";
// Updates after which a query without a result is dropped (target 0).
constexpr uint8_t kFlareQueryTimeout = 10;
// Updates before a query result is first asked for.
constexpr uint8_t kFlareQueryFirstPoll = 3;
// Bytes of one record in a save image.
constexpr uint32_t kFlareRecordImageBytes = 25;

class LensFlare {
public:
    // --- The process-wide resources.
    static void InitSystem();
    static void ShutdownSystem();
    static bool SystemRunning();
    // A record's room from the pool (free list first): the caller constructs
    // it there and, when done, calls Release and FreeRecord.
    static void* AllocRecord();
    static void FreeRecord(void* record);
    static size_t LiveRecords();

    LensFlare() = default;
    LensFlare(const LensFlare&) = delete;
    LensFlare& operator=(const LensFlare&) = delete;

    // Returns the query slot and both material instances.
    void Release();
    // "base_size", "size_warp", "occl_size", "base_color", "vis_angle"
    // (degrees), "texture"; false for null texts and other names.
    bool SetProperty(const char* key, const char* text);
    bool GetProperty(const char* key, Variant& out) const;
    // Null leaves everything unchanged; a name is folded (lower case, '\',
    // no extension) and looked up in the table, or appended.
    void SetTexture(const char* name);
    // Once per owner update: visibility follows its target.
    void UpdateVisibility();
    // Once per owner draw: measures and queues the occluder and the sprite.
    void Render(const Matrix44& world, uint16_t sceneItem);
    void SaveRuntime(SaveGame& save) const;
    // A field is read only while enough bytes remain; a view above 1 keeps
    // the one it had.
    void LoadRuntime(SaveGame& save);
    void DrawDebug(const Matrix44& world) const;

    // The flare material's two float4s at the point: (p, base size) and
    // (32768 + R + B / 256, 32768 + G + v / 256, size warp, the squared view
    // distance), v = visibility x 253.44 (integer part).
    void PackParams(const Vec3& p, float maxViewDistSq, float out[8]) const;
    // The view's four visibility bits of a scene item.
    static uint32_t ViewBits(uint32_t view) { return 15u << (4u * view); }

    rend::MaterialInstance* occluderInstance = nullptr;
    rend::MaterialInstance* flareInstance = nullptr;
    uint16_t querySlot = 0xFFFF;
    uint8_t updatesSinceQuery = 0;
    uint8_t textureIndex = 0;
    float queryDepth = 0.0f;
    float visibility = 0.0f;
    float targetVisibility = 0.0f;
    float baseSize = 1.0f;
    float sizeWarp = 0.2f;
    float occluderSize = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float visCone = -1.0f;  // cosine of the half-angle; -1: no cone
    uint8_t enabled = 1;
    uint8_t cubemap = 1;
    uint8_t textureDirty = 1;
    uint8_t view = 0;

private:
    // Takes a query slot for the occluder draw of this frame.
    void TakeQuery();
    void Measure(const Matrix44& world, uint16_t sceneItem, uint32_t samples);
    bool BindMaterials();
};

// The texture table: names folded, entry 0 the default star.
using FlareTextureName = FixedString<251>;
FlareTextureName FoldFlareTextureName(const char* name);
uint32_t FlareTextureCount();
const char* FlareTextureNameAt(uint32_t index);

// Precaches the "texture" of the named def.
void PrecacheFlareTexture(const char* defName);

// Reads a finished occlusion query without waiting: true with the visible
// samples, false while the result is not there. The default asks the render
// device without flushing; tests put their own answers in.
using FlareQueryReader = bool (*)(uint16_t slot, uint32_t& samples);
void SetFlareQueryReader(FlareQueryReader reader);  // null: the device

}  // namespace vk2::ai
