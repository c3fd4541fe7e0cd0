/*
 * Creates, fills and reference-counts the landscape's materials on top of the general material
 * calls. A caller makes a material, puts textures and float4 values into its slots by parameter
 * id, then makes instances of it that each carry a sector origin. The setters look up the slot
 * first and do nothing when the material or the slot is missing, so calls can follow one another
 * without a test after each.
 */
#include "world/landscape/land_materials.h"

#include <cstring>

#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend {

namespace land_param {
namespace {
uint32_t Id(const char* name) { return FindCommonShaderParam(name, uint32_t(std::strlen(name))); }
}  // namespace
uint32_t Float() { return Id("UserParam0_Float"); }
uint32_t Origin() { return Id("UserParam0_Float4"); }
uint32_t Lightmap() { return Id("LightmapSampler"); }
uint32_t Colormap() { return Id("ColormapSampler"); }
uint32_t Diffuse() { return Id("DiffuseSampler"); }
uint32_t Normal() { return Id("NormalSampler"); }
uint32_t Specular() { return Id("UserSampler1"); }
uint32_t Parallax() { return Id("UserSampler2"); }
uint32_t SpecPower() { return Id("SpecPower"); }
uint32_t ParallaxScaleBias() { return Id("ParallaxScaleBias"); }
}  // namespace land_param

Material* MakeLandMaterial() {
    MaterialPattern* pattern = FindMaterialPattern("landscape");
    Material* m = pattern ? CreateMaterialFromPattern(pattern) : nullptr;
    if (m) m->refCount.fetch_add(1);
    return m;
}

void ReleaseLandMaterial(Material* m) {
    // fetch_sub returns the count from before the drop: with one reference left it gives 1, and 1
    // - 1 = 0 destroys the material.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

void SetLandTexture(Material* m, uint32_t param, const char* path, uint32_t flags) {
    MaterialParamValue* slot = m ? m->GetParam(param) : nullptr;
    if (!slot) return;
    Texture* t = LoadTextureFromFile(path, flags);
    // When no texture comes back, the slot keeps what it held.
    if (t) SetMaterialParamTexture(slot, t);
}

void CopyLandTexture(Material* to, const Material* from, uint32_t param) {
    MaterialParamValue* dst = to ? to->GetParam(param) : nullptr;
    const MaterialParamValue* src = from ? const_cast<Material*>(from)->GetParam(param) : nullptr;
    if (!dst || !src) return;
    if (Texture* t = MaterialParamTexture(*src)) SetMaterialParamTexture(dst, t);
}

void SetLandParams(Material* m, uint32_t param, const float* values, uint32_t count) {
    MaterialParamValue* slot = m ? m->GetParam(param) : nullptr;
    if (!slot) return;
    // Two or more float4 values always take the array setter; a single one does so only if the
    // slot is itself an array.
    if (count == 1 && slot->type != kValueFloat4Array)
        SetMaterialParamFloat4(slot, values);
    else
        SetMaterialParamFloat4Array(slot, values, count);
}

MaterialInstance* MakeLandInstance(Material* m, const float origin[4]) {
    if (!m) return nullptr;
    MaterialInstance* i = CreateMaterialInstance(m);
    if (!i) return nullptr;
    // The caller owns this reference and gives it back with ReleaseInstanceRef.
    AddInstanceRef(i);
    if (MaterialParamValue* slot = i->GetParam(land_param::Origin())) SetMaterialParamFloat4(slot, origin);
    return i;
}

void SetLandLighting(Material* m, uint32_t variant) {
    if (m) m->pinWord = SetPin(variant, kPinType, m->pinWord);
}

}  // namespace vk2::rend
