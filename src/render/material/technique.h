#pragma once
// Techniques and the parts of material patterns that drawing needs: the
// pins of the 32-bit pin word, the technique record (render-state overrides,
// shaders, register bindings, pass) and the selection of the techniques
// whose conditions match a pin word. Loading patterns from ".mmp" files,
// validation against the shader cache and the material manager build on
// these records.
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "render/material/material_param.h"

namespace vk2::rend {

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

struct Technique {
    MaterialPattern* pattern = nullptr;
    // The shaders the technique draws with (filled by validation).
    plat::GpuHandle vertexShader = plat::kNoGpuHandle;
    plat::GpuHandle pixelShader = plat::kNoGpuHandle;
    int32_t stateValues[16] = {};
    uint32_t stateMask = 0;  // bit i: tracked state i is set by the technique
    TechniqueBinding bindings[kMaxPatternDeclarations];
    uint8_t valid = 0;
    uint32_t pass = 4;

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

struct MaterialPattern {
    std::vector<MaterialParamValue> declarations;
    std::vector<uint8_t> perMaterial;  // declaration indices
    std::vector<uint8_t> perInstance;
    std::vector<Technique*> techniques;
    std::vector<TechniqueCondition> conditions;
    PatternSlotMap slotMap[kCommonShaderParamCount];

    // Builds the per-material and per-instance lists and the slot map from
    // the declarations' storage classes.
    void BuildSlotMaps();
};

// Appends the index of every technique whose condition applies to the pin
// word (in index order, at most `capacity`) and returns how many.
int SelectTechniques(const MaterialPattern& pattern, uint32_t pins, uint16_t* out, int capacity);

}  // namespace vk2::rend
