#pragma once
// The OpenGL backend of GpuDevice. Internal to src/platform/gpu.
//
// Every target is a framebuffer object whose row 0 is the top row
// (glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE)), so viewports, scissor
// rectangles, blits and read-backs take the render code's coordinates as
// they are, and textures rendered into are sampled with v = 0 at the top.
// Present draws the back buffer into the window, turned upright (a copy
// where the sizes differ or the back buffer is multisampled).
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gpu/gl_api.h"
#include "platform/gpu/gl_event_timer.h"
#include "platform/gpu/gl_formats.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_object_table.h"

typedef void* SDL_GLContext;
struct SDL_Cursor;

namespace vk2::plat {

class Window;

namespace gl {

// A compiled shader of the parts, or 0 with the compiler's log as a message
// of that level naming what failed.
GLuint CompileGlsl(GLenum type, GLsizei count, const char* const* parts, int level, const char* what);

struct Object {
    GpuResourceDesc desc;
    uint32_t refs = 1;
    const FormatMap* fmt = nullptr;
    // Buffers.
    GLuint buffer = 0;
    bool locked = false;
    // Textures: GL texture, its target, faces; staging memory of each locked
    // (face, level).
    GLuint texture = 0;
    GLenum target = 0;
    uint32_t faces = 1;
    uint32_t lod = 0;  // GL base level
    struct Staging {
        std::vector<uint8_t> bytes;
        uint32_t flags = 0;
        bool locked = false;
    };
    std::vector<Staging> staging;
    std::vector<GpuHandle> levelSurfaces;
    // Surfaces: a level of `parent`, a renderbuffer (multisampled targets and
    // depth surfaces) or CPU memory (offscreen plain surfaces).
    GpuHandle parent = kNoGpuHandle;
    uint32_t face = 0, level = 0;
    GLuint renderbuffer = 0;
    std::vector<uint8_t> cpu;
    bool cpuLocked = false;
    bool lockable = false;  // render targets created lockable
    bool implicit = false;
    // Declarations.
    std::vector<GpuVertexElement> elements;
    GLuint vao = 0;
    // What the VAO's attribute pointers were last set from.
    struct StreamBinding {
        GLuint buffer = 0;
        uint32_t offset = 0, stride = 0;
        bool operator==(const StreamBinding&) const = default;
    };
    StreamBinding configured[kGpuMaxStreams];
    GLuint configuredIndices = 0;
    bool vaoConfigured = false;
    int32_t configuredBase = 0;
    // Shaders.
    GLuint shader = 0;
    // Queries.
    GLuint query = 0;
    bool queryActive = false, queryIssued = false;
};

struct Program {
    GLuint program = 0;
    GLint vcLoc = -1, viLoc = -1, vbLoc = -1, pcLoc = -1, piLoc = -1, pbLoc = -1;
    GLint vcSize = 0, viSize = 0, vbSize = 0, pcSize = 0, piSize = 0, pbSize = 0;
    GLint targetSizeLoc = -1, alphaFuncLoc = -1, alphaRefLoc = -1;
    uint64_t vcGen = 0, viGen = 0, vbGen = 0, pcGen = 0, piGen = 0, pbGen = 0;
    float targetSize[4] = {};
    int alphaFunc = -1;
    float alphaRef = -1.0f;
};

// What the adapter can do, measured once with a probe context.
struct AdapterInfo {
    GpuAdapterIdentifier identity;
    GpuCaps caps;
    std::vector<uint32_t> colourSampleCounts;  // supported counts above 1
    std::vector<uint32_t> depthSampleCounts;
    GLint maxSamples = 0;
    bool s3tc = false;
    bool clipControl = false;
};

class GlDevice final : public GpuDevice {
public:
    GlDevice(const AdapterInfo& adapter, std::unique_ptr<Window> ownWindow, Window* window,
             SDL_GLContext context, const GpuPresentParams& params);
    ~GlDevice() override;
    GpuResult Init();

    GpuResult TestCooperativeLevel() override;
    GpuResult Reset(const GpuPresentParams& params) override;
    void SimulateDeviceLoss() override;
    GpuResult EvictManagedResources() override;
    GpuResult MakeCurrentOnThisThread() override;
    GpuResult ReleaseFromThisThread() override;

    GpuResult BeginScene() override;
    GpuResult EndScene() override;
    GpuResult Present() override;
    GpuResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

    GpuResult SetRenderState(uint32_t state, uint32_t value) override;
    GpuResult GetRenderState(uint32_t state, uint32_t* value) override;
    GpuResult SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) override;
    GpuResult SetTexture(uint32_t stage, GpuHandle texture) override;
    GpuResult SetViewport(const GpuViewport& viewport) override;
    GpuResult GetViewport(GpuViewport* viewport) override;
    GpuResult SetScissorRect(const GpuRect& rect) override;

    GpuResult CreateVertexShader(const char* source, GpuHandle* out) override;
    GpuResult CreatePixelShader(const char* source, GpuHandle* out) override;
    GpuResult SetVertexShader(GpuHandle shader) override;
    GpuResult SetPixelShader(GpuHandle shader) override;
    GpuResult SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) override;
    GpuResult SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) override;
    GpuResult SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) override;
    GpuResult SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) override;
    GpuResult SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override;
    GpuResult SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override;

    GpuResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t pool, GpuHandle* out) override;
    GpuResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                                GpuHandle* out) override;
    GpuResult LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t size, uint32_t flags, void** out) override;
    GpuResult UnlockBuffer(GpuHandle buffer) override;
    GpuResult CreateVertexDeclaration(const GpuVertexElement* elements, GpuHandle* out) override;
    GpuResult SetVertexDeclaration(GpuHandle declaration) override;
    GpuResult SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offsetBytes, uint32_t stride) override;
    GpuResult SetIndices(GpuHandle buffer) override;
    GpuResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    GpuResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t startIndex, uint32_t primitiveCount) override;

    GpuResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, GpuHandle* out) override;
    GpuResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                GpuHandle* out) override;
    GpuResult CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, GpuHandle* out) override;
    GpuResult LockBox(GpuHandle volume, uint32_t level, uint32_t flags, GpuLockedBox* out) override;
    GpuResult UnlockBox(GpuHandle volume, uint32_t level) override;
    uint32_t SetLOD(GpuHandle texture, uint32_t lod) override;
    uint32_t GetLOD(GpuHandle texture) override;
    GpuResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                 uint32_t quality, bool lockable, GpuHandle* out) override;
    GpuResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        uint32_t quality, bool discard, GpuHandle* out) override;
    GpuResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                          GpuHandle* out) override;
    GpuResult GetSurfaceLevel(GpuHandle texture, uint32_t face, uint32_t level, GpuHandle* out) override;
    GpuResult LockRect(GpuHandle object, uint32_t face, uint32_t level, const GpuRect* rect, uint32_t flags,
                       GpuLockedRect* out) override;
    GpuResult UnlockRect(GpuHandle object, uint32_t face, uint32_t level) override;
    GpuResult GetBackBuffer(GpuHandle* out) override;
    GpuResult GetDepthStencilSurface(GpuHandle* out) override;
    GpuResult GetRenderTarget(uint32_t index, GpuHandle* out) override;
    GpuResult SetRenderTarget(uint32_t index, GpuHandle surface) override;
    GpuResult SetDepthStencilSurface(GpuHandle surface) override;
    GpuResult StretchRect(GpuHandle source, const GpuRect* sourceRect, GpuHandle dest, const GpuRect* destRect,
                          uint32_t filter) override;
    GpuResult GetRenderTargetData(GpuHandle renderTarget, GpuHandle systemSurface) override;
    GpuResult GetDesc(GpuHandle object, GpuResourceDesc* out) override;

    GpuResult CreateQuery(uint32_t type, GpuHandle* out) override;
    GpuResult IssueQuery(GpuHandle query, uint32_t issueFlags) override;
    GpuResult GetQueryData(GpuHandle query, uint32_t* result, bool flush) override;

    uint32_t AddRef(GpuHandle object) override;
    uint32_t Release(GpuHandle object) override;

    void SetGammaRamp(const GpuGammaRamp& ramp) override;
    GpuResult SetCursorProperties(uint32_t hotX, uint32_t hotY, GpuHandle surface) override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    bool ShowCursor(bool show) override;
    // The last image handed to SetCursorProperties (A8R8G8B8 rows), kept also
    // when the video driver makes no cursor of it.
    const std::vector<uint8_t>& CursorPixels() const { return m_cursorPixels; }
    uint32_t CursorWidth() const { return m_cursorWidth; }
    bool IsCursorShown() const { return m_cursorShown; }
    void BeginEvent(uint32_t color, const char* name) override;
    void EndEvent() override;

private:
    // Resources (gl_device.cpp).
    Object* Find(GpuHandle h, GpuObjectKind kind) const;
    GpuResult CreateImplicitSurfaces();
    void DestroyImplicitSurfaces();
    void DestroyObject(GpuHandle h);
    void DeleteGlObjects(Object& o);
    GpuResult NewBuffer(GpuObjectKind kind, uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                        GpuHandle* out);
    GpuResult NewTexture(GpuObjectKind kind, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                         uint32_t format, uint32_t pool, GpuHandle* out);
    GpuResult NewRenderbufferSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t samples, uint32_t usage,
                                     GpuHandle* out);
    bool SampleCountSupported(uint32_t samples, bool depth) const;
    // The texture object and (face, level) behind a texture or surface handle.
    bool ResolveLevel(GpuHandle h, uint32_t face, uint32_t level, Object** texture, uint32_t* outFace,
                      uint32_t* outLevel);
    void ReadLevel(Object& tex, uint32_t face, uint32_t level, std::vector<uint8_t>* bytes);
    void UploadLevel(Object& tex, uint32_t face, uint32_t level, const std::vector<uint8_t>& bytes);
    GLenum FaceTarget(const Object& tex, uint32_t face) const;
    // Attaches a surface to the bound draw or read framebuffer.
    bool Attach(GLenum framebuffer, GLenum attachment, GpuHandle surface);
    bool IsColourTarget(GpuHandle surface);
    bool IsDepthSurface(GpuHandle surface);
    void SurfaceSize(GpuHandle surface, uint32_t* w, uint32_t* h);
    uint32_t SurfaceSamples(GpuHandle surface);
    GpuResult ReadSurfacePixels(GpuHandle surface, void* out, uint32_t pitch);
    void ResetStateDefaults();

    // Drawing (gl_draw.cpp).
    void ApplyFixedState();
    void BindDrawFramebuffer();
    void FlushStates();
    bool FlushProgram();
    bool FlushVertexInput();
    void FlushTextures();
    GpuResult PrepareDraw();
    Program* GetProgram(GpuHandle vs, GpuHandle ps);
    void DeletePrograms(GLuint shader);
    GpuResult CompileShader(GLenum type, const char* source, GpuHandle* out);
    // A clear waits until its targets are drawn into, read, copied or
    // changed: a clear that the next one covers whole is merged into it, and
    // a copy out of a surface that holds nothing but a cleared colour
    // becomes a clear of the destination (no draw, no wait for the source).
    struct PendingClear {
        bool active = false;
        uint32_t flags = 0, colour = 0, stencil = 0;
        float z = 1.0f;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GpuHandle targets[4] = {};
        GpuHandle depth = kNoGpuHandle;
    };
    void IssueClear(const PendingClear& c);
    void FlushPendingClear();
    // Whether the surface or texture is (or holds) a target of the pending clear.
    bool PendingClearTouches(GpuHandle object);
    void FlushClearFor(GpuHandle object) {
        if (m_pendingClear.active && PendingClearTouches(object)) FlushPendingClear();
    }
    // The copy of a pending clear's colour into dest's rectangle; false when
    // the source is not wholly such a colour there.
    bool CopyPendingClearColour(GpuHandle source, const GpuRect& sourceRect, GpuHandle dest,
                                const GpuRect& destRect);
    // Colour images known to hold one colour all over, made so by such a
    // copy: the next copy of the same colour into the whole image is left
    // out. Every other write to an image forgets it.
    struct UniformImage {
        GLuint texture = 0, renderbuffer = 0;
        uint32_t face = 0, level = 0, colour = 0;
    };
    bool ImageOf(GpuHandle surface, UniformImage* out);
    void ForgetUniform(GpuHandle object);
    void ForgetUniformTargets() {
        if (m_uniformImages.empty()) return;
        for (GpuHandle t : m_targets) ForgetUniform(t);
    }

    AdapterInfo m_adapter;
    std::unique_ptr<Window> m_ownWindow;
    Window* m_window;
    SDL_GLContext m_context;
    GpuPresentParams m_params;
    GpuObjectTable<Object> m_objects;

    GpuHandle m_backBuffer = kNoGpuHandle, m_autoDepth = kNoGpuHandle;
    GpuHandle m_targets[4] = {};
    GpuHandle m_depthTarget = kNoGpuHandle;
    bool m_targetsDirty = true;
    GLuint m_drawFbo = 0, m_readFbo = 0, m_blitFbo = 0;
    GLuint m_resolveTexture = 0;
    // The present's own program (a full-screen triangle reading the back
    // buffer texel for texel, rows turned) and its empty vertex array: a
    // program the driver's shader cache keeps, where the flipped copy had the
    // driver build and compile a program of its own in every start.
    GLuint m_presentProgram = 0, m_presentVao = 0;
    bool m_presentProgramFailed = false;
    bool PresentByDraw(GLuint texture, int width, int height);
    uint32_t m_resolveWidth = 0, m_resolveHeight = 0;
    uint32_t m_depthBits = 24;
    uint32_t m_targetWidth = 0, m_targetHeight = 0;

    uint32_t m_rs[kGpuRenderStateCount] = {};
    uint32_t m_dirtyStates = ~0u;
    uint32_t m_samplers[kGpuSamplerStages][kGpuSamplerStateCount] = {};
    uint32_t m_dirtySamplers = ~0u;
    GLuint m_samplerObjects[kGpuSamplerStages] = {};
    GpuHandle m_textures[kGpuSamplerStages] = {};
    GLenum m_boundTargets[kGpuSamplerStages] = {};
    GLuint m_boundTextures[kGpuSamplerStages] = {};
    uint32_t m_dirtyTextures = ~0u;
    GpuViewport m_viewport;
    GpuRect m_scissor;
    bool m_viewportDirty = true;

    GpuHandle m_vs = kNoGpuHandle, m_ps = kNoGpuHandle;
    std::map<std::pair<GLuint, GLuint>, Program> m_programs;
    Program* m_program = nullptr;
    GLuint m_usedProgram = 0;
    float m_vc[kVertexFloatRegisters * 4] = {};
    float m_pc[kPixelFloatRegisters * 4] = {};
    int32_t m_vi[kIntRegisters * 4] = {};
    int32_t m_pi[kIntRegisters * 4] = {};
    int32_t m_vb[kBoolRegisters] = {};
    int32_t m_pb[kBoolRegisters] = {};
    uint64_t m_vcGen = 1, m_viGen = 1, m_vbGen = 1, m_pcGen = 1, m_piGen = 1, m_pbGen = 1;

    GpuHandle m_declaration = kNoGpuHandle;
    Object::StreamBinding m_streams[kGpuMaxStreams];
    GpuHandle m_indices = kNoGpuHandle;
    GLuint m_boundVao = 0;
    int32_t m_drawBaseVertex = 0;

    int m_lossState = 0;
    bool m_inScene = false;
    bool m_cursorShown = true;
    SDL_Cursor* m_cursor = nullptr;
    std::vector<uint8_t> m_cursorPixels;
    uint32_t m_cursorWidth = 0;
    // A call from a thread that does not hold the device asks the claim
    // hook for it first.
    void EnsureOwner();

    std::mutex m_ownerMutex;
    std::thread::id m_owner;
    std::atomic<std::thread::id> m_ownerFast;  // m_owner, read without the lock
    bool m_warnedNoShader = false;
    PendingClear m_pendingClear;
    std::vector<UniformImage> m_uniformImages;
    EventTimer m_timer;
    // With presentation interval one, a present comes no sooner than the
    // display's refresh period after the one before: a driver (or a virtual
    // display) that does not wait for the vertical blank still draws at most
    // the display's rate.
    void PaceToDisplay();
    std::chrono::steady_clock::time_point m_nextPresent;
    bool m_paced = false;
};

// gl_system.cpp
std::unique_ptr<GpuSystem> CreateSystem();

}  // namespace gl
}  // namespace vk2::plat
