/*
 * Owns the GPU system and device, the scene render targets and a cache of device states, all kept
 * in one g_device record. InitDeviceGlobals creates the system, CreateDevice the device and what
 * depends on it, StartRenderer installs the variable callbacks, and DestroyDevice takes it all
 * down. Mode changes pass through SetVideoMode and CreateOrResetDevice, which creates a device or
 * resets the existing one. Drawing is bracketed by DeviceBeginScene, DeviceEndScene and
 * DevicePresent, with state writes filtered by the cache between them. Device calls need the
 * calling thread to hold the device, which the claim functions arrange through messages.
 */
#include "render/stats/render_stats.h"
#include "render/device/render_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "core/text/tokenizer.h"
#include "platform/window/window.h"
#include "render/commands/debug_draw.h"
#include "render/commands/global_params.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/device/device_features.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/material/material_manager.h"
#include "render/queue/deferred_release.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/render_to_texture.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

using plat::GpuHandle;
using plat::kNoGpuHandle;

// The device is declared after the system, so member destruction, which runs in reverse order,
// also ends the device before the system that made it. InitDeviceGlobals and DestroyDevice keep
// the same order by hand.
struct DeviceGlobals {
    std::unique_ptr<plat::GpuSystem> system;
    std::unique_ptr<plat::GpuDevice> device;
    plat::Window* window = nullptr;
    plat::GpuCaps caps;
    plat::GpuPresentParams present;
    bool inScene = false;
    // True from the moment ResetDevice has released the resources until a Reset has succeeded and
    // they are restored. It survives failed attempts, so a retry does not release twice.
    bool resetPending = false;
    GpuHandle sceneColour = kNoGpuHandle, sceneDepth = kNoGpuHandle;
    GpuHandle backBuffer = kNoGpuHandle, backDepth = kNoGpuHandle;
    uint32_t msaaType = 0, msaaQuality = 0, sampleCount = 1;
    DeviceViewport viewport;
    // Last values handed to the device, used to skip repeated writes. ResetDeviceStateCache fills
    // both state arrays with 0xFFFFFFFF, which stands for "not known", and the texture slots with
    // the null handle.
    uint32_t renderStates[plat::kGpuRenderStateCount];
    uint32_t samplerStates[kSamplerCacheStages][kSamplerCacheStates];
    GpuHandle textures[kSamplerCacheStages];
    bool callbacksInstalled = false;
};

DeviceGlobals g_device;
// Written by nearly every device call here, so a result has to be read before the next call
// replaces it.
uint32_t g_lastResult = plat::GPU_OK;
uint32_t g_formats[kRenderTargetFormatCount];
bool g_formatsFilled = false;
GpuSystemFactory g_factory;
int g_retryDelayMs = 50;
// Guards g_owner only, not the device. A default-constructed id means that no thread is recorded
// as holder.
std::mutex g_ownerMutex;
std::thread::id g_owner;

// Does nothing when there is no bus, so callers that depend on an answer must check the outcome
// themselves, as SyncDeviceForThisThread does.
void SendMessage(int32_t id) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, 0, 0});
}

// The list is positional: an entry's place is its slot number, so it has to stay in step with the
// slot constants. CreateOrResetDevice may later lower some entries.
void FillFormatTable() {
    const uint32_t formats[kRenderTargetFormatCount] = {
        plat::FMT_X8R8G8B8, plat::FMT_A16B16G16R16F, plat::FMT_D24X8,        plat::FMT_D16,          plat::FMT_A8R8G8B8,
        plat::FMT_A16B16G16R16, plat::FMT_G16R16,    plat::FMT_A16B16G16R16F, plat::FMT_A8R8G8B8};
    std::memcpy(g_formats, formats, sizeof(g_formats));
    g_formatsFilled = true;
}

// Starts from a default structure, so nothing of an earlier mode is left over. The back buffer
// itself is never multisampled; the samples belong to the surfaces of CreateSceneSurfaces. r_vsync
// is read only here, which is why a change of it has to go through a device reset to take effect.
void FillPresentParams(unsigned width, unsigned height, bool fullscreen) {
    plat::GpuPresentParams& p = g_device.present;
    p = plat::GpuPresentParams{};
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = g_formats[kFormatAdapter];
    p.backBufferCount = 1;
    p.multiSampleType = plat::MULTISAMPLE_NONE;
    p.swapEffect = plat::SWAPEFFECT_DISCARD;
    p.deviceWindow = g_device.window;
    p.windowed = !fullscreen;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = g_formats[kFormatSceneDepth];
    p.flags = 0;
    p.fullScreenRefreshRate = 0;
    p.presentationInterval = cvars::r_vsync.GetBool() ? plat::PRESENT_INTERVAL_ONE : plat::PRESENT_INTERVAL_IMMEDIATE;
}

// Clears the handle even when no device is left to release it on, so a second call does nothing
// and a stale handle cannot be used with a later device.
void ReleaseHandle(GpuHandle* h) {
    if (*h && g_device.device) g_device.device->Release(*h);
    *h = kNoGpuHandle;
}

// A device call from a thread that does not hold the device. The main
// thread waits for the render job and takes the device over (message 125),
// so that what the update creates never reaches GL while the job draws;
// other threads get nothing (the thread check reports their GL calls).
void ClaimForCaller() {
    // Thread index 0: the main thread (also in a forked copy of the process).
    if (GetThreadIndex() == 0) SyncDeviceForThisThread();
}

// One callback serves all three variables, because the ramp is computed from their combined values
// and has to be rebuilt whole.
bool OnGammaChanged(CVar*, uint32_t) {
    ApplyGammaRamp(cvars::r_gamma.GetFloat(), cvars::r_brightness.GetFloat(), cvars::r_contrast.GetFloat());
    return true;
}

// Setting the same width and height again is deliberate: with a device present SetVideoMode ends
// in ResetDevice, which refills the present parameters and recreates the scene surfaces, and those
// two steps are where r_vsync, r_msaa and r_msaaMode are read.
bool OnMultisampleChanged(CVar*, uint32_t) {
    // The state cache and the video mode belong to the render job while it
    // draws: a change from the update waits for it.
    ClaimForCaller();
    SetRenderStateCached(cvars::r_msaa.GetUInt(), plat::RS_MULTISAMPLEANTIALIAS);
    WriteTrackedTop(kSlotMsaa, cvars::r_msaa.GetInt());
    SetVideoMode(unsigned(cvars::r_width.GetInt()), unsigned(cvars::r_height.GetInt()), cvars::r_fullscreen.GetBool());
    return true;
}

// Problems the GPU layer reports go to the engine's log.
void ForwardGpuMessage(int level, const char* text) {
    // Level 8 and up is an error, 4 to 7 a warning, below 4 debug output. The text goes through
    // "%s", so percent signs in a driver message are not taken as format codes.
    LogLevel l = level >= 8 ? LogLevel::ERROR : level >= 4 ? LogLevel::WARNING : LogLevel::DEBUG;
    Log(l, "GpuDevice", 0, "%s", text);
}

CVar* const kGammaVariables[] = {&cvars::r_gamma, &cvars::r_brightness, &cvars::r_contrast};
CVar* const kModeVariables[] = {&cvars::r_msaa, &cvars::r_msaaMode, &cvars::r_vsync};

}  // namespace

// ---------------------------------------------------------------------------
// Access

plat::GpuDevice* GetDevice() { return g_device.device.get(); }
// A borrowed pointer: g_device keeps ownership. It is null before InitDeviceGlobals has succeeded
// and after DestroyDevice.
plat::GpuSystem* GetGpuSystem() { return g_device.system.get(); }
uint32_t& DeviceLastResult() { return g_lastResult; }
const plat::GpuCaps& DeviceCaps() { return g_device.caps; }
const plat::GpuPresentParams& DevicePresentParams() { return g_device.present; }
// Stays true after DeviceEndScene; DevicePresent clears it.
bool DeviceInScene() { return g_device.inScene; }
bool DeviceResetPending() { return g_device.resetPending; }
uint32_t DeviceSampleCount() { return g_device.sampleCount; }
uint32_t DeviceMultisampleType() { return g_device.msaaType; }
uint32_t DeviceMultisampleQuality() { return g_device.msaaQuality; }
const DeviceViewport& CurrentViewport() { return g_device.viewport; }
GpuHandle SceneColourSurface() { return g_device.sceneColour; }
GpuHandle SceneDepthSurface() { return g_device.sceneDepth; }
GpuHandle BackBufferSurface() { return g_device.backBuffer; }
GpuHandle BackBufferDepthSurface() { return g_device.backDepth; }

// Can be called before a device exists, as the table is filled on first use. The answer for a slot
// may change once, when device creation finds that the scene colour format cannot blend, so keep
// no copy from before that. Slots out of range give FMT_UNKNOWN.
uint32_t RenderTargetFormat(int slot) {
    if (!g_formatsFilled) FillFormatTable();
    return slot >= 0 && slot < kRenderTargetFormatCount ? g_formats[slot] : plat::FMT_UNKNOWN;
}

void SetGpuSystemFactory(GpuSystemFactory factory) { g_factory = std::move(factory); }
// A negative delay becomes 0, which drops the pause between creation attempts but not the attempts
// themselves.
void SetDeviceCreateRetryDelay(int milliseconds) { g_retryDelayMs = milliseconds < 0 ? 0 : milliseconds; }

// ---------------------------------------------------------------------------
// Threads

std::thread::id DeviceOwnerThread() {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    return g_owner;
}

// The device is made current first and the owner recorded only after that worked, so on failure
// the previous owner stays on record. Without a device there is nothing to make current and the
// caller is simply noted as owner.
bool ClaimDeviceForThisThread() {
    if (g_device.device) {
        uint32_t r = g_device.device->MakeCurrentOnThisThread();
        DeviceLastResult() = r;
        if (r != plat::GPU_OK) {
            VK2_ERROR("ClaimDeviceForThisThread: the device is still in use by another thread (%s)",
                      GetDeviceErrorText(r));
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    g_owner = std::this_thread::get_id();
    return true;
}

// Does not take the device itself. It sends the claim message and then looks whether the owner has
// become this thread, so the handlers must have finished the handover by the time Send returns.
// False means no device or a claim that did not succeed; a thread that already owns the device
// sends nothing.
bool SyncDeviceForThisThread() {
    if (!g_device.device) return false;
    if (DeviceOwnerThread() == std::this_thread::get_id()) return true;
    SendMessage(kMsgDeviceClaim);
    return DeviceOwnerThread() == std::this_thread::get_id();
}

void ReleaseDeviceFromThisThread() {
    if (g_device.device) g_device.device->ReleaseFromThisThread();
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    // Only the recorded owner may clear the record, so a late release by one thread does not wipe
    // the claim another has made meanwhile.
    if (g_owner == std::this_thread::get_id()) g_owner = std::thread::id();
}

// ---------------------------------------------------------------------------
// Start and end

bool InitDeviceGlobals(plat::Window* mainWindow) {
    {
        // The starting thread counts as owner from here on, so its own device calls pass
        // SyncDeviceForThisThread without a message. The inner block lets go of the mutex before
        // the rest of the start-up runs.
        std::lock_guard<std::mutex> lock(g_ownerMutex);
        g_owner = std::this_thread::get_id();
    }
    RegisterRenderStatsCommands();
    // Set before the system is created, so that problems reported during creation already reach
    // the log.
    plat::SetGpuMessageHandler(ForwardGpuMessage);
    // Puts every field back to its start value, so the function can also run again after an
    // earlier session. The device goes before the system it came from.
    g_device.device.reset();
    g_formatsFilled = false;  // filled again at the next device creation
    g_device.system.reset();
    g_device.window = mainWindow;
    g_device.caps = plat::GpuCaps{};
    g_device.present = plat::GpuPresentParams{};
    g_device.inScene = g_device.resetPending = false;
    g_device.sceneColour = g_device.sceneDepth = g_device.backBuffer = g_device.backDepth = kNoGpuHandle;
    g_device.msaaType = g_device.msaaQuality = 0;
    g_device.sampleCount = 1;
    g_device.viewport = DeviceViewport{};
    TrackedStates& ts = GetTrackedStates();
    ts = TrackedStates{};
    ResetMatrixStacks();
    // An installed factory replaces the GL system. If it returns null the start fails; there is no
    // fallback to GL.
    g_device.system = g_factory ? g_factory() : plat::CreateGlGpuSystem();
    if (!g_device.system) {
        DeviceLastResult() = kResultNoGpuSystem;
        VK2_FATAL("Can't create D3D object");
        return false;
    }
    DeviceLastResult() = plat::GPU_OK;
    return true;
}

// Needs InitDeviceGlobals first. An existing device is dropped at the start, so that SetVideoMode
// takes the creation path instead of a reset. On a later failure the function returns without
// undoing its steps, and cleaning up is left to DestroyDevice or the next CreateDevice.
bool CreateDevice(unsigned width, unsigned height, bool fullscreen) {
    if (!g_device.system) {
        DeviceLastResult() = kResultNoGpuSystem;
        VK2_FATAL("Can't create D3D object");
        return false;
    }
    g_device.device.reset();
    // Installed before the device is made, so the GPU layer can ask for a claim from the first
    // call on.
    plat::SetGpuClaimHook(ClaimForCaller);
    if (!SetVideoMode(width, height, fullscreen)) return false;
    // Runs before the acceptance check, which needs the detected record, and before the scene
    // surfaces, which are sized and multisampled from console variables that the feature settings
    // may change.
    ApplyDeviceFeatures();
    if (!WriteDeviceCapsLog()) {
        VK2_FATAL("Current d3d device not supported by the game");
        DeviceLastResult() = kResultDeviceRefused;
        return false;
    }
    CreateSceneSurfaces();
    InitTexturePools();
    if (!CreateMaterialManager()) VK2_ERROR("CreateDevice: no memory for the material manager");
    // An existing manager is kept when the device is created again; DestroyDevice deletes it.
    if (!GetBuffersManager()) SetBuffersManager(new BuffersManager());
    InitDebugVertexBuffer();
    InitRenderQueue();
    return true;
}

void StartRenderer() {
    ReadGlobalParamSection();
    for (CVar* v : kGammaVariables) v->SetChangeCallback(OnGammaChanged);
    ApplyGammaRamp(cvars::r_gamma.GetFloat(), cvars::r_brightness.GetFloat(), cvars::r_contrast.GetFloat());
    for (CVar* v : kModeVariables) v->SetChangeCallback(OnMultisampleChanged);
    // Remembered so that DestroyDevice removes the callbacks only if they were installed, as a
    // device can be created and destroyed without StartRenderer.
    g_device.callbacksInstalled = true;
}

// The order matters: whatever holds GPU handles is released while the device still exists, then
// the device, then the system. The callbacks go early, so that a variable changed during the
// shutdown cannot start a mode reset on a half-released device.
void DestroyDevice() {
    // What waited for the last render job goes while its owners still exist.
    SetRenderJobOutstanding(false);
    RunDeferredReleases();
    if (g_device.callbacksInstalled) {
        for (CVar* v : kGammaVariables) v->SetChangeCallback(nullptr);
        for (CVar* v : kModeVariables) v->SetChangeCallback(nullptr);
        g_device.callbacksInstalled = false;
    }
    ShutdownRenderQueue();
    ShutdownDebugVertexBuffer();
    DestroyMaterialManager();
    ReleaseRenderToTexResources();
    ClearTextureRemaps();
    ReleaseSceneSurfaces();
    ReleasePrecachedTextures();
    if (g_device.device) g_device.device->EvictManagedResources();
    ReleaseGeometryPool();
    ReportUnreleasedGeometry();
    ReleaseAllTextures();
    if (BuffersManager* m = GetBuffersManager()) {
        m->DestroyAllBuffers();
        delete m;
        SetBuffersManager(nullptr);
    }
    // The pools are freed only when no texture handle or map is left in use; otherwise their
    // memory stays, so that remaining references still point at something.
    if (TextureHandleCount() == 0 && TexMapCount() == 0) FreeTexturePools();
    g_device.device.reset();
    g_device.system.reset();
    g_device.inScene = g_device.resetPending = false;
    plat::SetGpuClaimHook(nullptr);
}

// ---------------------------------------------------------------------------
// Video mode and device

bool FitScreenTargetSize(unsigned* width, unsigned* height, const plat::GpuCaps& caps, uint32_t samples) {
    // Finds one scale that satisfies both the side limit and the memory budget, which keeps the
    // aspect ratio. With a side limit of 8192, 16384x4096 gets scale 0.5 and becomes 8192x2048.
    // Returns false and leaves the sizes alone when they fit; zero sizes count as 1.
    const double w = std::max(*width, 1u), h = std::max(*height, 1u);
    double scale = 1.0;
    uint32_t side = caps.maxRenderTargetSize ? caps.maxRenderTargetSize : caps.maxTextureWidth;
    if (caps.maxTextureWidth) side = std::min(side, std::min(caps.maxTextureWidth, caps.maxTextureHeight));
    if (side) scale = std::min({scale, double(side) / w, double(side) / h});
    // Scene colour (8 bytes) and depth (4) per sample; back buffer, its
    // depth and the depth texture 4 each; the scene's copy 8.
    const double perPixel = 12.0 * double(std::max(samples, 1u)) + 20.0;
    // With 1 sample a pixel costs 12 + 20 = 32 bytes, with 4 samples 48 + 20 = 68, so 1920x1080 at
    // 4 samples needs 141,004,800 bytes. The device's own figure can only lower the budget.
    uint64_t budget = kScreenTargetBudget;
    if (caps.renderTargetMemory) budget = std::min(budget, caps.renderTargetMemory);
    const double pixels = double(budget) / perPixel;
    // Both sides shrink by the same factor, so the area shrinks by its square; hence the square
    // root.
    if (w * h * scale * scale > pixels) scale = std::min(scale, std::sqrt(pixels / (w * h)));
    if (scale >= 1.0) return false;
    *width = std::max(1u, unsigned(std::floor(w * scale)));
    *height = std::max(1u, unsigned(std::floor(h * scale)));
    return true;
}

namespace {

// The samples the multisampling settings ask for ("4xMSAA": 4).
uint32_t RequestedSamples() {
    // Used only to estimate memory. "16xCSAA" counts as 16 here although CreateSceneSurfaces makes
    // it with 4 samples, so the estimate errs on the large side. The clamp turns a mode that reads
    // as 0 into 1.
    if (!cvars::r_msaa.GetBool()) return 1;
    const uint32_t n = StrToUInt(cvars::r_msaaMode.GetString());
    return std::clamp<uint32_t>(n, 1, 16);
}

}  // namespace

// The console variables are the record of the mode: the size is stored in them, read back and
// corrected there if it does not fit, because CreateSceneSurfaces later takes its size from them.
// Returns false if the device could not be created or reset; the variables keep the new values
// even then.
bool SetVideoMode(unsigned width, unsigned height, bool fullscreen) {
    SendMessage(kMsgDeviceClaim);
    // The variables hold signed integers, so larger values are capped at 0x7FFFFFFF instead of
    // turning negative.
    cvars::r_width.SetInt(int32_t(std::min<unsigned>(width, 0x7FFFFFFF)));
    cvars::r_height.SetInt(int32_t(std::min<unsigned>(height, 0x7FFFFFFF)));
    cvars::r_fullscreen.SetBool(fullscreen);
    unsigned w = unsigned(cvars::r_width.GetInt()), h = unsigned(cvars::r_height.GetInt());
    plat::GpuCaps caps = g_device.caps;
    // Before the first device the stored caps are still empty, so the system is asked directly.
    // The answer stays local; CreateOrResetDevice stores its own.
    if (!caps.maxTextureWidth && g_device.system) g_device.system->GetDeviceCaps(&caps);
    unsigned fw = w, fh = h;
    if (FitScreenTargetSize(&fw, &fh, caps, RequestedSamples())) {
        VK2_WARNING("SetVideoMode: the device cannot make the targets of %ux%u; %ux%u is the largest it can", w, h,
                    fw, fh);
        cvars::r_width.SetInt(int32_t(fw));
        cvars::r_height.SetInt(int32_t(fh));
        w = unsigned(cvars::r_width.GetInt());
        h = unsigned(cvars::r_height.GetInt());
    }
    if (!CreateOrResetDevice(w, h, cvars::r_fullscreen.GetBool())) return false;
    // Comes after the create or reset, so that the viewport covers the new targets instead of
    // keeping the old size.
    SetViewport({0, 0, w, h});
    return true;
}

bool CreateOrResetDevice(unsigned width, unsigned height, bool fullscreen) {
    if (!g_formatsFilled) FillFormatTable();
    FillPresentParams(width, height, fullscreen);
    // The present parameters were refilled just above, and ResetDevice passes exactly these on.
    // Caps, creation flags and format checks are not repeated for an existing device.
    if (g_device.device) return ResetDevice();
    plat::GpuSystem* system = g_device.system.get();
    if (!system) {
        DeviceLastResult() = kResultNoGpuSystem;
        VK2_FATAL("Can't create D3D object");
        return false;
    }
    uint32_t r = system->GetDeviceCaps(&g_device.caps);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        VK2_FATAL("Could not get device caps for the default device - %s", GetDeviceErrorText(r));
        return false;
    }
    // A pure device is asked for only together with hardware vertex processing, which Direct3D 9
    // requires of it. Without hardware transform the vertices are processed in software.
    uint32_t flags = plat::CREATE_FPU_PRESERVE;
    bool tnl = (g_device.caps.devCaps & plat::DEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    if (tnl && (g_device.caps.devCaps & plat::DEVCAPS_PUREDEVICE))
        flags |= plat::CREATE_HARDWARE_VERTEXPROCESSING | plat::CREATE_PUREDEVICE;
    else if (tnl)
        flags |= plat::CREATE_HARDWARE_VERTEXPROCESSING;
    else
        flags |= plat::CREATE_SOFTWARE_VERTEXPROCESSING;
    // Up to 40 attempts with a pause between them; at the default 50 ms that is 39 pauses, or
    // about 2 seconds besides the calls. Lack of video memory and "not available" end the loop at
    // once, as waiting is not expected to cure them.
    for (int attempt = 0; attempt < 40; ++attempt) {
        r = system->CreateDevice(flags, g_device.present, &g_device.device);
        DeviceLastResult() = r;
        if (r == plat::GPU_OK || r == plat::GPUERR_OUTOFVIDEOMEMORY || r == plat::GPUERR_NOTAVAILABLE) break;
        if (attempt + 1 < 40 && g_retryDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(g_retryDelayMs));
    }
    // A success code without a device counts as a failure too, since the code after this relies on
    // the pointer.
    if (r != plat::GPU_OK || !g_device.device) {
        g_device.device.reset();
        VK2_FATAL("error creating device, hr = %s", GetDeviceErrorText(r));
        return false;
    }
    // The scene colour format must blend; else a 10-bit or an 8-bit format.
    if (system->CheckDeviceFormat(g_formats[kFormatAdapter], plat::USAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                  plat::RTYPE_TEXTURE, g_formats[kFormatSceneColour]) != plat::GPU_OK) {
        cvars::r_exposureResolveMode.SetInt(0);
        uint32_t lowered = system->CheckDeviceFormat(g_formats[kFormatAdapter], plat::USAGE_RENDERTARGET,
                                                     plat::RTYPE_TEXTURE, plat::FMT_A2R10G10B10) == plat::GPU_OK
                               ? plat::FMT_A2R10G10B10
                               : plat::FMT_A8R8G8B8;
        // The table keeps the lowered format for later resets, because only InitDeviceGlobals
        // causes it to be refilled. Slot 7 starts with the same 16-bit float format and is lowered
        // along with the scene colour.
        g_formats[kFormatSceneColour] = lowered;
        g_formats[7] = lowered;
    }
    return true;
}

// Works in two halves around the Reset call: release what cannot outlive it, then rebuild it.
// While the device is lost it returns before releasing anything, so it can be called again until
// the device can be reset.
bool ResetDevice() {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return false;
    uint32_t r = device->TestCooperativeLevel();
    DeviceLastResult() = r;
    if (r == plat::GPUERR_DEVICELOST) return false;
    // Skipped when an earlier Reset failed, since the resources are already gone and the listeners
    // already told.
    if (!g_device.resetPending) {
        SendMessage(kMsgDeviceReleasing);
        ReleaseRenderToTexResources();
        ReleasePendingRenderCommands();
        ReleaseOcclusionQueries();
        EmptyRenderQueue();
        ReleaseDefaultPoolTextures();
        if (BuffersManager* m = GetBuffersManager()) m->ReleaseDynamicBuffersBeforeReset();
        ReleaseSceneSurfaces();
        g_device.resetPending = true;
    }
    // On failure resetPending stays true, so the next call goes straight to this point again.
    r = device->Reset(g_device.present);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        VK2_FATAL("d3d device reset failed: %s", GetDeviceErrorText(r));
        return false;
    }
    if (g_device.resetPending) {
        CreateSceneSurfaces();
        BuffersManager* m = GetBuffersManager();
        if (m) m->RestoreDynamicBuffersAfterReset();
        RestoreDefaultPoolTextures();
        RestoreSceneTargets();
        if (m) m->ResetBufferBindings();
        ResetMatrixStacks();
        // Cleared before the message goes out, so listeners that create or use resources see a
        // device that is ready again.
        g_device.resetPending = false;
        SendMessage(kMsgDeviceRestored);
    }
    return true;
}

// Meant for a check before drawing: false says that this frame cannot be drawn. Lost means wait;
// "not reset" starts the reset right here. Any other result lets the frame go on, and only then is
// the material manager updated.
bool DeviceTestCooperativeLevel() {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return false;
    uint32_t r = device->TestCooperativeLevel();
    DeviceLastResult() = r;
    if (r == plat::GPUERR_DEVICELOST) return false;
    if (r == plat::GPUERR_DEVICENOTRESET && !ResetDevice()) return false;
    if (MaterialManager* manager = GetMaterialManager()) manager->Update();
    return true;
}

bool DeviceBeginScene() {
    if (!g_device.device) return false;
    // Zeroed before the state cache is reset, so the default states sent below count towards the
    // new frame.
    ResetFrameCounters();
    uint32_t r = g_device.device->BeginScene();
    DeviceLastResult() = r;
    g_device.inScene = r == plat::GPU_OK;
    // Runs even if BeginScene failed. Each scene thus starts from known defaults, whatever the
    // last one left behind.
    ResetDeviceStateCache();
    return g_device.inScene;
}

void DeviceEndScene() {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return;
    DeviceLastResult() = device->EndScene();
    // After this no queue entry, buffer, texture or shader of the finished scene is left bound,
    // which also matches the empty texture slots that ResetDeviceStateCache assumes.
    EmptyRenderQueue();
    if (BuffersManager* m = GetBuffersManager()) m->ResetBufferBindings();
    UnbindAllTextures();
    DeviceLastResult() = device->SetVertexShader(kNoGpuHandle);
    DeviceLastResult() = device->SetPixelShader(kNoGpuHandle);
}

void DevicePresent() {
    if (g_device.device) DeviceLastResult() = g_device.device->Present();
    g_device.inScene = false;
}

// Colour and depth must both support the mode, because the scene draws to them as a pair. Quality
// is an index below the number of levels: "8xCSAA", with quality 2, needs at least 3 levels on
// both formats.
bool IsMultisampleSupported(uint32_t sampleType, uint32_t quality) {
    plat::GpuSystem* system = g_device.system.get();
    if (!system) return false;
    bool windowed = !cvars::r_fullscreen.GetBool();
    for (int slot : {int(kFormatSceneColour), int(kFormatSceneDepth)}) {
        uint32_t levels = 0;
        if (system->CheckDeviceMultiSampleType(RenderTargetFormat(slot), windowed, sampleType, &levels) !=
                plat::GPU_OK ||
            levels <= quality)
            return false;
    }
    return true;
}

// Expects the handles to be free, so ReleaseSceneSurfaces has to run before it is called again. If
// colour or depth fails, that handle is cleared, the surfaces after it are not fetched and only
// the log and DeviceLastResult tell of it.
void CreateSceneSurfaces() {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return;
    uint32_t type = plat::MULTISAMPLE_NONE, quality = 0;
    g_device.sampleCount = 1;
    if (cvars::r_msaa.GetBool()) {
        // The sample type equals the sample count. The coverage modes are 4 samples with a higher
        // quality, so "16xCSAA" gives type 4, quality 4 and a sampleCount of 4.
        static const struct {
            const char* name;
            uint32_t samples, quality;
        } kModes[] = {{"2xMSAA", 2, 0},   {"2xM", 2, 0},   {"4xMSAA", 4, 0},   {"4xM", 4, 0},   {"6xMSAA", 6, 0},
                      {"6xM", 6, 0},      {"8xMSAA", 8, 0}, {"8xM", 8, 0},      {"16xMSAA", 16, 0}, {"16xM", 16, 0},
                      {"8xCSAA", 4, 2},   {"8xC", 4, 2},   {"16xCSAA", 4, 4},  {"16xC", 4, 4}};
        const char* mode = cvars::r_msaaMode.GetString();
        bool chosen = false;
        for (const auto& m : kModes) {
            if (StrEqualNoCase(m.name, mode) && IsMultisampleSupported(m.samples, m.quality)) {
                type = m.samples;
                quality = m.quality;
                g_device.sampleCount = m.samples;
                chosen = true;
                break;
            }
        }
        // Reached for names not in the table and for listed ones the device lacks. "4x2" gives 4
        // samples with quality 2. If this is not supported either, the surfaces are made without
        // multisampling.
        if (!chosen) {
            // "<samples>x<quality>", read from the first 31 characters.
            Tokenizer<32, 2> parts("x");
            parts.Tokenize(mode);
            if (parts.Count() == 2) {
                uint32_t samples = StrToUInt(parts[0]), q = StrToUInt(parts[1]);
                if (samples <= 16 && IsMultisampleSupported(samples, q)) {
                    type = samples;
                    quality = q;
                    g_device.sampleCount = samples ? samples : 1;
                }
            }
        }
    }
    g_device.msaaType = type;
    g_device.msaaQuality = quality;
    unsigned w = unsigned(cvars::r_width.GetInt()), h = unsigned(cvars::r_height.GetInt());
    uint32_t r = device->CreateRenderTarget(w, h, RenderTargetFormat(kFormatSceneColour), type, quality, false,
                                            &g_device.sceneColour);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        g_device.sceneColour = kNoGpuHandle;
        VK2_FATAL("error creating device back buffer, hr = %s", GetDeviceErrorText(r));
        return;
    }
    r = device->CreateDepthStencilSurface(w, h, RenderTargetFormat(kFormatSceneDepth), type, quality, true,
                                          &g_device.sceneDepth);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        g_device.sceneDepth = kNoGpuHandle;
        VK2_FATAL("error creating device back buffer depth, hr = %s", GetDeviceErrorText(r));
        return;
    }
    // Fetched while the device's own targets are still bound after a create or reset.
    // ReleaseSceneSurfaces gives these two handles back with the others, which ResetDevice does
    // before it calls Reset.
    DeviceLastResult() = device->GetRenderTarget(0, &g_device.backBuffer);
    DeviceLastResult() = device->GetDepthStencilSurface(&g_device.backDepth);
}

void ReleaseSceneSurfaces() {
    ReleaseHandle(&g_device.sceneColour);
    ReleaseHandle(&g_device.sceneDepth);
    ReleaseHandle(&g_device.backBuffer);
    ReleaseHandle(&g_device.backDepth);
}

// ---------------------------------------------------------------------------
// States and constants

void ResetDeviceStateCache() {
    std::fill(std::begin(g_device.renderStates), std::end(g_device.renderStates), 0xFFFFFFFFu);
    for (auto& stage : g_device.samplerStates) std::fill(std::begin(stage), std::end(stage), 0xFFFFFFFFu);
    for (GpuHandle& t : g_device.textures) t = kNoGpuHandle;
    // The device takes float states as raw bits in an integer, so 1.0f is passed as 0x3F800000 and
    // not as the number 1.
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    using namespace plat;
    const struct {
        uint32_t state, value;
    } defaults[] = {
        {RS_ZENABLE, 1}, {RS_FILLMODE, FILL_SOLID}, {RS_ZWRITEENABLE, 1}, {RS_ALPHATESTENABLE, 0},
        {RS_LASTPIXEL, 1}, {RS_SRCBLEND, BLEND_ONE}, {RS_DESTBLEND, BLEND_ZERO}, {RS_CULLMODE, CULL_CCW},
        {RS_ZFUNC, CMP_LESSEQUAL}, {RS_ALPHAREF, 0}, {RS_ALPHAFUNC, CMP_ALWAYS}, {RS_ALPHABLENDENABLE, 0},
        {RS_DEPTHBIAS, 0}, {RS_STENCILENABLE, 0}, {RS_STENCILFAIL, STENCILOP_KEEP}, {RS_STENCILZFAIL, STENCILOP_KEEP},
        {RS_STENCILPASS, STENCILOP_KEEP}, {RS_STENCILFUNC, CMP_ALWAYS}, {RS_STENCILREF, 0},
        {RS_STENCILMASK, 0xFFFFFFFFu}, {RS_STENCILWRITEMASK, 0xFFFFFFFFu}, {RS_WRAP0, 0}, {RS_WRAP1, 0},
        {RS_WRAP2, 0}, {RS_WRAP3, 0}, {RS_WRAP4, 0}, {RS_WRAP5, 0}, {RS_WRAP6, 0}, {RS_WRAP7, 0},
        {RS_DITHERENABLE, 0}, {RS_FOGENABLE, 0}, {RS_CLIPPING, 1}, {RS_POINTSCALEENABLE, 0},
        {RS_POINTSCALE_A, f(1.0f)}, {RS_POINTSCALE_B, 0}, {RS_POINTSCALE_C, 0}, {RS_PATCHEDGESTYLE, 0},
        {RS_DEBUGMONITORTOKEN, 1}, {RS_TWEENFACTOR, 0}, {RS_POSITIONDEGREE, 3}, {RS_NORMALDEGREE, 1},
        {RS_ANTIALIASEDLINEENABLE, 0}, {RS_ADAPTIVETESS_X, 0}, {RS_ADAPTIVETESS_Y, 0},
        {RS_ADAPTIVETESS_Z, f(1.0f)}, {RS_ADAPTIVETESS_W, 0}, {RS_SRGBWRITEENABLE, 0}, {RS_CLIPPLANEENABLE, 0},
        {RS_POINTSIZE, f(1.0f)}, {RS_POINTSIZE_MIN, f(1.0f)}, {RS_POINTSIZE_MAX, f(10.0f)},
        {RS_POINTSPRITEENABLE, 0}, {RS_MULTISAMPLEANTIALIAS, 0}, {RS_MULTISAMPLEMASK, 0xFFFFFFFFu},
        {RS_COLORWRITEENABLE, 15}, {RS_BLENDOP, BLENDOP_ADD}, {RS_SCISSORTESTENABLE, 0},
        {RS_SLOPESCALEDEPTHBIAS, 0}, {RS_MINTESSELLATIONLEVEL, f(1.0f)}, {RS_MAXTESSELLATIONLEVEL, f(1.0f)},
        {RS_TWOSIDEDSTENCILMODE, 0}, {RS_CCW_STENCILFAIL, STENCILOP_KEEP}, {RS_CCW_STENCILZFAIL, STENCILOP_KEEP},
        {RS_CCW_STENCILPASS, STENCILOP_KEEP}, {RS_CCW_STENCILFUNC, CMP_ALWAYS}, {RS_COLORWRITEENABLE1, 15},
        {RS_COLORWRITEENABLE2, 15}, {RS_COLORWRITEENABLE3, 15}, {RS_BLENDFACTOR, 0xFFFFFFFFu}, {RS_WRAP8, 0},
        {RS_WRAP9, 0}, {RS_WRAP10, 0}, {RS_WRAP11, 0}, {RS_WRAP12, 0}, {RS_WRAP13, 0}, {RS_WRAP14, 0},
        {RS_WRAP15, 0}, {RS_SEPARATEALPHABLENDENABLE, 0}, {RS_SRCBLENDALPHA, BLEND_ONE},
        {RS_DESTBLENDALPHA, BLEND_ZERO}, {RS_BLENDOPALPHA, BLENDOP_ADD},
    };
    for (const auto& d : defaults) SetRenderStateCached(d.value, d.state);
    ResetTrackedRenderStates();
}

RenderFrameCounters& FrameCounters() {
    static RenderFrameCounters counters{};
    return counters;
}

void ResetFrameCounters() { FrameCounters() = RenderFrameCounters{}; }

namespace {
RenderFrameCounters& HandedFrameCounters() {
    static RenderFrameCounters counters{};
    return counters;
}
}  // namespace

// Copies the finished frame's counts, so that readers of LastFrameCounters see whole figures while
// the next frame is counting from zero. It is a plain copy without a lock, so no other thread may
// be counting during it.
void HandOverFrameCounters() { HandedFrameCounters() = FrameCounters(); }

const RenderFrameCounters& LastFrameCounters() { return HandedFrameCounters(); }

// The value comes first and the state second, the reverse of the device call; swapped arguments
// would still compile. Without a device the cache is left alone, so it does not claim a state that
// was never sent. The counter counts only writes that get past the filter.
void SetRenderStateCached(uint32_t value, uint32_t state) {
    if (state >= plat::kGpuRenderStateCount || g_device.renderStates[state] == value) return;
    if (!g_device.device) return;
    ++FrameCounters().renderStates;
    DeviceLastResult() = g_device.device->SetRenderState(state, value);
    g_device.renderStates[state] = value;
}

uint32_t CachedRenderState(uint32_t state) {
    return state < plat::kGpuRenderStateCount ? g_device.renderStates[state] : 0xFFFFFFFFu;
}

// Here the order is stage, state, value, unlike SetRenderStateCached.
void SetSamplerStateCached(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= uint32_t(kSamplerCacheStages) || state >= uint32_t(kSamplerCacheStates) || !g_device.device) return;
    if (g_device.samplerStates[stage][state] == value) return;
    ++FrameCounters().samplerStates;
    DeviceLastResult() = g_device.device->SetSamplerState(stage, state, value);
    g_device.samplerStates[stage][state] = value;
}

void SetTextureCached(uint32_t stage, GpuHandle texture) {
    if (stage >= uint32_t(kSamplerCacheStages) || !g_device.device) return;
    if (g_device.textures[stage] == texture) return;
    ++FrameCounters().textures;
    DeviceLastResult() = g_device.device->SetTexture(stage, texture);
    g_device.textures[stage] = texture;
}

// Bypasses the cache comparison on purpose, so each stage is cleared on the device even where the
// cache already says it is empty.
void UnbindAllTextures() {
    if (!g_device.device) return;
    for (uint32_t s = 0; s < uint32_t(kSamplerCacheStages); ++s) {
        DeviceLastResult() = g_device.device->SetTexture(s, kNoGpuHandle);
        g_device.textures[s] = kNoGpuHandle;
    }
}

// Constants are not cached: each call reaches the device and is counted once, however many
// registers it sets.
void SetVertexConstants(uint32_t first, const float* data, uint32_t count) {
    if (!g_device.device) return;
    ++FrameCounters().vertexConstants;
    DeviceLastResult() = g_device.device->SetVertexShaderConstantF(first, data, count);
}

void SetPixelConstants(uint32_t first, const float* data, uint32_t count) {
    if (!g_device.device) return;
    ++FrameCounters().pixelConstants;
    DeviceLastResult() = g_device.device->SetPixelShaderConstantF(first, data, count);
}

void SetViewport(const DeviceViewport& v) {
    // Stored and marked dirty even without a device, so CurrentViewport and the global parameters
    // follow the requested value. The depth range is fixed at 0 to 1.
    g_device.viewport = v;
    MarkGlobalParamsDirty(1u << 4);
    if (g_device.device)
        DeviceLastResult() = g_device.device->SetViewport({v.x, v.y, v.width, v.height, 0.0f, 1.0f});
}

// Only the low three flag bits are passed on. Depth is cleared to 1.0, the far end, so that under
// the default less-or-equal test the first geometry drawn passes.
void DeviceClear(uint32_t colour, uint32_t flags) {
    if (g_device.device) DeviceLastResult() = g_device.device->Clear(flags & 7, colour, 1.0f, 0);
}

// ---------------------------------------------------------------------------
// Display

void ComputeGammaRamp(float g, float b, float c, plat::GpuGammaRamp* ramp) {
    // All three settings are neutral at 0.5: exponent 1, offset 0, scale 1, and both branches meet
    // there. Gamma 0 gives exponent 2 and gamma 1 gives 0.5, so higher values brighten.
    float p = g <= 0.5f ? 2.0f - 2.0f * g : 1.5f - g;
    float o = b - 0.5f;
    float s = c <= 0.5f ? c + 0.5f : 2.0f * c;
    for (int i = 0; i < 256; ++i) {
        // Contrast scales around mid-grey, before the power and the offset. With contrast 0.75 and
        // the others at 0.5 the scale is 1.5, so entry 64 goes from 0.25 to 0.125 and is stored as
        // 8191. Clamping before pow keeps its base from being negative.
        float x = (float(i) / 256.0f - 0.5f) * s + 0.5f;
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        float v = std::pow(x, p) + o;
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        uint16_t e = uint16_t(uint32_t(v * 65535.0f) & 0xFFFF);
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = e;
    }
}

void ApplyGammaRamp(float gamma, float brightness, float contrast) {
    plat::GpuGammaRamp ramp;
    ComputeGammaRamp(gamma, brightness, contrast, &ramp);
    if (g_device.device) g_device.device->SetGammaRamp(ramp);
}

// Lists each width and height once, with the refresh rate of the first match. The stable sort
// compares widths only, so sizes of equal width keep the adapter's order. Modes that fail to
// enumerate or are too narrow are skipped, and the list ends at kMax entries.
int EnumDisplayModes(DisplayModeList* list, uint32_t minimumWidth) {
    if (!list) return 0;
    list->count = 0;
    plat::GpuSystem* system = g_device.system.get();
    if (!system) return 0;
    uint32_t format = RenderTargetFormat(kFormatAdapter);
    uint32_t n = system->GetAdapterModeCount(format);
    for (uint32_t i = 0; i < n && list->count < DisplayModeList::kMax; ++i) {
        plat::GpuDisplayMode m;
        if (system->EnumAdapterModes(format, i, &m) != plat::GPU_OK || m.width < minimumWidth) continue;
        bool listed = false;
        for (int k = 0; k < list->count; ++k)
            if (list->modes[k].width == m.width && list->modes[k].height == m.height) listed = true;
        if (!listed) list->modes[list->count++] = {m.width, m.height, m.refreshRate};
    }
    std::stable_sort(list->modes, list->modes + list->count,
                     [](const DisplayModeEntry& a, const DisplayModeEntry& b) { return a.width < b.width; });
    return list->count;
}

bool SetDeviceCursor(GpuHandle deviceTexture, uint32_t hotX, uint32_t hotY) {
    plat::GpuDevice* device = g_device.device.get();
    if (!device || !deviceTexture) return false;
    GpuHandle surface = kNoGpuHandle;
    uint32_t r = device->GetSurfaceLevel(deviceTexture, 0, 0, &surface);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) return false;
    r = device->SetCursorProperties(hotX, hotY, surface);
    DeviceLastResult() = r;
    // The surface was fetched only for the call above and is released whether or not the cursor
    // was accepted.
    device->Release(surface);
    // A video driver without cursors (the off-screen one) refuses them all:
    // said once, the rest of the interface goes on.
    static bool s_told = false;
    if (r == plat::GPUERR_NOTAVAILABLE && !s_told) {
        s_told = true;
        VK2_WARNING("SetDeviceCursor(): the video driver makes no cursor from the image");
    }
    return r == plat::GPU_OK;
}

namespace {
// The state last handed to the device: -1 not known (no device yet).
int g_deviceCursorShown = -1;
plat::GpuDevice* g_deviceCursorOwner = nullptr;
}  // namespace

void ShowDeviceCursor(bool show) {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return;
    // The remembered state belongs to one device. For another one it becomes -1, which equals
    // neither 0 nor 1, so the next request is sent for certain.
    if (device != g_deviceCursorOwner) {
        g_deviceCursorOwner = device;
        g_deviceCursorShown = -1;
    }
    if (g_deviceCursorShown == int(show)) return;
    g_deviceCursorShown = int(show);
    device->ShowCursor(show);
}

void SetDeviceCursorPosition(int x, int y) {
    plat::GpuDevice* device = g_device.device.get();
    if (!device) return;
    // Input is in a fixed 1024x768 interface space. In a 1920x1080 window, (512, 384) becomes
    // (960, 540). Windowed mode uses the real client size, which can differ from r_width and
    // r_height, and 64-bit products avoid overflow.
    int64_t w = cvars::r_width.GetInt(), h = cvars::r_height.GetInt();
    if (!cvars::r_fullscreen.GetBool() && g_device.window) {
        int cw = 0, ch = 0;
        g_device.window->GetClientSize(&cw, &ch);
        w = cw;
        h = ch;
    }
    // The device cursor moves in client coordinates of the device window.
    device->SetCursorPosition(int32_t(int64_t(x) * w / 1024), int32_t(int64_t(y) * h / 768));
}

// A 32x32 image on a device with colour cursors uses the device cursor in either mode. Any other
// case needs the software cursor only in fullscreen; windowed mode gives false for every size.
bool NeedsSoftwareCursor(uint32_t textureWidth, uint32_t textureHeight) {
    if ((g_device.caps.cursorCaps & plat::CURSORCAPS_COLOR) && textureWidth == 32 && textureHeight == 32) return false;
    return cvars::r_fullscreen.GetBool();
}

// Covers the GPU layer's codes and the engine's own kResult values. The strings are literals, so
// callers may keep them and must not free them.
const char* GetDeviceErrorText(uint32_t result) {
    switch (result) {
        case plat::GPU_OK: return "D3D OK";
        case plat::GPUERR_OUTOFMEMORY: return "D3D out of memory";
        case plat::GPUERR_OUTOFVIDEOMEMORY: return "D3D out of video memory";
        case plat::GPUERR_DRIVERINTERNALERROR: return "D3D driver internal error";
        case plat::GPUERR_DEVICELOST: return "D3D device lost";
        case plat::GPUERR_NOTAVAILABLE: return "D3D not available";
        case plat::GPUERR_INVALIDCALL: return "D3D invalid call";
        case kResultInvalidMesh: return "D3D invalid mesh";
        case kResultInvalidData: return "D3D invalid data";
        case kResultNoGpuSystem: return "Can't create D3D object";
        case kResultDeviceRefused: return "Current D3D device is not supported by the game";
        default: return "unknown";
    }
}

// Everything starts at zero, so the figures of a manager that does not exist yet, or no longer
// exists, read as 0. A null target is ignored.
void GetRenderStats(RenderStats* stats) {
    if (!stats) return;
    *stats = RenderStats{};
    stats->textureHandles = TextureHandleCount();
    stats->textureMaps = TexMapCount();
    stats->geometries = GeometryCount();
    if (BuffersManager* m = GetBuffersManager()) {
        stats->indexBuffers = m->IndexBufferCount();
        stats->vertexBuffers = m->VertexBufferCount();
    }
    if (MaterialManager* manager = GetMaterialManager()) {
        MaterialStats s = manager->Stats();
        stats->materialPatterns = s.patterns;
        stats->shaderTableEntries = s.shaders.entries;
        stats->pixelShaders = s.shaders.pixelShaders;
        stats->vertexShaders = s.shaders.vertexShaders;
        stats->pixelShaderLookups = s.shaders.pixelNames;
        stats->vertexShaderLookups = s.shaders.vertexNames;
        stats->techniques = s.techniques;
        stats->materials = s.materials;
        stats->materialExtraReferences = s.instances;
    }
}

}  // namespace vk2::rend
