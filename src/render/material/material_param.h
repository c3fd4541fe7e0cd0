#pragma once
// Material parameter values: the 32-byte value slots of pattern
// declarations, materials and material instances, their setters, copies,
// the declaration grammar of pattern files and the upload into shader
// registers. Named after the 51 common shader parameters.
#include <cstdint>

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Texture;
struct ValueTable;

// Common shader parameter ids (the rows of the common parameter table).
enum CommonShaderParamId : uint32_t {
    kParamViewMatrixInv = 0,
    kParamViewProjMatrix = 1,
    kParamViewerPos = 2,
    kParamGlobalTime = 3,
    kParamScreenSize = 4,
    kParamFogTerm = 5,
    kParamFogColor = 6,
    kParamLightDir = 7,
    kParamSpecularColor = 8,
    kParamProjectionData = 9,
    kParamFalloffDist = 10,
    kParamShadowMatrix = 11,
    kParamShadowProps = 12,
    kParamDepthSampler = 13,
    kParamShadowMapSampler = 14,
    kParamShadowMapSampler2 = 15,
    kParamBackBufferSampler = 16,
    kParamBonesTransform = 18,
    kParamUserParam0Float4 = 29,
    kParamUserParam1Float4 = 30,
    kParamArrayParam = 32,  // the float4 array recorder's parameter
    kParamDiffuseSampler = 39,
    kParamAmbOcclSampler = 45,
    kCommonShaderParamCount = 51,  // also "none"
};

struct CommonShaderParam {
    const char* name;
    uint32_t nameLength;
    bool global;
    uint32_t type;
};
// Rows 0..50 and the terminator row "UNDEF_PARAM" (51).
const CommonShaderParam& GetCommonShaderParam(uint32_t id);
// Id 0-50 of the name (exact, case-sensitive), 51 when absent.
uint32_t FindCommonShaderParam(const char* name, uint32_t length);
inline bool IsGlobalShaderParam(uint32_t id) { return id < kCommonShaderParamCount && GetCommonShaderParam(id).global; }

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
        struct {
            float scale, offset, start;
        } table;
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
void SetMaterialParamTextureArray(MaterialParamValue* slot, Texture* const* textures, uint32_t count);
// Frees what the slot owns and drops its texture references; data := null.
void ClearMaterialParam(MaterialParamValue* slot);
// Clears the destination and makes it share the source's value (texture
// handles gain a reference; a table-driven float restarts now).
void CopyMaterialParam(MaterialParamValue* destination, const MaterialParamValue& source);
// Makes sure the slot's texture, or each of its array, is loaded.
void EnsureMaterialParamTextures(MaterialParamValue* slot);
// The texture of a texture slot (null for other types).
Texture* MaterialParamTexture(const MaterialParamValue& slot);
// Writes the slot into the registers the binding names (element offset k).
void UploadMaterialParam(const TechniqueBinding& binding, const MaterialParamValue& slot, uint32_t k);

// --- declarations in pattern files -------------------------------------------------
// After "param": the common name and an optional "{ ... }" block; false on
// an unknown name, a failed table default or an unterminated block.
bool ParseMaterialParamDecl(MaterialParamValue* slot, Lexan& lexer);
// A "{ default / sampler / samplers_array ... }" value block (material
// default properties).
bool ParseMaterialParamValue(MaterialParamValue* slot, Lexan& lexer);
constexpr uint32_t kMaxSamplersInArray = 10;

// The render time in seconds, set once per frame by the application
// before anything is drawn; table-driven values and GlobalTime read it.
float& RenderTime();

// The value tables material parameters follow: the material manager's
// table map, linked in by the manager (without one, lookups find nothing).
struct ValueTableLink {
    ValueTable* (*find)(const char* name) = nullptr;
    float (*evaluate)(const ValueTable* table, float x) = nullptr;
};
ValueTableLink& GetValueTableLink();

}  // namespace vk2::rend
