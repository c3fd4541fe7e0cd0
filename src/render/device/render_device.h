#pragma once
// The render device: the one GPU device of the process and the procedural
// layer around it: creation from the console variables, the choice of
// multisampling and render-target formats, the off-screen scene surfaces,
// device loss and reset with the release and restoration of every
// default-pool resource, the per-frame gate and scene begin, end and
// present, the caches of render and sampler states, the gamma ramp,
// display modes, clears, the viewport and the hardware cursor.
//
// Every device call stores its result in DeviceLastResult(), which the rest
// of the render system reads and logs. The device belongs to one thread at a
// time: ClaimDeviceForThisThread hands it over (and makes the GL context
// current there).
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/gpu/gpu_device.h"

namespace vk2::plat {
class Window;
}

namespace vk2::rend {

// Result codes of the system's own.
constexpr uint32_t kResultNoGpuSystem = 0x88760C1Cu;   // the GPU system could not be created
constexpr uint32_t kResultDeviceRefused = 0x88760C1Du; // the adapter is not supported
constexpr uint32_t kResultInvalidMesh = 0x88760B55u;
constexpr uint32_t kResultInvalidData = 0x88760B59u;

// Bus messages.
constexpr int32_t kMsgDeviceReleasing = 106;  // before a reset releases default-pool resources
constexpr int32_t kMsgDeviceRestored = 107;   // after a successful reset
constexpr int32_t kMsgDeviceClaim = 125;      // the caller is about to use the device

// The render-target format table.
enum RenderTargetFormatSlot : int {
    kFormatAdapter = 0,       // X8R8G8B8: adapter and back buffer
    kFormatSceneColour = 1,   // A16B16G16R16F (lowered when it cannot blend)
    kFormatSceneDepth = 2,    // D24X8
    kFormatTargetDepth = 3,   // D16: depth of render-to-texture
    kFormatDynamic0 = 4,      // 4..8: the dynamic texture types
};
constexpr int kRenderTargetFormatCount = 9;
uint32_t RenderTargetFormat(int slot);

constexpr int kSamplerCacheStages = 10;
constexpr int kSamplerCacheStates = 14;

struct DeviceViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct DisplayModeEntry {
    uint32_t width, height, refreshRate;
};
struct DisplayModeList {
    static constexpr int kMax = 50;
    int count = 0;
    DisplayModeEntry modes[kMax];
};

// Counts for the statistics overlay; the ones whose owners are not built
// stay 0.
struct RenderStats {
    int textureHandles, textureMaps, geometries, indexBuffers, vertexBuffers, materialPatterns,
        shaderTableEntries, pixelShaders, vertexShaders, pixelShaderLookups, vertexShaderLookups,
        techniques, materials, materialExtraReferences;
};

// The device calls of a frame, by kind (the statistics overlay's render
// counters). FrameCounters() is the frame being drawn: counted by the thread
// that holds the device and reset as each frame's scene begins. Readers on
// the main thread use LastFrameCounters(), the copy HandOverFrameCounters()
// takes on the main thread while no render job is outstanding.
struct RenderFrameCounters {
    int dips, dps, tris, renderTargets, textures, pixelShaders, vertexShaders, vertexDecls, renderStates,
        samplerStates, indexBuffers, vertexBuffers, vertexConstants, pixelConstants;
};
RenderFrameCounters& FrameCounters();
void ResetFrameCounters();
void HandOverFrameCounters();
const RenderFrameCounters& LastFrameCounters();

// --- access -------------------------------------------------------------------
plat::GpuDevice* GetDevice();
plat::GpuSystem* GetGpuSystem();
uint32_t& DeviceLastResult();
const plat::GpuCaps& DeviceCaps();
const plat::GpuPresentParams& DevicePresentParams();
bool DeviceInScene();
bool DeviceResetPending();
uint32_t DeviceSampleCount();
uint32_t DeviceMultisampleType();
uint32_t DeviceMultisampleQuality();
const DeviceViewport& CurrentViewport();
// The scene colour target and depth surface, the device's back buffer and
// depth surface (kNoGpuHandle when absent).
plat::GpuHandle SceneColourSurface();
plat::GpuHandle SceneDepthSurface();
plat::GpuHandle BackBufferSurface();
plat::GpuHandle BackBufferDepthSurface();

// Where the GPU system comes from (default: the OpenGL backend). Tests
// install the recording backend here before InitDeviceGlobals.
using GpuSystemFactory = std::function<std::unique_ptr<plat::GpuSystem>()>;
void SetGpuSystemFactory(GpuSystemFactory factory);
// Milliseconds between device creation attempts (50).
void SetDeviceCreateRetryDelay(int milliseconds);

// --- threads ------------------------------------------------------------------
// The thread allowed to use the device (default id: none).
std::thread::id DeviceOwnerThread();
// Records the calling thread as the owner and makes the context current on
// it; the previous owner must have called ReleaseDeviceFromThisThread.
bool ClaimDeviceForThisThread();
void ReleaseDeviceFromThisThread();
// Before the device is used on a thread that does not own it (a script
// making a font in the middle of a frame, while the previous frame's render
// job still holds the device): sends message 125, on which the application
// waits for that job and hands the device to the caller. True when the
// caller owns the device afterwards; without a device, false.
bool SyncDeviceForThisThread();

// --- start and end ------------------------------------------------------------
// Records the owner thread, clears the device globals, resets the matrix
// stacks and creates the GPU system; false (FATAL "Can't create D3D object")
// without one.
bool InitDeviceGlobals(plat::Window* mainWindow = nullptr);
bool CreateDevice(unsigned width, unsigned height, bool fullscreen);
// After the materials are loaded: installs the display change callbacks and
// applies the gamma ramp.
void StartRenderer();
void DestroyDevice();

// --- video mode and device ------------------------------------------------------
// Memory the screen-sized targets (scene colour and depth with their
// samples, back buffer and its depth, the scene's copy and depth textures)
// may take at most, whatever the device has.
constexpr uint64_t kScreenTargetBudget = uint64_t(2) << 30;
// Shrinks width x height, keeping its shape, to the largest size whose
// screen-sized targets with that many samples the device can make: no side
// above the device's largest target, their memory within its memory for
// targets and kScreenTargetBudget. True when the size had to shrink.
bool FitScreenTargetSize(unsigned* width, unsigned* height, const plat::GpuCaps& caps, uint32_t samples);
// A size the device cannot make falls back to the largest it can (one
// warning line names both).
bool SetVideoMode(unsigned width, unsigned height, bool fullscreen);
bool CreateOrResetDevice(unsigned width, unsigned height, bool fullscreen);
bool ResetDevice();
// The frame gate: false while the device is lost or cannot be reset.
bool DeviceTestCooperativeLevel();
bool DeviceBeginScene();
void DeviceEndScene();
void DevicePresent();
void CreateSceneSurfaces();
void ReleaseSceneSurfaces();
bool IsMultisampleSupported(uint32_t sampleType, uint32_t quality);

// --- states and constants ---------------------------------------------------------
void ResetDeviceStateCache();
void SetRenderStateCached(uint32_t value, uint32_t state);
// The cached value of a render state (all bits set: not known).
uint32_t CachedRenderState(uint32_t state);
void SetSamplerStateCached(uint32_t stage, uint32_t state, uint32_t value);
void SetTextureCached(uint32_t stage, plat::GpuHandle texture);
// Sets every stage's texture to none.
void UnbindAllTextures();
void SetVertexConstants(uint32_t first, const float* data, uint32_t count);
void SetPixelConstants(uint32_t first, const float* data, uint32_t count);
void SetViewport(const DeviceViewport& viewport);
void DeviceClear(uint32_t colour, uint32_t flags);

// --- display ----------------------------------------------------------------------
// Entry i of the ramp for the three settings (0..1, 0.5 neutral).
void ComputeGammaRamp(float gamma, float brightness, float contrast, plat::GpuGammaRamp* ramp);
void ApplyGammaRamp(float gamma, float brightness, float contrast);
int EnumDisplayModes(DisplayModeList* list, uint32_t minimumWidth);
// The cursor from level 0 of a device texture (a 32 x 32 A8R8G8B8 image).
bool SetDeviceCursor(plat::GpuHandle deviceTexture, uint32_t hotX, uint32_t hotY);
// Shows or hides the device cursor; the device is told only on a change.
void ShowDeviceCursor(bool show);
// Coordinates of a virtual 1024 x 768 screen.
void SetDeviceCursorPosition(int x, int y);
bool NeedsSoftwareCursor(uint32_t textureWidth, uint32_t textureHeight);

const char* GetDeviceErrorText(uint32_t result);
void GetRenderStats(RenderStats* stats);

}  // namespace vk2::rend
