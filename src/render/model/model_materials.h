#pragma once
// What models and render entities ask of the material system: materials
// made from named patterns with their default properties read from a skin
// file, their preparation and release, and pooled material instances.
// They are the material manager's own unless a caller (a tool, a test)
// installs others.
#include <cstdint>

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Material;
struct MaterialInstance;
struct MaterialParamValue;

struct ModelMaterialHooks {
    // A material of the named pattern (the default pattern for an unknown
    // name), its default-property block read from the lexer, with one
    // reference. Null when no material could be made.
    Material* (*createFromPattern)(const char* patternName, Lexan& lexer) = nullptr;
    // A material of the default pattern with one reference.
    Material* (*createDefault)() = nullptr;
    void (*prepare)(Material* material) = nullptr;
    // Drops one reference; the last one destroys the material.
    void (*release)(Material* material) = nullptr;
    // An instance from the pool, initialised from the material, with one
    // reference.
    MaterialInstance* (*takeInstance)(Material* material) = nullptr;
    // Drops one reference; the last one returns it to the pool.
    void (*releaseInstance)(MaterialInstance* instance) = nullptr;
    // The instance's slot of a common parameter, or null.
    MaterialParamValue* (*instanceParam)(MaterialInstance* instance, uint32_t paramId) = nullptr;
};

void SetModelMaterialHooks(const ModelMaterialHooks& hooks);
// The material manager's operations (installed from the start).
ModelMaterialHooks EngineMaterialHooks();
const ModelMaterialHooks& GetModelMaterialHooks();

// Common shader parameter ids the render entity binds.
namespace model_param {
constexpr uint32_t kBonesTransform = 18;
constexpr uint32_t kWorldPosition = 19;
constexpr uint32_t kLightsPos = 20;
constexpr uint32_t kLightsColors = 21;
constexpr uint32_t kLightsSize = 22;
constexpr uint32_t kProjLights = 25;
constexpr uint32_t kProjColors = 26;
constexpr uint32_t kIrradianceCoefs = 27;
constexpr uint32_t kTransparency = 28;
constexpr uint32_t kUserParam0Float = 35;
constexpr uint32_t kProjLightsSamplers = 48;
}  // namespace model_param

}  // namespace vk2::rend
