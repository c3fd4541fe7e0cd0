#pragma once
// The GPU device layer: an adapter object (GpuSystem) and the device it
// creates (GpuDevice), shaped after what the render system calls. Two
// backends implement it: OpenGL 3.3 core (CreateGlGpuSystem) and a recorder
// that logs every call with its arguments (recording_device.h).
//
// Conventions the render code can rely on:
// - Screen space as the render code knows it: row 0 of every target is the
//   top, v = 0 is the top row of a texture, clip-space depth runs 0..1, front
//   faces are wound clockwise on screen.
// - Shader constant registers are uniform arrays mapped 1:1 from register
//   numbers; matrices are uploaded as stored (row vectors: v * M).
// - Every call returns a GpuResult; GPUERR_INVALIDCALL for an unknown handle,
//   a handle of the wrong kind or a lock/unlock out of order,
//   GPUERR_NOTAVAILABLE for a format or feature the backend cannot provide.
// - The device belongs to one thread at a time (MakeCurrentOnThisThread).
//
// Shader text (CreateVertexShader / CreatePixelShader) is GLSL 3.30 without
// a #version line; the layer puts a prologue in front of it:
//   both:    VK2_MATRIX(file, r): the row-vector matrix stored one row per
//            register from r, so that v * VK2_MATRIX(vk2_VC, 4) is v * M;
//   vertex:  vec4 vk2_VC[256]; ivec4 vk2_VI[16]; bool vk2_VB[16];
//            VK2_ATTR_<USAGE><index> attribute locations (see
//            GetAttributeLocation) for layout(location = ...) inputs;
//            vk2_ScreenToClip(vec2 pixel, float z): the 2D path, taking pixel
//            coordinates with pixel centres on whole numbers (x right, y down)
//            to clip space, so that coordinates meant for such centres cover
//            the same pixels and texels here.
//   pixel:   vec4 vk2_PC[224]; ivec4 vk2_PI[16]; bool vk2_PB[16];
//            outputs vk2_Color0..vk2_Color3; the alpha test (ALPHATESTENABLE,
//            ALPHAFUNC, ALPHAREF) is applied to vk2_Color0 after main.
// A sampler uniform named "s<N>" or ending in "_s<N>" reads texture stage N;
// other samplers take the stages in declaration order.
#include <cstddef>
#include <memory>

#include "platform/gpu/gpu_types.h"

namespace vk2::plat {

class GpuDevice {
public:
    virtual ~GpuDevice() = default;

    // --- device state -----------------------------------------------------
    // GPU_OK, GPUERR_DEVICELOST while lost, GPUERR_DEVICENOTRESET when a
    // Reset would succeed. Only SimulateDeviceLoss makes a device lost.
    virtual GpuResult TestCooperativeLevel() = 0;
    // GPUERR_INVALIDCALL while a DEFAULT-pool object (or an outside reference
    // to the back buffer or its depth surface) is alive.
    virtual GpuResult Reset(const GpuPresentParams& params) = 0;
    // Test hook: the next TestCooperativeLevel reports DEVICELOST, the
    // following ones DEVICENOTRESET until a Reset succeeds.
    virtual void SimulateDeviceLoss() = 0;
    virtual GpuResult EvictManagedResources() = 0;
    // The GL context follows the thread that uses the device: the owner makes
    // it current on itself; the previous owner must have released it.
    virtual GpuResult MakeCurrentOnThisThread() = 0;
    virtual GpuResult ReleaseFromThisThread() = 0;

    // --- frame --------------------------------------------------------------
    virtual GpuResult BeginScene() = 0;
    virtual GpuResult EndScene() = 0;
    virtual GpuResult Present() = 0;
    // Clears the viewport of the current targets (flags: GpuClearFlags).
    virtual GpuResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    // --- states ------------------------------------------------------------
    virtual GpuResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GpuResult GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual GpuResult SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual GpuResult SetTexture(uint32_t stage, GpuHandle texture) = 0;
    virtual GpuResult SetViewport(const GpuViewport& viewport) = 0;
    virtual GpuResult GetViewport(GpuViewport* viewport) = 0;
    virtual GpuResult SetScissorRect(const GpuRect& rect) = 0;

    // --- shaders and constants ---------------------------------------------
    virtual GpuResult CreateVertexShader(const char* source, GpuHandle* out) = 0;
    virtual GpuResult CreatePixelShader(const char* source, GpuHandle* out) = 0;
    virtual GpuResult SetVertexShader(GpuHandle shader) = 0;
    virtual GpuResult SetPixelShader(GpuHandle shader) = 0;
    // count4: number of 4-component registers.
    virtual GpuResult SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) = 0;
    virtual GpuResult SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) = 0;
    virtual GpuResult SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) = 0;
    virtual GpuResult SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) = 0;
    virtual GpuResult SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) = 0;
    virtual GpuResult SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) = 0;

    // --- geometry ----------------------------------------------------------
    virtual GpuResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t pool, GpuHandle* out) = 0;
    virtual GpuResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                                        GpuHandle* out) = 0;
    // offset and size in bytes; size 0 locks to the end of the buffer.
    virtual GpuResult LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t size, uint32_t flags,
                                 void** out) = 0;
    virtual GpuResult UnlockBuffer(GpuHandle buffer) = 0;
    // elements end with kGpuDeclEnd (stream 0xFF).
    virtual GpuResult CreateVertexDeclaration(const GpuVertexElement* elements, GpuHandle* out) = 0;
    virtual GpuResult SetVertexDeclaration(GpuHandle declaration) = 0;
    virtual GpuResult SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offsetBytes,
                                      uint32_t stride) = 0;
    virtual GpuResult SetIndices(GpuHandle buffer) = 0;
    virtual GpuResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GpuResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                           uint32_t numVertices, uint32_t startIndex,
                                           uint32_t primitiveCount) = 0;

    // --- textures and surfaces ----------------------------------------------
    // levels 0: a full mip chain.
    virtual GpuResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, GpuHandle* out) = 0;
    virtual GpuResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                        uint32_t pool, GpuHandle* out) = 0;
    // A volume (3D) texture of width x height x depth texels, uncompressed
    // formats only, never a render target.
    virtual GpuResult CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                          uint32_t usage, uint32_t format, uint32_t pool, GpuHandle* out) = 0;
    // Locks a whole level of a volume texture (same lockability as LockRect).
    virtual GpuResult LockBox(GpuHandle volume, uint32_t level, uint32_t flags, GpuLockedBox* out) = 0;
    virtual GpuResult UnlockBox(GpuHandle volume, uint32_t level) = 0;
    // The most detailed level a texture samples (GL base level), clamped to
    // its last level; returns the previous value (0 for a handle that is not
    // a texture).
    virtual uint32_t SetLOD(GpuHandle texture, uint32_t lod) = 0;
    virtual uint32_t GetLOD(GpuHandle texture) = 0;
    virtual GpuResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t multiSample, uint32_t quality, bool lockable,
                                         GpuHandle* out) = 0;
    virtual GpuResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                uint32_t multiSample, uint32_t quality, bool discard,
                                                GpuHandle* out) = 0;
    virtual GpuResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                  uint32_t pool, GpuHandle* out) = 0;
    // A surface of one level (and cube face) of a texture; released by the caller.
    virtual GpuResult GetSurfaceLevel(GpuHandle texture, uint32_t face, uint32_t level, GpuHandle* out) = 0;
    // rect null: the whole level. Locking a render target or a DEFAULT-pool
    // texture that is not dynamic is refused, as are READONLY locks of a
    // buffer.
    virtual GpuResult LockRect(GpuHandle textureOrSurface, uint32_t face, uint32_t level,
                               const GpuRect* rect, uint32_t flags, GpuLockedRect* out) = 0;
    virtual GpuResult UnlockRect(GpuHandle textureOrSurface, uint32_t face, uint32_t level) = 0;
    // References to the device's own back buffer and depth surface (released by the caller).
    virtual GpuResult GetBackBuffer(GpuHandle* out) = 0;
    virtual GpuResult GetDepthStencilSurface(GpuHandle* out) = 0;
    virtual GpuResult GetRenderTarget(uint32_t index, GpuHandle* out) = 0;
    virtual GpuResult SetRenderTarget(uint32_t index, GpuHandle surface) = 0;
    virtual GpuResult SetDepthStencilSurface(GpuHandle surface) = 0;
    // rects null: whole surfaces. Also resolves a multisampled surface.
    virtual GpuResult StretchRect(GpuHandle source, const GpuRect* sourceRect, GpuHandle dest,
                                  const GpuRect* destRect, uint32_t filter) = 0;
    // Copies a render target into a SYSTEMMEM surface of the same size and format.
    virtual GpuResult GetRenderTargetData(GpuHandle renderTarget, GpuHandle systemSurface) = 0;
    virtual GpuResult GetDesc(GpuHandle object, GpuResourceDesc* out) = 0;

    // --- queries -------------------------------------------------------------
    virtual GpuResult CreateQuery(uint32_t type, GpuHandle* out) = 0;
    virtual GpuResult IssueQuery(GpuHandle query, uint32_t issueFlags) = 0;
    // GPU_OK with the result, GPU_S_FALSE while not ready.
    virtual GpuResult GetQueryData(GpuHandle query, uint32_t* result, bool flush) = 0;

    // --- objects -------------------------------------------------------------
    virtual uint32_t AddRef(GpuHandle object) = 0;
    // Returns the references left; the object goes at 0.
    virtual uint32_t Release(GpuHandle object) = 0;

    // --- display -------------------------------------------------------------
    virtual void SetGammaRamp(const GpuGammaRamp& ramp) = 0;
    // A 32 x 32 A8R8G8B8 surface as the colour cursor with its hot spot.
    virtual GpuResult SetCursorProperties(uint32_t hotX, uint32_t hotY, GpuHandle surface) = 0;
    // Client coordinates of the device window.
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
    virtual bool ShowCursor(bool show) = 0;
    // Named groups for graphics debuggers.
    virtual void BeginEvent(uint32_t color, const char* name) = 0;
    virtual void EndEvent() = 0;
};

class GpuSystem {
public:
    virtual ~GpuSystem() = default;
    virtual GpuResult GetAdapterIdentifier(GpuAdapterIdentifier* out) = 0;
    virtual GpuResult GetDeviceCaps(GpuCaps* out) = 0;
    // GPU_OK with the number of quality levels of that sample count, or
    // GPUERR_NOTAVAILABLE.
    virtual GpuResult CheckDeviceMultiSampleType(uint32_t format, bool windowed, uint32_t samples,
                                                 uint32_t* qualityLevels) = 0;
    virtual GpuResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                        uint32_t format) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t format) = 0;
    virtual GpuResult EnumAdapterModes(uint32_t format, uint32_t index, GpuDisplayMode* out) = 0;
    virtual GpuResult CreateDevice(uint32_t behaviourFlags, const GpuPresentParams& params,
                                   std::unique_ptr<GpuDevice>* out) = 0;
};

// The OpenGL backend over SDL. Null when the video subsystem cannot start.
std::unique_ptr<GpuSystem> CreateGlGpuSystem();

// Where the layer reports problems (shader compile logs, refused formats).
// Levels: 1 debug, 2 info, 4 warning, 8 error. Default: standard error.
using GpuMessageHandler = void (*)(int level, const char* text);
void SetGpuMessageHandler(GpuMessageHandler handler);
void GpuMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Called by the GL device, before the call goes ahead, when a thread that
// does not hold the device calls into it: the render system hands the
// device over there (it waits for the thread that holds it). Null: nothing.
using GpuClaimHook = void (*)();
void SetGpuClaimHook(GpuClaimHook hook);

// The GL backend's thread check. While it is on, a GL call from a thread
// that does not hold the GL context, or making a context current while
// another thread holds it, logs an error naming the call and the thread and
// aborts the process (or calls the handler below instead). On in debug
// builds and whenever the environment sets VK2_GL_THREAD_CHECK to anything
// but "0" (the tests do); "0" turns it off.
void SetGlThreadCheck(bool on);
bool GlThreadCheckEnabled();
// Replaces the abort (tests of the check); null restores it. Returns the
// handler it replaces.
using GlThreadFailureHandler = void (*)(const char* call, const char* message);
GlThreadFailureHandler SetGlThreadFailureHandler(GlThreadFailureHandler handler);

}  // namespace vk2::plat
