#pragma once
// The landscape's material helpers: materials of the "landscape" pattern,
// their parameters by common id, and the per-sector instances.
#include <cstdint>

namespace vk2::rend {

struct Material;
struct MaterialInstance;

constexpr uint32_t kDefaultMudColor = 0xFF7F7F7Fu;
constexpr uint32_t kDefaultEffectsColor = 0x7F7F7F7Fu;

namespace land_param {
uint32_t Float();        // UserParam0_Float: two float4 of grid constants
uint32_t Origin();       // UserParam0_Float4: the sector origin
uint32_t Lightmap();
uint32_t Colormap();
uint32_t Diffuse();
uint32_t Normal();
uint32_t Specular();     // UserSampler1
uint32_t Parallax();     // UserSampler2
uint32_t SpecPower();
uint32_t ParallaxScaleBias();
}  // namespace land_param

// A new material of the "landscape" pattern holding one reference; null
// without a material manager.
Material* MakeLandMaterial();
// Drops the reference; the last one destroys the material.
void ReleaseLandMaterial(Material* material);
// Loads the texture into the material's sampler slot (no slot: nothing).
void SetLandTexture(Material* material, uint32_t param, const char* path, uint32_t loadFlags);
// Copies the texture of one material's slot into another's.
void CopyLandTexture(Material* to, const Material* from, uint32_t param);
void SetLandParams(Material* material, uint32_t param, const float* values, uint32_t float4Count);
// A referenced instance of the material with its origin in UserParam0_Float4.
MaterialInstance* MakeLandInstance(Material* material, const float origin[4]);
// The material's lighting variant (pin Type).
void SetLandLighting(Material* material, uint32_t variant);

}  // namespace vk2::rend
