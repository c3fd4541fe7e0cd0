#pragma once
// Texture handles and texture maps. A TexMap is one device texture, shared
// by name ("textures\a" for the file "Textures/A.DDS", "dyntexture_<name>"
// for dynamic ones) and reference-counted on the main thread; handles
// (texture_ref.h) point at maps and carry the sampler settings of one use.
// This module keeps both pools and lists, loads by name with the default
// texture "textures\misc\no_texture" as fallback, creates dynamic
// textures, redirects names (remaps), precaches, parses texture blocks,
// binds a handle to a sampler stage and takes the textures through device
// reset and shutdown. The file side (DDS reading, creation, copies, pixels,
// export) is texture_file.h.
#include <cstdint>

#include "core/text/fixed_string.h"
#include "platform/gpu/gpu_types.h"
#include "render/texture/texture_ref.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

enum TexMapKind : uint32_t {
    kTexMap2D = 0,
    kTexMapDynamic2D = 1,
    kTexMapRenderTarget = 2,
    kTexMapUnused3 = 3,
    kTexMapCube = 4,
    kTexMapDynamicCube = 5,
    kTexMapCubeRenderTarget = 6,
    kTexMapVolume = 7,
    kTexMapDynamicVolume = 8,
    kTexMapNotLoaded = 9,
};

inline bool IsCubeKind(uint32_t kind) { return kind >= kTexMapCube && kind <= kTexMapCubeRenderTarget; }
inline bool IsVolumeKind(uint32_t kind) { return kind == kTexMapVolume || kind == kTexMapDynamicVolume; }
inline bool IsRenderTargetKind(uint32_t kind) {
    return kind == kTexMapRenderTarget || kind == kTexMapCubeRenderTarget;
}

struct StreamedLoad;

struct TexMap {
    PathString name;
    uint32_t loadFlags = 0;  // mip mode in bits 0-1, bit 5 synchronous
    uint32_t kind = kTexMapNotLoaded;
    // Level-0 description (depth used by the volume kinds).
    plat::GpuResourceDesc desc;
    plat::GpuHandle texture = plat::kNoGpuHandle;
    uint32_t pool = plat::POOL_MANAGED;
    int16_t refCount = 0;
    uint16_t sortId = 0;
    // Released before a device reset, to be recreated after it.
    bool restorePending = false;
    // Every texel of level 0 has full alpha: known from a format without
    // alpha, or read from the file's level 0 of a small 32-bit picture.
    bool opaque = false;
    // Streamed levels still being read into the device texture.
    StreamedLoad* streaming = nullptr;
    TexMap* nextFree = nullptr;
    // Level unloads the map is still kept for (0: kept by its references
    // alone); while above 0 the counter holds one reference of its own.
    int32_t life = 0;
};

constexpr int kMaxTextureHandles = 4096;
constexpr int kMaxTexMaps = 1024;
constexpr int kMaxTextureRemaps = 4;
constexpr int kMaxPrecachedTextures = 9;
constexpr uint32_t kTexMapSortIdLimit = 1024;
constexpr const char* kDefaultTextureName = "textures\\misc\\no_texture";

// --- loading and creation --------------------------------------------------------
// Count 0 (the caller takes its references); none when neither the file nor
// the default texture loads.
Texture* LoadTextureFromFile(const char* name, uint32_t loadFlags);
Texture* CreateDynamicTexture(const char* name, uint32_t width, uint32_t height, uint32_t type, bool mips);
// Recreates the device texture of a dynamic handle's map in place; handle,
// map, name and holders stay. False, without a device texture, on failure.
bool InitDynamicTexture(Texture* handle, uint32_t width, uint32_t height, uint32_t type, bool mips);
Texture* CreateTextureHandle();
Texture* CopyTextureHandle(const Texture* handle);
bool LoadTextureIntoHandle(Texture* handle, const char* name, uint32_t loadFlags);
bool EnsureTextureLoaded(Texture* handle);
bool PrecacheTexture(const char* name);
bool ParseTextureBlock(Texture* handle, Lexan& lexer);

// --- references -------------------------------------------------------------------
void ReleaseTexMap(TexMap* map);
TexMap* FindTexMapByName(const char* name);
// Name normalisation of every entry point (lower case, backslashes, no extension).
PathString NormalizeTextureName(const char* name);

// --- life counters ----------------------------------------------------------------
// Keeps the map loaded through the next `levels` level unloads (a counter
// already running is set anew); 0 or less lets it go at the next unload.
void KeepTexMapFor(TexMap* map, int32_t levels);
// A level unload: every running life counter drops by one, and the maps
// whose counter reaches zero lose the reference it held (released when
// nothing else holds them).
void ReleaseExpiredTextures();

// --- settings and use ----------------------------------------------------------------
void SetTextureSamplerState(Texture* handle, uint32_t property, uint32_t value);
void SetTextureLodBias(Texture* handle, float bias);
void GetTextureSize(const Texture* handle, uint32_t* width, uint32_t* height);
bool BindTextureToSampler(uint32_t stage, const Texture* handle);
// none restores; false when a table is full.
bool RemapTextureByName(const char* name, Texture* target);
void ShowTextureMips();

// --- device life ------------------------------------------------------------------------
void InitTexturePools();
void ReleaseDefaultPoolTextures();
void RestoreDefaultPoolTextures();
int RecreateDefaultPoolTextures();
void ReleasePrecachedTextures();
void ClearTextureRemaps();
// Drops one reference of every listed handle and map (device destruction).
void ReleaseAllTextures();
// Returns the pool pages (process exit; nothing may be listed).
void FreeTexturePools();
// Renumbers the sort ids of the listed maps 0, 1, 2 ... (the material
// manager's renumbering).
void RenumberTexMapSortIds();

// --- inspection ---------------------------------------------------------------------------
int TextureHandleCount();
Texture* TextureHandleAt(int index);
int TexMapCount();
TexMap* TexMapAt(int index);
int PrecachedTextureCount();
int TextureRemapCount();

// Loading progress: the application installs its callback; nothing is
// called while none is set.
using LoadingProgressHook = void (*)(int step);
void SetLoadingProgressHook(LoadingProgressHook hook);
LoadingProgressHook GetLoadingProgressHook();

}  // namespace vk2::rend
