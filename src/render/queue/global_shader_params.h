#pragma once
// The global shader parameters (common parameters 0-16): records computed
// from the view and projection stack tops, the viewport, the clocks and the
// lighting and fog console variables, or set by scene rendering; their
// register bindings read from the section of "global.fx" between
// "/**BEGIN_GLOBAL_PARAMS**/" and "/**END_GLOBAL_PARAMS**/"; and the four
// scene textures ("depth", "backBuffer", "shadowMap1", "shadowMap2") with
// their sizes and recreation, together with the change callbacks of the
// render options.
#include <cstdint>

#include "render/material/material_param.h"

namespace vk2 {
class CVar;
}

namespace vk2::rend {

struct Texture;

constexpr uint32_t kGlobalParamRecords = 17;
constexpr uint32_t kGlobalParamBindings = 15;

enum SceneTextureIndex : int {
    kSceneDepth = 0,
    kSceneShadowMap1 = 1,
    kSceneShadowMap2 = 2,
    kSceneBackBuffer = 3,
};

// At queue start: declares the records, clears the bindings and creates
// the scene textures at 4 x 4.
void InitGlobalShaderParams();
// Clears the records (releasing the scene textures they hold).
void ShutdownGlobalShaderParams();

// Part of the renderer's start: reads the bindings (when the material
// manager is initialised), saves the sizes, sets the ready flag and makes
// the scene targets real.
void ReadGlobalParamSection();
// Reads the bindings from the text of a global.fx file.
void ParseGlobalParamSection(const char* text, uint32_t size);
void CreateSceneTargets(bool screenTargets, bool shadowTargets);
// The screen targets for a size and split-screen mode (bit 0 halves the
// depth width, bit 1 its height).
void CreateScreenTargets(uint32_t width, uint32_t height, uint32_t splitMode);
// After a device reset.
void RestoreSceneTargets();

// Computes the records and uploads the dirty ones through their bindings.
void UpdateGlobalShaderParams();
// The kernel clock as the frame's render job reads it (the time and frame
// count of GlobalTime): taken on the main thread when the frame is
// recorded, because the main thread moves the clock on while the job draws,
// whichever thread runs the job. Frames drawn outside a job read the clock
// itself: the job lets go of the copy when it ends.
void CaptureFrameClock();
void ReleaseFrameClock();
void SetShadowProps(const float value[4]);
void SetShadowMatrix(const float rows[16]);
void UnbindShadowMapSampler();

bool GlobalParamsReady();
void SetGlobalParamsReady(bool ready);
const MaterialParamValue& GlobalParamRecord(uint32_t id);
const TechniqueBinding& GlobalParamBinding(uint32_t id);
Texture* SceneTexture(int index);
// Counts every (re)creation of the scene targets: contents drawn into one
// of them earlier are gone once it changes.
uint32_t SceneTargetsGeneration();

// Installs the change callbacks of the render options on their variables.
void InstallRenderOptionCallbacks();
bool OnRenderSettingChanged(CVar* variable, uint32_t userData);
bool OnDebugShadingChanged(CVar* variable, uint32_t userData);
bool OnShaderQualityChanged(CVar* variable, uint32_t userData);
bool OnSplitScreenModeChanged(CVar* variable, uint32_t userData);

// Bus message posted when the split-screen mode changes.
constexpr int32_t kMsgSplitScreenChanged = 50035;

}  // namespace vk2::rend
