#pragma once
// Filling a TexMap with a device texture: DDS files read at once or
// streamed level by level from the smallest up, conversion of textures the
// device cannot hold at their size, the twenty dynamic texture types,
// release and restore around a device reset, level copies, reading and
// writing pixels, export to image files and the memory estimate.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

struct TexMap;
struct Texture;

// Load flags of a map: mip mode in bits 0-1, synchronous load in bit 5.
constexpr uint32_t kTexLoadSynchronous = 32;

enum DynamicTextureType : uint32_t {
    kDynTexSceneColour = 0,
    kDynTexCubeTarget = 1,
    kDynTexA16B16G16R16 = 2,
    kDynTexG16R16 = 3,
    kDynTexA8R8G8B8Target = 4,
    kDynTexX8R8G8B8Target = 5,
    kDynTexR32FTarget = 6,
    kDynTexSceneColour2 = 7,
    kDynTexA8R8G8B8Target2 = 8,
    kDynTexA8R8G8B8 = 9,
    kDynTexDxt1 = 10,
    kDynTexDxt5 = 11,
    kDynTexCubeDxt1 = 12,
    kDynTexCubeDxt5 = 13,
    kDynTexVolume = 14,
    kDynTexL8Managed = 15,
    kDynTexA8R8G8B8Managed = 16,
    kDynTexR32FManaged = 17,
    kDynTexA8R8G8B8System = 18,
    kDynTexR32FSystem = 19,
};

enum TextureExportType : uint32_t { kExportBmp = 0, kExportJpeg = 1, kExportTga = 2, kExportDds = 4 };

bool LoadTexMapFromDds(TexMap* map, uint32_t loadFlags);
bool CreateDynamicTexMap(TexMap* map, uint32_t width, uint32_t height, bool mips, uint32_t type);
void ReleaseTexMapBeforeReset(TexMap* map);
void RestoreTexMapAfterReset(TexMap* map);
// Releases the map's device texture (a streamed load still in flight keeps
// it alive until its last completion ran).
void ReleaseTexMapDeviceTexture(TexMap* map);

// Surfaces and volumes the caller releases; none on failure.
plat::GpuHandle GetTexMapSurface(const TexMap* map, uint32_t level);
plat::GpuHandle GetTexMapCubeSurface(const TexMap* map, uint32_t face, uint32_t level);
plat::GpuHandle GetTexMapVolumeLevel(const TexMap* map);
uint32_t GetTexMapWidth(const TexMap* map);
uint32_t GetTexMapHeight(const TexMap* map);
uint32_t GetTexMapLevels(const TexMap* map);

bool CopyTexMap(uint32_t sourceLevel, uint32_t destLevel, TexMap* dest, TexMap* source, uint32_t face);
void CopyRenderTargetToTexMap(TexMap* map, uint32_t level, uint32_t face, int x, int y, int width, int height,
                              bool stretch);
void CopyRenderTargetToTexture(Texture* handle);
void CopyRenderTargetRectToTexture(Texture* handle, int x, int y, int width, int height);

bool ReadTexturePixels(uint32_t* destination, uint32_t height, const Texture* handle, uint32_t width);
bool WriteTexturePixels(const uint32_t* source, uint32_t width, const Texture* handle, uint32_t height);
bool ExportTexMap(const TexMap* map, const char* path, uint32_t fileType);
uint32_t GetTexMapMemorySize(const TexMap* map);
// The format's name without prefix for the listed formats, else "unknown".
const char* GetFormatName(uint32_t format);

}  // namespace vk2::rend
