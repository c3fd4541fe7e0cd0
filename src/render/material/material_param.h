#pragma once
// Material parameter values: the 32-byte value slots of pattern
// declarations, materials and material instances, and their upload into
// shader registers. Named after the 51 common shader parameters.
#include <cstdint>

namespace vk2::rend {

struct Texture;

// Common shader parameter ids used by the render commands (the full table of
// 51 names belongs to the material parameters).
enum CommonShaderParamId : uint32_t {
    kParamScreenSize = 4,
    kParamUserParam0Float4 = 29,
    kParamUserParam1Float4 = 30,
    kParamArrayParam = 32,  // the float4 array recorder's parameter
    kParamDiffuseSampler = 39,
    kParamAmbOcclSampler = 45,
    kCommonShaderParamCount = 51,  // also "none"
};

enum MaterialValueType : uint32_t {
    kValueBool = 0,
    kValueInt = 1,
    kValueFloat = 2,
    kValueFloat4 = 3,
    kValueFloat4Array = 4,
    kValueTexture = 5,
    kValueTextureArray = 6,
    kValueTable = 7,
};

enum MaterialStorage : uint32_t {
    kStorageGlobal = 0,
    kStorageConstant = 1,
    kStorageMaterial = 2,
    kStorageInstance = 3,
};

struct MaterialParamValue {
    uint32_t id = kCommonShaderParamCount;
    uint32_t type = kValueBool;
    uint32_t storage = kStorageConstant;
    union Inline {
        uint8_t b;
        int32_t i;
        float f;
        float f4[4];
        struct {
            float* values;  // own heap array of count float4
            uint32_t count, capacity, stride;
        } array;
        struct {
            Texture** elements;  // own heap array
            uint32_t count, capacity, stride;
        } textures;
    } inl = {};
    // Where the value is read: the inline area, a float4 array (own or
    // borrowed), a texture handle or a texture pointer array; null for none.
    const void* data = nullptr;
    // Element count of borrowed float4 data (render command values).
    uint32_t borrowedCount = 0;
};

struct TechniqueBinding {
    uint16_t vertexRegister = 0xFFFF;
    uint8_t pixelRegister = 0xFF;
    uint8_t registerCount = 0;
};

void SetMaterialParamFloat(MaterialParamValue* slot, float value);
void SetMaterialParamFloat4(MaterialParamValue* slot, const float value[4]);
void SetMaterialParamFloat4Array(MaterialParamValue* slot, const float* values, uint32_t count);
// Points the slot at float4 data it does not own (valid until the next swap
// of the render command lists).
void BorrowMaterialParamFloat4Array(MaterialParamValue* slot, const float* values, uint32_t count);
void SetMaterialParamTexture(MaterialParamValue* slot, Texture* texture);
void SetMaterialParamTextureElement(MaterialParamValue* slot, Texture* texture, uint32_t index);
// Frees what the slot owns and drops its texture references; data := null.
void ClearMaterialParam(MaterialParamValue* slot);
// Writes the slot into the registers the binding names (element offset k).
void UploadMaterialParam(const TechniqueBinding& binding, const MaterialParamValue& slot, uint32_t k);

}  // namespace vk2::rend
