#pragma once
// Material patterns and their techniques: the pins of the 32-bit pin word,
// the technique record (render-state overrides, shader variants, register
// bindings, pass), the pattern record read from a ".mmp" file, and the
// selection of the techniques whose conditions match a pin word.
// Patterns are loaded and kept by name by the material manager
// (material_manager.h); the grammar is in pattern_parse.cpp.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "platform/gpu/gpu_types.h"
#include "render/material/material_param.h"
#include "render/material/shader_table.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Material;
struct MaterialPattern;

enum PinIndex : int {
    kPinTextured = 0,
    kPinInfluenceBones = 1,
    kPinMorph = 2,
    kPinViewMode = 3,
    kPinLight = 4,
    kPinProjLights = 5,
    kPinShadowCast = 6,
    kPinTransparent = 7,
    kPinType = 8,
    kPinCubepass = 9,
    kPinNotDraw = 10,
    kPinUser0 = 11,
    kPinUser1 = 12,
    kPinUser2 = 13,
    kPinUser3 = 14,
    kPinUser4 = 15,
    kPinCount = 16,  // also "no pin"
};

// 0..15, or 16 for a name that is no pin (exact, case-sensitive).
int FindPin(const char* name);
// The bit mask of a pin's field (0 for a bad index).
uint32_t PinMask(int pin);
// Stores the value, cut to the pin's field, into the word.
uint32_t SetPin(uint32_t value, int pin, uint32_t word);
// As SetPin, and ORs the pin's field mask into *mask.
uint32_t SetPinMasked(uint32_t* mask, uint32_t value, uint32_t word, int pin);

constexpr int kMaxPatternDeclarations = 23;
constexpr int kMaxSelectedTechniques = 5;
constexpr int kMaxVertexConditions = 16;
constexpr int kRenderPassCount = 12;
constexpr uint32_t kPatternNameCapacity = 31;
constexpr uint32_t kShaderVariantNameCapacity = 147;
using PatternName = FixedString<kPatternNameCapacity>;
using ShaderVariantName = FixedString<kShaderVariantNameCapacity>;

// Pass names in pass order ("shadow" ... "heathaze"); -1 for another name.
const char* RenderPassName(int pass);
int FindRenderPass(const char* name);

struct Technique {
    MaterialPattern* pattern = nullptr;
    ShaderVariantName vertexName;
    ShaderVariantName pixelName;
    // The shader table entries validation fetched (or the manager's
    // default ones).
    const ShaderEntry* vertexSlot = nullptr;
    const ShaderEntry* pixelSlot = nullptr;
    // Shaders set directly (drawing without a shader table): used when
    // the technique has no slots.
    plat::GpuHandle vertexShader = plat::kNoGpuHandle;
    plat::GpuHandle pixelShader = plat::kNoGpuHandle;
    int32_t stateValues[16] = {};
    uint32_t stateMask = 0;  // bit i: tracked state i is set by the technique
    TechniqueBinding bindings[kMaxPatternDeclarations];
    uint8_t valid = 0;
    uint32_t pass = 4;
    uint16_t pixelSortCopy = 0;
    uint16_t techniqueSortCopy = 0;
    uint32_t techniqueId = 0;

    // Zero record, pass 4 (opacity), technique id from the counter.
    void Init();
    // Fetches the shaders (default ones when missing), fills the bindings
    // and sets the valid flag; true only when both shaders were found and
    // every non-global parameter they read is declared.
    bool Validate();
    bool BindParams();
    // Sets the pixel shader, then the vertex shader; results go to the
    // device's last result.
    void ApplyShaders() const;
};

struct TechniqueCondition {
    uint32_t value = 0;
    uint32_t mask = 0;
};

struct PatternSlotMap {
    uint8_t declaration = 0xFF;
    uint8_t materialSlot = 0xFF;
    uint8_t instanceSlot = 0xFF;
};

struct VertexCondition {
    uint32_t value = 0, mask = 0, vertexType = 0;
};

struct MaterialPattern {
    std::vector<MaterialParamValue> declarations;
    std::vector<uint8_t> perMaterial;  // declaration indices
    std::vector<uint8_t> perInstance;
    std::vector<Technique*> techniques;
    std::vector<TechniqueCondition> conditions;
    uint8_t maxInstances = 0;
    std::vector<Material*> materials;
    PatternSlotMap slotMap[kCommonShaderParamCount];
    uint32_t vertexConditionCount = 0;
    VertexCondition vertexConditions[kMaxVertexConditions];
    uint32_t defaultVertexType = 1;
    PatternName name;
    bool selectionOverflowLogged = false;

    // Clears the record: slot maps none, default vertex type 1.
    void Init();
    // Parses a pattern file under the name. Techniques are validated on
    // first selection.
    bool Load(const char* patternName, Lexan& lexer);
    // Parses the file again into the existing record; techniques valid
    // before are validated again.
    bool Reload(Lexan& lexer);
    // Frees declarations, techniques and lists (warns about materials
    // still listed).
    void Destroy();
    bool ValidateAll();
    bool ValidateTechnique(int index);
    void RemoveMaterial(const Material* material);
    // The vertex type of the first conditional type that applies, else the
    // default one.
    uint32_t VertexTypeFor(uint32_t pins) const;

    // Builds the per-material and per-instance lists and the slot map from
    // the declarations' storage classes.
    void BuildSlotMaps();
};

// Appends the index of every technique whose condition applies to the pin
// word (in index order, at most `capacity`; each is validated first) and
// returns how many.
int SelectTechniques(MaterialPattern& pattern, uint32_t pins, uint16_t* out, int capacity);

// The texts of the render-state keywords (used by the grammar and tests).
int32_t ParseBlendCode(const char* word);
int32_t ParseCompareCode(const char* word);
int32_t ParseColorWrite(const char* word);

}  // namespace vk2::rend
