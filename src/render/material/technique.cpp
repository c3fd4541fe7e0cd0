/*
 * Packs material properties into a 32-bit pin word and picks, validates and applies the techniques
 * that match it. A pattern owns its techniques and keeps a parallel list of conditions;
 * SelectTechniques compares each condition with the pin word and validates a matching technique on
 * first use. Validation fetches the shaders and joins their binding tables to the pattern's
 * declarations through the slot map, so BuildSlotMaps has to run before it. ApplyShaders then sets
 * the chosen shaders on the device.
 */
#include "render/material/technique.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "render/device/render_device.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"

namespace vk2::rend {

namespace {

struct PinInfo {
    const char* name;
    uint32_t shift, bits;
};
// The order must follow PinIndex, because the pin number is the index here. The fields fill all 32
// bits without overlap, so widening one means taking bits from another.
constexpr PinInfo kPins[kPinCount] = {
    {"Textured", 0, 1},  {"InfluenceBones", 1, 3}, {"Morph", 4, 1},  {"ViewMode", 5, 1},
    {"Light", 9, 3},     {"ProjLights", 29, 2},    {"ShadowCast", 7, 1}, {"Transparent", 6, 1},
    {"Type", 12, 4},     {"Cubepass", 31, 1},      {"NotDraw", 8, 1},    {"User0", 16, 4},
    {"User1", 20, 4},    {"User2", 24, 2},         {"User3", 26, 2},     {"User4", 28, 1},
};

// The index is the pass number, so "opacity" must stay at 4, the pass a new technique starts with.
constexpr const char* kPassNames[kRenderPassCount] = {
    "shadow",    "cubemap_processing", "image_processing", "depth",  "opacity",      "occlusion",
    "land_details", "projectors",      "decals",           "skydome", "transparency", "heathaze",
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
    // For "Type", 4 bits at shift 12: (16 - 1) << 12 = 0xF000.
    return ((1u << kPins[pin].bits) - 1) << kPins[pin].shift;
}

uint32_t SetPin(uint32_t value, int pin, uint32_t word) {
    uint32_t mask = PinMask(pin);
    if (!mask) return word;
    // Excess bits are dropped, not clamped: 9 stored in "Light" (3 bits at shift 9) is 0x1200,
    // masked with 0xE00 to 0x200, which reads back as 1.
    return (word & ~mask) | ((value << kPins[pin].shift) & mask);
}

// Collects over several calls the mask and value pair that a condition is later compared with; a
// null mask just skips the collecting.
uint32_t SetPinMasked(uint32_t* mask, uint32_t value, uint32_t word, int pin) {
    if (mask) *mask |= PinMask(pin);
    return SetPin(value, pin, word);
}

const char* RenderPassName(int pass) { return pass >= 0 && pass < kRenderPassCount ? kPassNames[pass] : ""; }

int FindRenderPass(const char* name) {
    for (int i = 0; i < kRenderPassCount; ++i)
        if (std::strcmp(kPassNames[i], name) == 0) return i;
    return -1;
}

int32_t ParseBlendCode(const char* w) {
    static const struct {
        const char* word;
        int32_t code;
    } kCodes[] = {{"None", 0},          {"Color", 1},           {"ColorAdd", 1},       {"Alpha", 2},
                  {"PremulAlpha", 3},   {"ColorModulate", 4},   {"ColorModulate2x", 5}, {"ColorAddSmooth", 6},
                  {"AddSqAlpha", 7},    {"Zero", 8}};
    // An unknown word gives the same 0 as "None", so callers cannot tell the two apart.
    for (const auto& c : kCodes)
        if (std::strcmp(c.word, w) == 0) return c.code;
    return 0;
}

int32_t ParseCompareCode(const char* w) {
    static const struct {
        const char* word;
        int32_t code;
    } kCodes[] = {{"Never", 0},   {"Equal", 2},        {"LessEqual", 3}, {"Greater", 4},
                  {"NotEqual", 5}, {"GreaterEqual", 6}, {"Always", 7}};
    for (const auto& c : kCodes)
        if (std::strcmp(c.word, w) == 0) return c.code;
    // No listed word has code 1, so it marks an unknown word.
    return 1;
}

// Letters may come in any order and others are ignored: "rgb" gives 1 | 2 | 4 = 7. "NullShader"
// gets 16, the first bit above the four channels.
int32_t ParseColorWrite(const char* w) {
    if (std::strcmp(w, "NullShader") == 0) return 16;
    int32_t v = 0;
    for (const char* p = w; *p; ++p) {
        if (*p == 'r') v |= 1;
        if (*p == 'g') v |= 2;
        if (*p == 'b') v |= 4;
        if (*p == 'a') v |= 8;
    }
    return v;
}

// ---------------------------------------------------------------------------
// Techniques

void Technique::Init() {
    // The assignment below resets every field, so the link to the owning pattern is saved around
    // it.
    MaterialPattern* keep = pattern;
    *this = Technique{};
    pattern = keep;
    pass = 4;
    techniqueId = TakeTechniqueSortId();
}

// Needs both slots already set, and starts from cleared bindings so that no register of a former
// shader survives.
bool Technique::BindParams() {
    for (TechniqueBinding& b : bindings) b = TechniqueBinding{};
    if (!pattern) return false;
    bool ok = true;
    for (int side = 0; side < 2; ++side) {
        const ShaderEntry* slot = side == 0 ? vertexSlot : pixelSlot;
        if (!slot) continue;
        for (const ShaderBinding& r : ShaderEntryBindings(*slot)) {
            if (r.paramId >= kCommonShaderParamCount) continue;
            // The slot map turns the shader's parameter id into a declaration index, which is also
            // the index into the bindings; 0xFF means the pattern does not declare it.
            uint8_t j = pattern->slotMap[r.paramId].declaration;
            if (j == 0xFF || j >= kMaxPatternDeclarations) {
                // Global parameters need no declaration; another undeclared one fails the result,
                // but the remaining records are still bound.
                if (!IsGlobalShaderParam(r.paramId)) ok = false;
                continue;
            }
            if (side == 0)
                bindings[j].vertexRegister = r.firstRegister;
            else
                bindings[j].pixelRegister = uint8_t(r.firstRegister);
            bindings[j].registerCount = r.registerCount;
        }
    }
    return ok;
}

bool Technique::Validate() {
    MaterialManager* manager = GetMaterialManager();
    bool found = true;
    vertexSlot = manager ? manager->GetShader(vertexName.CStr(), true) : nullptr;
    if (!vertexSlot) {
        found = false;
        vertexSlot = manager ? &manager->DefaultVertexSlot() : nullptr;
    }
    pixelSlot = manager ? manager->GetShader(pixelName.CStr(), false) : nullptr;
    if (!pixelSlot) {
        found = false;
        pixelSlot = manager ? &manager->DefaultPixelSlot() : nullptr;
    }
    // Set even when a shader was missing: the technique then draws with the default slots, and
    // ValidateTechnique does not try it again while the flag stands.
    valid = 1;
    techniqueSortCopy = uint16_t(techniqueId);
    pixelSortCopy = pixelSlot ? uint16_t(pixelSlot->id) : 0;
    // Comes last because it reads the binding tables of the slots chosen above, default ones
    // included.
    bool bound = BindParams();
    return found && bound;
}

void Technique::ApplyShaders() const {
    plat::GpuDevice* device = GetDevice();
    if (!device) return;
    // One slot is enough to skip the direct handles; the stage without a slot is then left as the
    // device has it.
    if (!vertexSlot && !pixelSlot) {
        ++FrameCounters().pixelShaders;
        ++FrameCounters().vertexShaders;
        DeviceLastResult() = device->SetPixelShader(pixelShader);
        DeviceLastResult() = device->SetVertexShader(vertexShader);
        return;
    }
    for (const ShaderEntry* slot : {pixelSlot, vertexSlot}) {
        if (!slot) continue;
        // The stage comes from the vertex bit in the entry's id, not from which of the two slots
        // holds it.
        ++((slot->id & kShaderVertexBit) ? FrameCounters().vertexShaders : FrameCounters().pixelShaders);
        DeviceLastResult() =
            (slot->id & kShaderVertexBit) ? device->SetVertexShader(slot->shader) : device->SetPixelShader(slot->shader);
    }
}

// ---------------------------------------------------------------------------
// Patterns

void MaterialPattern::Init() {
    declarations.clear();
    perMaterial.clear();
    perInstance.clear();
    techniques.clear();
    conditions.clear();
    materials.clear();
    maxInstances = 0;
    for (PatternSlotMap& m : slotMap) m = PatternSlotMap{};
    vertexConditionCount = 0;
    defaultVertexType = 1;
    name.Clear();
}

void MaterialPattern::Destroy() {
    if (!materials.empty()) VK2_ERROR("Not all materials or material instances of pattern '%s' released", name.CStr());
    // Parameters are cleared one by one before the vector drops them. Materials, in contrast, are
    // not owned here and are merely forgotten.
    for (MaterialParamValue& d : declarations) ClearMaterialParam(&d);
    declarations.clear();
    for (Technique* t : techniques) delete t;
    techniques.clear();
    conditions.clear();
    perMaterial.clear();
    perInstance.clear();
    materials.clear();
    materials.shrink_to_fit();
    vertexConditionCount = 0;
}

bool MaterialPattern::ValidateTechnique(int index) {
    if (index < 0 || size_t(index) >= techniques.size() || !techniques[index]) return false;
    Technique* t = techniques[index];
    if (t->valid) return true;
    bool ok = t->Validate();
    // Runs after Validate, which has just rewritten the shader slots and sort copies, so that each
    // listed material updates its key for this technique.
    for (Material* m : materials) m->UpdateTechniqueKey(index);
    return ok;
}

// Goes on after a failure so that every failing technique is logged; one already marked valid
// counts as a success.
bool MaterialPattern::ValidateAll() {
    bool all = true;
    for (size_t i = 0; i < techniques.size(); ++i) {
        if (!ValidateTechnique(int(i))) {
            VK2_ERROR("Validation of technique '%s' in '%s' material fail", "", name.CStr());
            all = false;
        }
    }
    return all;
}

// Compares addresses, removes the first match and keeps the order of the rest; an unlisted
// material changes nothing.
void MaterialPattern::RemoveMaterial(const Material* material) {
    for (size_t i = 0; i < materials.size(); ++i) {
        if (materials[i] == material) {
            materials.erase(materials.begin() + long(i));
            return;
        }
    }
}

uint32_t MaterialPattern::VertexTypeFor(uint32_t pins) const {
    // The first match wins, so order matters. Mask 0xE with value 0x2 accepts pins 0x3, since 0x3
    // & 0xE = 0x2; a zero mask with a zero value accepts every word and hides later conditions.
    for (uint32_t i = 0; i < vertexConditionCount; ++i)
        if ((pins & vertexConditions[i].mask) == vertexConditions[i].value) return vertexConditions[i].vertexType;
    return defaultVertexType;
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
            // An instance parameter gets a slot in both lists. With declaration 0 stored per
            // material and 1 per instance, perMaterial becomes {0, 1} and perInstance {1}, so
            // declaration 1 has material slot 1 and instance slot 0.
            m.instanceSlot = uint8_t(perInstance.size());
            perInstance.push_back(uint8_t(j));
            m.materialSlot = uint8_t(perMaterial.size());
            perMaterial.push_back(uint8_t(j));
        }
    }
}

int SelectTechniques(MaterialPattern& pattern, uint32_t pins, uint16_t* out, int capacity) {
    int n = 0;
    for (size_t i = 0; i < pattern.techniques.size(); ++i) {
        // A technique without a condition gets a zero mask and value, which match any pin word.
        const TechniqueCondition c = i < pattern.conditions.size() ? pattern.conditions[i] : TechniqueCondition{};
        if ((pins & c.mask) != c.value) continue;
        // Checked only after a match, so exactly `capacity` matches log nothing. The error appears
        // once per pattern, as selection may run often.
        if (n == capacity) {
            if (pattern.selectionOverflowLogged) break;
            pattern.selectionOverflowLogged = true;
            VK2_ERROR("More than %d techniques of pattern '%s' apply to pins 0x%08x; the rest is not drawn", capacity,
                      pattern.name.CStr(), pins);
            break;
        }
        // The result is not needed: a failed technique is still listed and draws with whatever
        // slots validation gave it.
        pattern.ValidateTechnique(int(i));
        out[n++] = uint16_t(i);
    }
    return n;
}

}  // namespace vk2::rend
