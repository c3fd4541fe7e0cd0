// The scene's render resources: made once after the render device exists,
// released at shutdown.
#include <cstdint>

#include "core/console/cvar_table.h"
#include "render/device/render_device.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/model/model_manager.h"
#include "render/queue/global_shader_params.h"
#include "render/texture/texture.h"
#include "world/drawing/frame_scratch.h"
#include "world/drawing/projectors.h"
#include "world/drawing/static_draw.h"
#include "world/scene.h"
#include "world/scene_pass_callback.h"
#include "world/scene_render_bridge.h"

namespace vk2::rend {

namespace {

// An instance of the named pattern with one reference, or null.
MaterialInstance* MakeInstance(const char* pattern) {
    // Null is an accepted result here: ChangeFlagWord, BindTexture, Drop and BlurInto all test for
    // it.
    if (!GetMaterialManager()) return nullptr;
    Material* material = CreateMaterialFromPattern(FindMaterialPattern(pattern));
    MaterialInstance* instance = CreateMaterialInstance(material);
    if (instance) AddInstanceRef(instance);
    return instance;
}

// Clears and sets bits of an instance's flag word; a change makes it choose
// its technique again.
void ChangeFlagWord(MaterialInstance* instance, uint32_t clear, uint32_t set) {
    if (!instance) return;
    // Clearing comes before setting, so a bit named in both masks ends up set. With clear 0xA000
    // and set 0x5000, a word of 0xF000 becomes 0x5000, and the bits below 0x1000 keep their
    // values.
    const uint32_t word = (instance->pinWord & ~clear) | set;
    if (word != instance->pinWord) {
        instance->pinWord = word;
        instance->stamp = 255;
    }
}

void BindTexture(MaterialInstance* instance, Texture* texture) {
    if (!instance || !texture) return;
    if (MaterialParamValue* slot = instance->GetParam(kParamDiffuseSampler)) SetMaterialParamTexture(slot, texture);
}

// Takes the reference that Drop later gives back; null passes through, so a creation call can be
// wrapped directly.
Texture* Hold(Texture* texture) {
    if (texture) AddTextureRef(texture);
    return texture;
}

// The pointer comes by reference and is nulled, so dropping the same holder twice releases it
// once.
void Drop(Texture*& texture) {
    if (texture) ReleaseTexture(texture);
    texture = nullptr;
}

void Drop(MaterialInstance*& instance) {
    if (instance) ReleaseInstanceRef(instance);
    instance = nullptr;
}

void ResetViewSet(ViewSet& views) {
    views = ViewSet{};
}

}  // namespace

namespace Scene {

// The pointer is borrowed: no reference is added for the caller, and Shutdown nulls the field.
Texture* GetHeatHazeTexture() { return GetSceneState().heatHaze; }

bool InitRender() {
    SceneState& s = GetSceneState();
    // Made once; a second call would leak the first resources.
    if (s.renderReady) return true;
    // Also forgets any shadow map kept for reuse, so the first shadow pass after this draws a new
    // one.
    InstallPassCallback();
    s.waterZones.Clear();
    s.waterLevels.clear();
    // Integer halving drops an odd pixel (1921 gives 960); HeatHaze scales its viewport by the
    // texture's real size.
    const uint32_t width = uint32_t(cvars::r_width.GetInt()) / 2;
    const uint32_t height = uint32_t(cvars::r_height.GetInt()) / 2;
    s.heatHaze = Hold(CreateDynamicTexture("HeatHaze", width, height, 4, false));
    if (s.heatHaze) SetTextureSamplerState(s.heatHaze, 1, 1);
    // CubemapEnd reads this variable again for the rectangle it copies, so it must keep this value
    // while the slices live.
    const uint32_t cube = uint32_t(cvars::g_cubemapResolution.GetInt());
    s.cubemapSlice = Hold(CreateDynamicTexture("CubemapSlice", cube, cube, 4, false));
    s.cubemapSlice2 = Hold(CreateDynamicTexture("CubemapSlice2", cube, cube, 1, true));
    s.reflectionTexture = Hold(LoadTextureFromFile("textures/cubemaps/reflection_for_dynamics", 2));

    s.rect2d = MakeInstance("misc/rect2d");
    ChangeFlagWord(s.rect2d, 0xA000, 0x5000);
    // Must follow the slice's creation, since BindTexture skips a null texture.
    BindTexture(s.rect2d, s.cubemapSlice2);
    s.overlay = MakeInstance("posteffects/overlay");
    ChangeFlagWord(s.overlay, 0xF000, 0);
    BindTexture(s.overlay, SceneTexture(kSceneBackBuffer));

    ResetItems();
    RewindFrameScratch();
    ResetReflectionRedirect();
    // One instance for each blur direction, as BlurInto writes the direction and source texture
    // into the instance it draws with.
    if (GetDevice() && GetGpuSystem()) {
        s.shadowBlur[0] = MakeInstance("shadowblur");
        s.shadowBlur[1] = MakeInstance("shadowblur");
    }
    ResetViewSet(s.workingViews);
    ResetViewSet(s.publishedViews);
    ComputeWorldBounds();
    SetRenderScene(&GetSceneRenderBridge());
    s.renderReady = true;
    return true;
}

void Shutdown() {
    SceneState& s = GetSceneState();
    // Goes first, so no pass can begin on targets that are released below.
    RemovePassCallback();
    Unload();
    delete[] s.occluderBuffer;
    s.occluderBuffer = nullptr;
    s.occluderCapacity = 0;
    Drop(s.heatHaze);
    Drop(s.cubemapSlice);
    Drop(s.cubemapSlice2);
    Drop(s.reflectionTexture);
    Drop(s.frameTextures[0]);
    Drop(s.frameTextures[1]);
    Drop(s.rect2d);
    Drop(s.overlay);
    Drop(s.shadowBlur[0]);
    Drop(s.shadowBlur[1]);
    for (RenderModel* model : s.zoneModels) ReleaseModelReference(model);
    s.zoneModels.clear();
    ShutdownItems();
    ResetProjectors();
    // Another scene set in the meantime stays in place.
    if (GetRenderScene() == &GetSceneRenderBridge()) SetRenderScene(nullptr);
    GetSceneRenderBridge().ClearDraws();
    GetSceneRenderBridge().FreeLightBlocks();
    FreeFrameScratch();
    // Lets a later InitRender build everything again.
    s.renderReady = false;
}

}  // namespace Scene

}  // namespace vk2::rend
