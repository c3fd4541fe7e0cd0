#include "render/material/technique.h"

#include <cstring>

#include "render/device/render_device.h"

namespace vk2::rend {

namespace {

struct PinInfo {
    const char* name;
    uint32_t shift, bits;
};
constexpr PinInfo kPins[kPinCount] = {
    {"Textured", 0, 1},  {"InfluenceBones", 1, 3}, {"Morph", 4, 1},  {"ViewMode", 5, 1},
    {"Light", 9, 3},     {"ProjLights", 29, 2},    {"ShadowCast", 7, 1}, {"Transparent", 6, 1},
    {"Type", 12, 4},     {"Cubepass", 31, 1},      {"NotDraw", 8, 1},    {"User0", 16, 4},
    {"User1", 20, 4},    {"User2", 24, 2},         {"User3", 26, 2},     {"User4", 28, 1},
};

}  // namespace

int FindPin(const char* name) {
    if (!name) return kPinCount;
    for (int i = 0; i < kPinCount; ++i)
        if (std::strcmp(kPins[i].name, name) == 0) return i;
    return kPinCount;
}

uint32_t PinMask(int pin) {
    if (pin < 0 || pin >= kPinCount) return 0;
    return ((1u << kPins[pin].bits) - 1) << kPins[pin].shift;
}

uint32_t SetPin(uint32_t value, int pin, uint32_t word) {
    uint32_t mask = PinMask(pin);
    if (!mask) return word;
    return (word & ~mask) | ((value << kPins[pin].shift) & mask);
}

uint32_t SetPinMasked(uint32_t* mask, uint32_t value, uint32_t word, int pin) {
    if (mask) *mask |= PinMask(pin);
    return SetPin(value, pin, word);
}

void Technique::ApplyShaders() const {
    plat::GpuDevice* device = GetDevice();
    if (!device) return;
    DeviceLastResult() = device->SetPixelShader(pixelShader);
    DeviceLastResult() = device->SetVertexShader(vertexShader);
}

void MaterialPattern::BuildSlotMaps() {
    perMaterial.clear();
    perInstance.clear();
    for (PatternSlotMap& m : slotMap) m = PatternSlotMap{};
    for (size_t j = 0; j < declarations.size() && j < size_t(kMaxPatternDeclarations); ++j) {
        const MaterialParamValue& d = declarations[j];
        if (d.id >= kCommonShaderParamCount) continue;
        PatternSlotMap& m = slotMap[d.id];
        m.declaration = uint8_t(j);
        if (d.storage == kStorageMaterial) {
            m.materialSlot = uint8_t(perMaterial.size());
            perMaterial.push_back(uint8_t(j));
        } else if (d.storage == kStorageInstance) {
            m.instanceSlot = uint8_t(perInstance.size());
            perInstance.push_back(uint8_t(j));
            m.materialSlot = uint8_t(perMaterial.size());
            perMaterial.push_back(uint8_t(j));
        }
    }
}

int SelectTechniques(const MaterialPattern& pattern, uint32_t pins, uint16_t* out, int capacity) {
    int n = 0;
    for (size_t i = 0; i < pattern.techniques.size() && n < capacity; ++i) {
        const TechniqueCondition c = i < pattern.conditions.size() ? pattern.conditions[i] : TechniqueCondition{};
        if ((pins & c.mask) == c.value) out[n++] = uint16_t(i);
    }
    return n;
}

}  // namespace vk2::rend
