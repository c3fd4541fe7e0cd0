#pragma once
// The render queue: the scene's draws of a frame, queued once per selected
// technique into the windows of twelve passes (the cube-map pass has one
// per face), and drawn pass by pass at the frame's end, each window sorted
// by its pass's rule, with only what differs between consecutive draws
// changed (technique, material, instance).
//
// Windows are ranges of one array of 16-bit record indices: two sets of 17
// (set 1 is never drawn) and an end window. A full window grows by 64
// entries, moving every later window up.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

struct Geometry;
struct MaterialInstance;

constexpr uint32_t kMaxDrawRecords = 8192;
constexpr uint32_t kQueueIndexCapacity = 24576;
constexpr uint32_t kWindowsPerSet = 17;
constexpr uint32_t kQueueWindows = 2 * kWindowsPerSet + 1;
constexpr uint32_t kWindowGrowth = 64;
constexpr uint32_t kMaxOcclusionQueries = 1024;
constexpr uint16_t kNoOcclusionQuery = 0xFFFF;

struct DrawRecord {
    uint16_t first;
    uint16_t count;
    uint16_t technique;
    uint16_t query;
    uint8_t elementOffset;
    uint8_t order;
    const Geometry* geometry;
    MaterialInstance* instance;
};

struct DrawSortKey {
    uint32_t g, t, ml, mh;
};

// (pass, sub-queue, 0, begin flag, entry count, user value) -> false skips
// the window's drawing and its end call.
using PassCallback = bool (*)(int pass, int subQueue, int zero, bool begin, int entries, void* user);

// --- life ---------------------------------------------------------------------
// At device creation: window layout, counts, callbacks, the command lists
// and the global parameters with the scene textures.
void InitRenderQueue();
void ShutdownRenderQueue();
// The unit quad and the "misc\rect2d" instance (renderer start).
void CreateRenderQueueBuiltIns();
bool RenderQueueReady();
void SetRenderQueueReady(bool ready);
// Scene end: every window empty, no records, cube-face offset 0.
void EmptyRenderQueue();
// Around a device reset.
void ReleaseOcclusionQueries();
void RecreateOcclusionQueries();

// --- queueing -----------------------------------------------------------------
// pinMask / pinValue may be null (no override).
void QueueGeometryDraw(const uint32_t* pinMask, const Geometry* geometry, MaterialInstance* instance, uint32_t first,
                       uint32_t count, float distance, const uint32_t* pinValue, uint32_t elementOffset,
                       uint32_t windowSet, uint32_t order);
// The cube-face offset (0-5) added to the window of every queued draw.
uint32_t& RenderQueueCubeFaceOffset();
uint16_t AllocOcclusionQuery();
void FreeOcclusionQuery(uint16_t number);
uint32_t OcclusionQueryObject(uint16_t number);
void SetPassCallback(int pass, PassCallback callback, void* user);
void RequestRenderQueueDump(const char* fileName);

// --- drawing ------------------------------------------------------------------
void ExecuteRenderQueue();
// The scene's passes draw straight into the texture that the passes after
// them read (the scene back-buffer texture, level 0) when that texture is a
// single-sampled render target of the scene colour target's size and
// format: the copy at the end of the transparency pass would reproduce it
// exactly, so it is left out. A multisampled or differing target keeps the
// copy (which resolves or converts).
bool SceneDrawsIntoItsTexture(const plat::GpuResourceDesc& sceneTarget, const plat::GpuResourceDesc& texture);
// The surface the scene's passes of this frame draw into instead of the
// scene colour target (kNoGpuHandle when they use the target and copy).
plat::GpuHandle SceneTextureDrawSurface();
// When the frame shows the scene as it is (no post effect reads the scene
// texture), the scene's passes may draw straight into the back buffer: it
// must match the scene colour target in size, both single-sampled (formats
// may differ: the copy would only convert the colour).
bool SceneDrawsIntoBackBuffer(const plat::GpuResourceDesc& sceneTarget, const plat::GpuResourceDesc& backBuffer);
// Called while a frame is recorded whose scene is shown as it is (the
// engine's presentation rectangle); cleared by EmptyRenderQueue.
void NoteScenePresentedAsItIs();
// The executing frame's scene was drawn into the back buffer (from the depth
// pass on): its presentation draws nothing.
bool SceneDrawnIntoBackBuffer();
// Screen rectangles (fractions of the screen from its top left: left, top,
// right, bottom) that this frame's interface covers with fully opaque
// pixels, noted while the frame is recorded. Where the scene is shown as it
// is and fills the back buffer, its opacity pass starts with the depth at
// the near plane over the pixels wholly inside them, so nothing of the
// scene is shaded there. The largest kMaxOpaqueScreenRects are kept (one
// inside a kept one adds nothing); EmptyRenderQueue drops them, and
// ForgetOpaqueScreenRects drops them and takes no more for the frame (the
// command lists call it where a frame copies its target, a screenshot's
// copy among them, or draws into a texture: those keep every pixel).
constexpr uint32_t kMaxOpaqueScreenRects = 8;
struct OpaqueScreenRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
void NoteOpaqueScreenRect(float left, float top, float right, float bottom);
void ForgetOpaqueScreenRects();
uint32_t OpaqueScreenRectCount();
OpaqueScreenRect OpaqueScreenRectAt(uint32_t index);
// How many rectangles the last executed frame pre-filled (0 when its scene
// could not use them).
uint32_t OpaqueScreenRectsApplied();
// The unit quad drawn with the instance and no pin override.
void DrawFullscreenQuad(MaterialInstance* instance);
const Geometry* RenderQueueUnitQuad();
MaterialInstance* RenderQueueRect2DInstance();
// The line geometry and the "misc\debug" instance of the debug records.
Geometry* RenderQueueDebugLines();
MaterialInstance* RenderQueueDebugInstance();

// --- inspection -----------------------------------------------------------------
uint32_t RenderQueueRecordCount();
const DrawRecord& RenderQueueRecord(uint32_t index);
const DrawSortKey& RenderQueueKey(uint32_t index);
float RenderQueueDistance(uint32_t index);
// Window w of 0..34: begin, end (one past the last entry) and the entries.
uint32_t RenderQueueWindowBegin(uint32_t window);
uint32_t RenderQueueWindowEnd(uint32_t window);
const uint16_t* RenderQueueIndices();
// The window of a pass's first sub-queue within a set.
uint32_t RenderPassWindow(int pass);
uint32_t RenderPassSubQueues(int pass);

}  // namespace vk2::rend
