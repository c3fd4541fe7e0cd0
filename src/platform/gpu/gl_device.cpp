// GL backend: device life, resources, surfaces, copies and display.
#include "platform/gpu/gl_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_checks.h"
#include "platform/window/window.h"

namespace vk2::plat::gl {

namespace {

// Bytes of one mip level with its rows packed tight. The pitch is widened to size_t before the
// multiplication, so that a large level does not wrap at 32 bits. Staging buffers and compressed
// uploads are sized by it, which is why the pack and unpack alignment are set to 1 around the
// transfers.
size_t LevelBytes(uint32_t format, uint32_t w, uint32_t h) {
    return size_t(GetFormatPitch(format, w)) * GetFormatRows(format, h);
}

// Binds a texture for an upload or read on unit 0.
void ScratchBind(GLenum target, GLuint texture) {
    // Unit 0 is borrowed here. The caller then has to clear or update m_boundTargets[0] and set
    // bit 0 of m_dirtyTextures, or the cached idea of what unit 0 holds would no longer match GL.
    api.ActiveTexture(GL_TEXTURE0);
    api.BindTexture(target, texture);
}

std::atomic<GpuClaimHook> g_claimHook{nullptr};

}  // namespace

// Called first by the methods that need the context. On the owning thread it costs one atomic
// load. On another thread the hook, if one is set, gets its chance to bring the context over, and
// the method then continues either way.
void GlDevice::EnsureOwner() {
    if (m_ownerFast.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
    if (GpuClaimHook hook = g_claimHook.load()) hook();
}

// Expects the context to be current on the constructing thread already: that thread is recorded as
// the owner without a call to make it current. ownWindow keeps a window alive for the device's
// life, while window is the pointer the methods use.
GlDevice::GlDevice(const AdapterInfo& adapter, std::unique_ptr<Window> ownWindow, Window* window,
                   SDL_GLContext context, const GpuPresentParams& params)
    : m_adapter(adapter), m_ownWindow(std::move(ownWindow)), m_window(window), m_context(context),
      m_params(params) {
    m_owner = std::this_thread::get_id();
    m_ownerFast.store(m_owner);
}

// The context is made current first because the deletions below are GL calls, and the window goes
// last because the context is tied to it. In between, the GL objects have to go before the context
// that holds them.
GlDevice::~GlDevice() {
    MakeContextCurrent(m_window->Sdl(), m_context);
    m_timer.Drop();
    std::vector<GpuHandle> all;
    m_objects.ForEach([&](GpuHandle h, Object&) { all.push_back(h); });
    for (GpuHandle h : all)
        if (Object* o = m_objects.Find(h)) DeleteGlObjects(*o);
    m_objects.Clear();
    for (auto& p : m_programs) api.DeleteProgram(p.second.program);
    m_programs.clear();
    api.DeleteFramebuffers(1, &m_drawFbo);
    api.DeleteFramebuffers(1, &m_readFbo);
    api.DeleteFramebuffers(1, &m_blitFbo);
    if (m_presentProgram) api.DeleteProgram(m_presentProgram);
    if (m_presentVao) api.DeleteVertexArrays(1, &m_presentVao);
    if (m_resolveTexture) api.DeleteTextures(1, &m_resolveTexture);
    api.DeleteSamplers(kGpuSamplerStages, m_samplerObjects);
    if (m_cursor) SDL_FreeCursor(m_cursor);
    MakeContextCurrent(m_window->Sdl(), nullptr);
    DeleteContext(m_context);
    m_ownWindow.reset();
}

// Needs the entry points loaded. The sampler objects stay bound to their units, where they
// override the textures' own sampling parameters; PresentByDraw unbinds unit 0 for a moment and
// binds it back. ResetStateDefaults comes after CreateImplicitSurfaces because it puts the new
// back buffer and depth surface into the target slots.
GpuResult GlDevice::Init() {
    api.GenFramebuffers(1, &m_drawFbo);
    api.GenFramebuffers(1, &m_readFbo);
    api.GenFramebuffers(1, &m_blitFbo);
    api.GenSamplers(kGpuSamplerStages, m_samplerObjects);
    for (uint32_t i = 0; i < kGpuSamplerStages; ++i) api.BindSampler(i, m_samplerObjects[i]);
    ApplyFixedState();
    GpuResult r = CreateImplicitSurfaces();
    if (r != GPU_OK) return r;
    ResetStateDefaults();
    SetSwapInterval(m_params.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
    if (!m_params.windowed) m_window->SetFullscreen(true);
    return GPU_OK;
}

// Shared by Init and Reset. Besides the render and sampler states it unbinds shaders, streams and
// textures, selects the implicit surfaces as targets and sets the dirty flags, so that later draws
// send the state again. It writes cached values and makes no GL call itself.
void GlDevice::ResetStateDefaults() {
    // The documented defaults of the state the render code sets by number.
    std::fill(std::begin(m_rs), std::end(m_rs), 0u);
    // Float states are stored as their bit pattern in the 32-bit slots; 1.0f becomes 0x3F800000.
    // memcpy does this without breaking the aliasing rules.
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    m_rs[RS_ZENABLE] = m_params.enableAutoDepthStencil ? ZB_TRUE : ZB_FALSE;
    m_rs[RS_FILLMODE] = FILL_SOLID;
    m_rs[RS_SHADEMODE] = 2;
    m_rs[RS_ZWRITEENABLE] = 1;
    m_rs[RS_LASTPIXEL] = 1;
    m_rs[RS_SRCBLEND] = BLEND_ONE;
    m_rs[RS_DESTBLEND] = BLEND_ZERO;
    m_rs[RS_CULLMODE] = CULL_CCW;
    m_rs[RS_ZFUNC] = CMP_LESSEQUAL;
    m_rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    m_rs[RS_STENCILFAIL] = m_rs[RS_STENCILZFAIL] = m_rs[RS_STENCILPASS] = STENCILOP_KEEP;
    m_rs[RS_STENCILFUNC] = CMP_ALWAYS;
    m_rs[RS_STENCILMASK] = m_rs[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_rs[RS_CLIPPING] = 1;
    m_rs[RS_POINTSIZE] = f(1.0f);
    m_rs[RS_POINTSIZE_MIN] = f(1.0f);
    m_rs[RS_POINTSIZE_MAX] = f(64.0f);
    m_rs[RS_POINTSCALE_A] = f(1.0f);
    m_rs[RS_MULTISAMPLEANTIALIAS] = 1;
    m_rs[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    m_rs[RS_COLORWRITEENABLE] = m_rs[RS_COLORWRITEENABLE1] = m_rs[RS_COLORWRITEENABLE2] =
        m_rs[RS_COLORWRITEENABLE3] = 15;
    m_rs[RS_BLENDOP] = m_rs[RS_BLENDOPALPHA] = BLENDOP_ADD;
    m_rs[RS_CCW_STENCILFAIL] = m_rs[RS_CCW_STENCILZFAIL] = m_rs[RS_CCW_STENCILPASS] = STENCILOP_KEEP;
    m_rs[RS_CCW_STENCILFUNC] = CMP_ALWAYS;
    m_rs[RS_BLENDFACTOR] = 0xFFFFFFFFu;
    m_rs[RS_SRCBLENDALPHA] = BLEND_ONE;
    m_rs[RS_DESTBLENDALPHA] = BLEND_ZERO;
    m_dirtyStates = ~0u;
    for (uint32_t s = 0; s < kGpuSamplerStages; ++s) {
        uint32_t* st = m_samplers[s];
        std::fill(st, st + kGpuSamplerStateCount, 0u);
        st[SAMP_ADDRESSU] = st[SAMP_ADDRESSV] = st[SAMP_ADDRESSW] = TADDRESS_WRAP;
        st[SAMP_MAGFILTER] = st[SAMP_MINFILTER] = TEXF_POINT;
        st[SAMP_MIPFILTER] = TEXF_NONE;
        st[SAMP_MAXANISOTROPY] = 1;
        m_textures[s] = kNoGpuHandle;
    }
    m_dirtySamplers = ~0u;
    m_dirtyTextures = ~0u;
    m_vs = m_ps = kNoGpuHandle;
    m_declaration = kNoGpuHandle;
    m_indices = kNoGpuHandle;
    for (auto& s : m_streams) s = {};
    std::fill(std::begin(m_targets), std::end(m_targets), kNoGpuHandle);
    // A clear still waiting would be dropped here; Reset therefore flushes it beforehand.
    m_pendingClear = PendingClear{};
    m_uniformImages.clear();
    m_targets[0] = m_backBuffer;
    m_depthTarget = m_autoDepth;
    m_targetsDirty = true;
    m_viewport = {0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
    m_scissor = {0, 0, int32_t(m_params.backBufferWidth), int32_t(m_params.backBufferHeight)};
    m_viewportDirty = true;
}

// ---------------------------------------------------------------------------
// Device state

GpuResult GlDevice::TestCooperativeLevel() {
    EnsureOwner();
    // m_lossState goes from 0 to 1 to 2 and back: SimulateDeviceLoss sets 1, the first call here
    // reports DEVICELOST and moves to 2, later calls report DEVICENOTRESET, and a successful Reset
    // returns it to 0. Reset refuses in state 1, so a caller has to poll here at least once before
    // resetting.
    if (m_lossState == 1) {
        m_lossState = 2;
        return GPUERR_DEVICELOST;
    }
    if (m_lossState == 2) return GPUERR_DEVICENOTRESET;
    return GPU_OK;
}

// The checks come before the surfaces and the window are touched, so a refused Reset leaves them
// as they were. After that the order matters: the waiting clear goes to the old targets, the
// implicit surfaces are destroyed, the window is changed, and the new surfaces are made from the
// new m_params.
GpuResult GlDevice::Reset(const GpuPresentParams& params) {
    EnsureOwner();
    if (m_lossState == 1) return GPUERR_DEVICELOST;
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0) return GPUERR_INVALIDCALL;
    bool blocked = false;
    m_objects.ForEach([&](GpuHandle, const Object& o) {
        if (BlocksReset(o.desc, o.implicit, o.refs, o.parent != kNoGpuHandle)) blocked = true;
    });
    if (blocked) {
        GpuMessage(4, "Reset refused: default-pool objects are still alive");
        return GPUERR_INVALIDCALL;
    }
    FlushPendingClear();
    DestroyImplicitSurfaces();
    bool sizeChanged = params.backBufferWidth != m_params.backBufferWidth ||
                       params.backBufferHeight != m_params.backBufferHeight;
    m_params = params;
    if (m_window->IsFullscreen() != !params.windowed) m_window->SetFullscreen(!params.windowed);
    if (sizeChanged) m_window->SetClientSize(int(params.backBufferWidth), int(params.backBufferHeight));
    GpuResult r = CreateImplicitSurfaces();
    if (r != GPU_OK) return r;
    ResetStateDefaults();
    SetSwapInterval(params.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
    m_lossState = 0;
    m_inScene = false;
    return GPU_OK;
}

void GlDevice::SimulateDeviceLoss() { m_lossState = 1; }

GpuResult GlDevice::EvictManagedResources() { return GPU_OK; }

// Takes the context for the calling thread if nobody holds it. A default thread::id in m_owner
// means free; if another thread owns it, that thread has to call ReleaseFromThisThread first,
// since a GL context can be current on one thread at a time. m_owner changes under m_ownerMutex,
// and m_ownerFast is its lock-free copy for EnsureOwner, written last, once the context really is
// current.
GpuResult GlDevice::MakeCurrentOnThisThread() {
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    std::thread::id self = std::this_thread::get_id();
    if (m_owner == self) return GPU_OK;
    if (m_owner != std::thread::id()) {
        GpuMessage(8, "the GL context is still current on another thread");
        return GPUERR_INVALIDCALL;
    }
    if (!MakeContextCurrent(m_window->Sdl(), m_context)) return GPUERR_DRIVERINTERNALERROR;
    m_owner = self;
    m_ownerFast.store(self, std::memory_order_release);
    return GPU_OK;
}

// Refused on a thread that is not the owner. The flush hands GL the commands made so far before
// another thread goes on with the context. The mutex is held to the end, so a claiming thread
// waits until the context has been let go.
GpuResult GlDevice::ReleaseFromThisThread() {
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    if (m_owner != std::this_thread::get_id()) return GPUERR_INVALIDCALL;
    // What waits is made by the thread that holds the context.
    FlushPendingClear();
    api.Flush();
    MakeContextCurrent(m_window->Sdl(), nullptr);
    m_owner = std::thread::id();
    m_ownerFast.store(m_owner, std::memory_order_release);
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Frame

GpuResult GlDevice::BeginScene() {
    EnsureOwner();
    // Scenes do not nest: a second BeginScene, or an EndScene without an open scene, is refused.
    if (m_inScene) return GPUERR_INVALIDCALL;
    m_inScene = true;
    return GPU_OK;
}

GpuResult GlDevice::EndScene() {
    EnsureOwner();
    if (!m_inScene) return GPUERR_INVALIDCALL;
    m_inScene = false;
    api.Flush();
    return GPU_OK;
}

// Shows the back buffer in the window. A multisampled one is first resolved into m_resolveTexture.
// If the window's drawable has the same size, PresentByDraw copies texel by texel; otherwise, or
// if its program cannot be made, a flipping blit does the work. It leaves m_dirtyStates full
// because scissor, colour mask and more were changed behind the cached state.
GpuResult GlDevice::Present() {
    EnsureOwner();
    if (m_lossState) return GPUERR_DEVICELOST;
    Object* bb = m_objects.Find(m_backBuffer);
    if (!bb) return GPUERR_INVALIDCALL;
    uint32_t w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    FlushPendingClear();
    m_timer.PresentBegin();
    // Blits and draws both obey the scissor box, and a draw obeys the colour mask, so render state
    // left over from the frame would cut into the picture.
    api.Disable(GL_SCISSOR_TEST);
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_backBuffer);
    api.ReadBuffer(GL_COLOR_ATTACHMENT0);
    if (bb->renderbuffer && bb->desc.multiSampleType > 1) {
        // A multisampled back buffer is resolved first; a resolve cannot flip.
        if (!m_resolveTexture || m_resolveWidth != w || m_resolveHeight != h) {
            if (!m_resolveTexture) api.GenTextures(1, &m_resolveTexture);
            ScratchBind(GL_TEXTURE_2D, m_resolveTexture);
            api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            m_dirtyTextures |= 1;
            m_boundTargets[0] = 0;
            m_resolveWidth = w;
            m_resolveHeight = h;
        }
        api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
        api.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
        // The copy keeps size and orientation; flipping and scaling are left to the step to the
        // window.
        api.BlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        api.BindFramebuffer(GL_READ_FRAMEBUFFER, m_blitFbo);
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_window->Sdl(), &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = int(w);
        dh = int(h);
    }
    api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLenum back = GL_BACK;
    api.DrawBuffers(1, &back);
    bool same = uint32_t(dw) == w && uint32_t(dh) == h;
    const bool resolved = bb->renderbuffer && bb->desc.multiSampleType > 1;
    const GLuint source = resolved ? m_resolveTexture : bb->texture;
    if (same && source && PresentByDraw(source, dw, dh)) {
        m_timer.Count(EventTimer::kDraw);
    } else {
        // Row 0 of a target is its top row while the window's rows run bottom up, so the
        // destination's y runs from dh to 0. With a 600-row back buffer in a 1200-row window,
        // source row 0 lands on window rows 1198 and 1199, the top ones.
        api.BlitFramebuffer(0, 0, GLint(w), GLint(h), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        m_timer.Count(EventTimer::kCopy);
    }
    SwapWindow(m_window->Sdl());
    PaceToDisplay();
    m_timer.FrameEnd();
    // Other methods that bind a framebuffer of their own put m_drawFbo back in the same way, so
    // rendering finds it bound.
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_dirtyStates = ~0u;
    return GPU_OK;
}

namespace {

// The window's row y (GL's rows run bottom up) shows the back buffer's row
// height - 1 - y (row 0 of every target is its top row).
const char kPresentVertex[] =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
// texelFetch takes whole texel coordinates, so a pixel is copied unfiltered. gl_FragCoord lies at
// pixel centres: in a 600-row window the bottom row has y 0.5, which becomes 0 and fetches texel
// row 599.
const char kPresentPixel[] =
    "#version 330 core\n"
    "uniform sampler2D image;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "    ivec2 size = textureSize(image, 0);\n"
    "    ivec2 at = ivec2(gl_FragCoord.xy);\n"
    "    colour = texelFetch(image, ivec2(at.x, size.y - 1 - at.y), 0);\n"
    "}\n";

}  // namespace

// Draws the back buffer's texture (the window's size) into the window's
// framebuffer, bound for drawing; false (nothing drawn) when the program
// cannot be made.
bool GlDevice::PresentByDraw(GLuint texture, int width, int height) {
    // One failed attempt is remembered, so the compile is not tried again with each frame and
    // Present goes on with its blit.
    if (m_presentProgramFailed) return false;
    if (!m_presentProgram) {
        const char* vsSource = kPresentVertex;
        const char* psSource = kPresentPixel;
        const char* what = "the present's shader (the present copies instead)";
        GLuint vs = CompileGlsl(GL_VERTEX_SHADER, 1, &vsSource, 4, what);
        GLuint ps = vs ? CompileGlsl(GL_FRAGMENT_SHADER, 1, &psSource, 4, what) : 0;
        GLuint prog = 0;
        if (vs && ps) {
            prog = api.CreateProgram();
            api.AttachShader(prog, vs);
            api.AttachShader(prog, ps);
            api.LinkProgram(prog);
            GLint ok = 0;
            api.GetProgramiv(prog, GL_LINK_STATUS, &ok);
            if (!ok) {
                GpuMessage(4, "the present's program does not link, the present copies instead");
                api.DeleteProgram(prog);
                prog = 0;
            }
        }
        if (vs) api.DeleteShader(vs);
        if (ps) api.DeleteShader(ps);
        if (!prog) {
            m_presentProgramFailed = true;
            return false;
        }
        api.UseProgram(prog);
        // The sampler uniform reads unit 0, where ScratchBind puts the texture. Uniform values
        // stay with the program, so setting it once is enough.
        api.Uniform1i(api.GetUniformLocation(prog, "image"), 0);
        // The core profile needs a vertex array object bound for a draw even when, as here, no
        // attribute is read.
        api.GenVertexArrays(1, &m_presentVao);
        m_presentProgram = prog;
    }
    api.UseProgram(m_presentProgram);
    // The binding caches are updated along with GL, so that the draw code can see the present's
    // program, vertex array and texture and bind its own again.
    m_usedProgram = m_presentProgram;
    api.BindVertexArray(m_presentVao);
    m_boundVao = m_presentVao;
    ScratchBind(GL_TEXTURE_2D, texture);
    m_boundTargets[0] = GL_TEXTURE_2D;
    m_boundTextures[0] = texture;
    m_dirtyTextures |= 1;
    // Filtering and the sampler's levels play no part in a texel fetch; the
    // sampler object is unbound so that its state cannot make the level
    // incomplete.
    api.BindSampler(0, 0);
    api.Disable(GL_BLEND);
    api.Disable(GL_DEPTH_TEST);
    api.Disable(GL_STENCIL_TEST);
    api.Disable(GL_CULL_FACE);
    api.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    api.Viewport(0, 0, width, height);
    // One oversized triangle made from gl_VertexID alone: the ids 0, 1 and 2 give the corners (-1,
    // -1), (3, -1) and (-1, 3), and the part inside the clip square covers the whole window
    // without a diagonal seam.
    api.DrawArrays(GL_TRIANGLES, 0, 3);
    api.BindSampler(0, m_samplerObjects[0]);
    m_viewportDirty = true;
    return true;
}

// Holds presents to the display's refresh when one per refresh was asked for, even if the swap
// itself does not wait. It sleeps until m_nextPresent and then sets the next due time. Turning the
// interval off clears m_paced, so that a later return starts from a fresh time and not from an old
// one.
void GlDevice::PaceToDisplay() {
    using Clock = std::chrono::steady_clock;
    if (m_params.presentationInterval != PRESENT_INTERVAL_ONE) {
        m_paced = false;
        return;
    }
    SDL_DisplayMode mode{};
    int rate = 0;
    if (SDL_GetWindowDisplayMode(m_window->Sdl(), &mode) == 0) rate = mode.refresh_rate;
    // If the window's mode gives no rate, the current mode of its display is asked, or of display
    // 0 when the window's display is unknown.
    if (rate <= 0) {
        int index = SDL_GetWindowDisplayIndex(m_window->Sdl());
        if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0) rate = mode.refresh_rate;
    }
    // A display that does not say its rate is taken for 60 Hz.
    if (rate <= 0 || rate > 1000) rate = 60;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    Clock::time_point now = Clock::now();
    // Within half a millisecond of the due time it goes on without sleeping.
    if (m_paced && now + std::chrono::microseconds(500) < m_nextPresent) {
        std::this_thread::sleep_until(m_nextPresent);
        now = Clock::now();
    }
    // The next present is due a period after this one was; one that comes
    // late starts the count again rather than catching up.
    m_nextPresent = m_paced && now < m_nextPresent + period ? m_nextPresent + period : now + period;
    if (m_nextPresent < now) m_nextPresent = now + period;
    m_paced = true;
}

// ---------------------------------------------------------------------------
// Objects

Object* GlDevice::Find(GpuHandle h, GpuObjectKind kind) const {
    Object* o = m_objects.Find(h);
    return (o && o->desc.kind == kind) ? o : nullptr;
}

// Frees the GL names an object owns and zeroes them, so a second call does nothing. GL may hand a
// deleted name out again, so the texture and vertex array caches have to forget it here; otherwise
// a new object with the same name would seem to be bound already.
void GlDevice::DeleteGlObjects(Object& o) {
    if (o.buffer) api.DeleteBuffers(1, &o.buffer);
    if (o.texture) {
        for (uint32_t s = 0; s < kGpuSamplerStages; ++s)
            if (m_boundTextures[s] == o.texture) m_boundTextures[s] = 0;
        api.DeleteTextures(1, &o.texture);
    }
    if (o.renderbuffer) api.DeleteRenderbuffers(1, &o.renderbuffer);
    if (o.vao) {
        if (m_boundVao == o.vao) m_boundVao = 0;
        api.DeleteVertexArrays(1, &o.vao);
    }
    if (o.shader) {
        DeletePrograms(o.shader);
        api.DeleteShader(o.shader);
    }
    if (o.query) api.DeleteQueries(1, &o.query);
    o.buffer = o.texture = o.renderbuffer = o.vao = o.shader = o.query = 0;
}

// Removes an object at once, whatever its reference count; Release calls it at zero. Level
// surfaces go along with their texture, then the bindings that name the handle are cleared, and
// the table entry goes last, since o is used until then.
void GlDevice::DestroyObject(GpuHandle h) {
    Object* o = m_objects.Find(h);
    if (!o) return;
    FlushClearFor(h);
    // A level's surface goes without its texture's pixels.
    if (!o->parent) ForgetUniform(h);
    // A copy, because the nested call writes kNoGpuHandle into this very list through the child's
    // parent link.
    std::vector<GpuHandle> children = o->levelSurfaces;
    for (GpuHandle c : children) DestroyObject(c);
    if (o->parent) {
        if (Object* p = m_objects.Find(o->parent))
            for (GpuHandle& c : p->levelSurfaces)
                if (c == h) c = kNoGpuHandle;
    }
    for (uint32_t i = 0; i < 4; ++i)
        if (m_targets[i] == h) {
            // Slot 0 is not left empty (SetRenderTarget refuses null there too), so it falls back
            // to the back buffer.
            m_targets[i] = i == 0 ? m_backBuffer : kNoGpuHandle;
            m_targetsDirty = true;
        }
    if (m_depthTarget == h) {
        m_depthTarget = kNoGpuHandle;
        m_targetsDirty = true;
    }
    for (uint32_t s = 0; s < kGpuSamplerStages; ++s)
        if (m_textures[s] == h) {
            m_textures[s] = kNoGpuHandle;
            m_dirtyTextures |= 1u << s;
        }
    if (m_vs == h) m_vs = kNoGpuHandle;
    if (m_ps == h) m_ps = kNoGpuHandle;
    if (m_declaration == h) m_declaration = kNoGpuHandle;
    if (m_indices == h) m_indices = kNoGpuHandle;
    // Streams hold the GL buffer name and not the handle, so they are matched by name, before
    // DeleteGlObjects zeroes it.
    if (o->buffer)
        for (auto& s : m_streams)
            if (s.buffer == o->buffer) s = {};
    DeleteGlObjects(*o);
    m_objects.Remove(h);
}

uint32_t GlDevice::AddRef(GpuHandle object) {
    EnsureOwner();
    Object* o = m_objects.Find(object);
    return o ? ++o->refs : 0;
}

// Returns the count left, or 0 for an unknown handle. The implicit back buffer and depth surface
// outlive their last release: the count is put back to 1 and the caller sees 0, as for an object
// that is gone. Reset removes them through DestroyImplicitSurfaces.
uint32_t GlDevice::Release(GpuHandle object) {
    EnsureOwner();
    Object* o = m_objects.Find(object);
    if (!o || o->refs == 0) return 0;
    uint32_t left = --o->refs;
    if (left == 0) {
        if (o->implicit) {
            o->refs = 1;  // the device's own reference
            return 0;
        }
        DestroyObject(object);
    }
    return left;
}

GpuResult GlDevice::GetDesc(GpuHandle object, GpuResourceDesc* out) {
    EnsureOwner();
    Object* o = m_objects.Find(object);
    if (!o || !out) return GPUERR_INVALIDCALL;
    *out = o->desc;
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Buffers

GpuResult GlDevice::NewBuffer(GpuObjectKind kind, uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                               GpuHandle* out) {
    if (!out || bytes == 0 || pool > POOL_SYSTEMMEM) return GPUERR_INVALIDCALL;
    auto o = std::make_unique<Object>();
    o->desc.kind = kind;
    o->desc.size = bytes;
    o->desc.usage = usage;
    o->desc.pool = pool;
    o->desc.format = format;
    api.GenBuffers(1, &o->buffer);
    // GL_COPY_WRITE_BUFFER is a neutral binding point: using it leaves the vertex and index
    // bindings, and the bound vertex array's state, untouched.
    api.BindBuffer(GL_COPY_WRITE_BUFFER, o->buffer);
    api.BufferData(GL_COPY_WRITE_BUFFER, bytes, nullptr, (usage & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (api.GetError() == GL_OUT_OF_MEMORY) {
        api.DeleteBuffers(1, &o->buffer);
        return GPUERR_OUTOFVIDEOMEMORY;
    }
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

GpuResult GlDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t pool, GpuHandle* out) {
    EnsureOwner();
    return NewBuffer(GpuObjectKind::VertexBuffer, bytes, usage, FMT_UNKNOWN, pool, out);
}

GpuResult GlDevice::CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                                      GpuHandle* out) {
    EnsureOwner();
    if (format != FMT_INDEX16 && format != FMT_INDEX32) return GPUERR_INVALIDCALL;
    return NewBuffer(GpuObjectKind::IndexBuffer, bytes, usage, format, pool, out);
}

// Maps a range of the GL buffer and lends the pointer out until UnlockBuffer. Size 0 means the
// rest of the buffer: with 1000 bytes and offset 256 that is 744. A buffer can have one lock at a
// time, and a range that is empty or runs past the end is refused.
GpuResult GlDevice::LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t size, uint32_t flags, void** out) {
    EnsureOwner();
    Object* o = m_objects.Find(buffer);
    if (!o || (o->desc.kind != GpuObjectKind::VertexBuffer && o->desc.kind != GpuObjectKind::IndexBuffer) || !out ||
        o->locked)
        return GPUERR_INVALIDCALL;
    if (size == 0) size = o->desc.size > offset ? o->desc.size - offset : 0;
    // The sum is taken in 64 bits, since an offset near the 32-bit limit plus a size could wrap
    // and pass the test.
    if (size == 0 || uint64_t(offset) + size > o->desc.size) return GPUERR_INVALIDCALL;
    GLbitfield access;
    if (flags & LOCK_READONLY) {
        if (o->desc.usage & USAGE_WRITEONLY) return GPUERR_INVALIDCALL;
        access = GL_MAP_READ_BIT;
    } else {
        // DISCARD gives up the whole buffer, NOOVERWRITE promises not to touch
        // what pending draws read; a plain lock keeps the contents.
        access = GL_MAP_WRITE_BIT;
        // DISCARD wins if both flags are given; it lets the driver hand out fresh storage while
        // earlier draws still read the old. GL does not allow read access together with
        // invalidation or unsynchronised mapping, so the read bit is added just for a plain lock,
        // which may have to wait for the GPU.
        if (flags & LOCK_DISCARD)
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else if (flags & LOCK_NOOVERWRITE)
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
        else if (!(o->desc.usage & USAGE_WRITEONLY))
            access |= GL_MAP_READ_BIT;
    }
    api.BindBuffer(GL_COPY_WRITE_BUFFER, o->buffer);
    void* p = api.MapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
    if (!p) return GPUERR_INVALIDCALL;
    o->locked = true;
    *out = p;
    return GPU_OK;
}

GpuResult GlDevice::UnlockBuffer(GpuHandle buffer) {
    EnsureOwner();
    Object* o = m_objects.Find(buffer);
    if (!o || !o->locked) return GPUERR_INVALIDCALL;
    // The binding point may have served another buffer since the lock, so it is bound again before
    // unmapping.
    api.BindBuffer(GL_COPY_WRITE_BUFFER, o->buffer);
    api.UnmapBuffer(GL_COPY_WRITE_BUFFER);
    o->locked = false;
    return GPU_OK;
}

GpuResult GlDevice::CreateVertexDeclaration(const GpuVertexElement* elements, GpuHandle* out) {
    EnsureOwner();
    if (!elements || !out) return GPUERR_INVALIDCALL;
    auto o = std::make_unique<Object>();
    o->desc.kind = GpuObjectKind::VertexDeclaration;
    // The list ends with an element whose stream is 0xFF, which is not stored. An invalid element,
    // or one past kGpuMaxVertexElements, refuses the whole declaration before the vertex array has
    // been made.
    for (const GpuVertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (!IsVertexElementValid(*e) || o->elements.size() >= kGpuMaxVertexElements) return GPUERR_INVALIDCALL;
        o->elements.push_back(*e);
    }
    api.GenVertexArrays(1, &o->vao);
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

// ---------------------------------------------------------------------------
// Textures and surfaces

bool GlDevice::SampleCountSupported(uint32_t samples, bool depth) const {
    const auto& list = depth ? m_adapter.depthSampleCounts : m_adapter.colourSampleCounts;
    return std::find(list.begin(), list.end(), samples) != list.end();
}

GLenum GlDevice::FaceTarget(const Object& tex, uint32_t face) const {
    // GL numbers the six cube faces in a row from POSITIVE_X, in the order +X, -X, +Y, -Y, +Z, -Z,
    // so face 3 is NEGATIVE_Y. Other textures have one target and ignore the face.
    return tex.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : tex.target;
}

GpuResult GlDevice::NewTexture(GpuObjectKind kind, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool, GpuHandle* out) {
    if (!out || w == 0 || h == 0 || pool > POOL_SCRATCH) return GPUERR_INVALIDCALL;
    if (w > m_adapter.caps.maxTextureWidth || h > m_adapter.caps.maxTextureHeight) return GPUERR_INVALIDCALL;
    const FormatMap* fmt = FindFormatMap(format);
    if (!fmt || (fmt->compressed && !m_adapter.s3tc)) return GPUERR_NOTAVAILABLE;
    if ((usage & USAGE_RENDERTARGET) && !fmt->renderable) return GPUERR_NOTAVAILABLE;
    if ((usage & USAGE_DEPTHSTENCIL) && !fmt->depth) return GPUERR_NOTAVAILABLE;
    // Targets have to be in the default pool; the other pools are refused for them.
    if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) && pool != POOL_DEFAULT) return GPUERR_INVALIDCALL;
    levels = MipLevelCount(levels, w, h);
    auto o = std::make_unique<Object>();
    o->desc = TextureDesc(kind, w, h, 1, levels, usage, format, pool);
    o->fmt = fmt;
    o->faces = kind == GpuObjectKind::CubeTexture ? 6 : 1;
    o->target = kind == GpuObjectKind::CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // One staging slot and one surface handle per face and level, indexed face * levels + level. A
    // cube with 4 levels has 24 slots, and face 2, level 1 is slot 9.
    o->staging.resize(size_t(o->faces) * levels);
    o->levelSurfaces.assign(size_t(o->faces) * levels, kNoGpuHandle);
    api.GenTextures(1, &o->texture);
    ScratchBind(o->target, o->texture);
    m_boundTargets[0] = 0;
    m_dirtyTextures |= 1;
    api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An 8-bit target of B, G, R, A bytes asked for by its base format with
    // data in that order: Mesa then stores it in that byte order, the
    // window's own, so the present's copy to the window is a plain copy
    // instead of a converting draw. Sized again if the driver chose other
    // than eight bits a channel.
    GLint internal = GLint(fmt->internal);
    // Level 0 is made once as a trial and its channel sizes are read back; internal switches to
    // the base format only if all four came out as 8 bits.
    if ((usage & USAGE_RENDERTARGET) && !fmt->compressed && fmt->internal == GL_RGBA8 &&
        fmt->dataFormat == GL_BGRA && fmt->dataType == GL_UNSIGNED_BYTE && kind == GpuObjectKind::Texture) {
        api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        GLint bits[4] = {};
        api.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &bits[0]);
        api.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &bits[1]);
        api.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BLUE_SIZE, &bits[2]);
        api.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &bits[3]);
        if (bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 8) internal = GL_RGBA;
    }
    std::vector<uint8_t> zeros;
    for (uint32_t f = 0; f < o->faces; ++f) {
        for (uint32_t l = 0; l < levels; ++l) {
            // A level halves the one before but stays at least 1 in each direction: a 16x4 texture
            // goes 16x4, 8x2, 4x1, 2x1, 1x1.
            GLsizei lw = GLsizei(std::max(1u, w >> l)), lh = GLsizei(std::max(1u, h >> l));
            GLenum t = FaceTarget(*o, f);
            if (fmt->compressed) {
                zeros.assign(LevelBytes(format, uint32_t(lw), uint32_t(lh)), 0);
                api.CompressedTexImage2D(t, GLint(l), fmt->internal, lw, lh, 0, GLsizei(zeros.size()), zeros.data());
            } else {
                api.TexImage2D(t, GLint(l), internal, lw, lh, 0, fmt->dataFormat, fmt->dataType, nullptr);
            }
        }
    }
    api.TexParameteri(o->target, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this limit GL would expect a chain down to 1x1, and a texture with fewer levels
    // would count as incomplete when sampled with mipmaps.
    api.TexParameteri(o->target, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    // A first entry of 0 means that the format sets no swizzle.
    if (fmt->swizzle[0]) {
        api.TexParameteri(o->target, GL_TEXTURE_SWIZZLE_R, fmt->swizzle[0]);
        api.TexParameteri(o->target, GL_TEXTURE_SWIZZLE_G, fmt->swizzle[1]);
        api.TexParameteri(o->target, GL_TEXTURE_SWIZZLE_B, fmt->swizzle[2]);
        api.TexParameteri(o->target, GL_TEXTURE_SWIZZLE_A, fmt->swizzle[3]);
    }
    if (api.GetError() == GL_OUT_OF_MEMORY) {
        api.DeleteTextures(1, &o->texture);
        return GPUERR_OUTOFVIDEOMEMORY;
    }
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

GpuResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t pool, GpuHandle* out) {
    EnsureOwner();
    return NewTexture(GpuObjectKind::Texture, width, height, levels, usage, format, pool, out);
}

GpuResult GlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, GpuHandle* out) {
    EnsureOwner();
    return NewTexture(GpuObjectKind::CubeTexture, edge, edge, levels, usage, format, pool, out);
}

GpuResult GlDevice::CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool, GpuHandle* out) {
    EnsureOwner();
    if (!out || w == 0 || h == 0 || d == 0 || pool > POOL_SCRATCH) return GPUERR_INVALIDCALL;
    if (usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) return GPUERR_INVALIDCALL;
    GLint max3d = 256;
    api.GetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3d);
    if (w > uint32_t(max3d) || h > uint32_t(max3d) || d > uint32_t(max3d)) return GPUERR_INVALIDCALL;
    const FormatMap* fmt = FindFormatMap(format);
    if (!fmt || fmt->compressed || fmt->depth) return GPUERR_NOTAVAILABLE;
    levels = MipLevelCount3(levels, w, h, d);
    auto o = std::make_unique<Object>();
    o->desc = TextureDesc(GpuObjectKind::VolumeTexture, w, h, d, levels, usage, format, pool);
    o->fmt = fmt;
    o->target = GL_TEXTURE_3D;
    o->staging.resize(levels);
    api.GenTextures(1, &o->texture);
    ScratchBind(GL_TEXTURE_3D, o->texture);
    m_boundTargets[0] = 0;
    m_dirtyTextures |= 1;
    // Depth shrinks with the level too: 16x16x4 goes to 8x8x2, then 4x4x1, and on to 1x1x1.
    for (uint32_t l = 0; l < levels; ++l)
        api.TexImage3D(GL_TEXTURE_3D, GLint(l), GLint(fmt->internal), GLsizei(std::max(1u, w >> l)),
                       GLsizei(std::max(1u, h >> l)), GLsizei(std::max(1u, d >> l)), 0, fmt->dataFormat,
                       fmt->dataType, nullptr);
    api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
    api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (fmt->swizzle[0]) {
        api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_R, fmt->swizzle[0]);
        api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_G, fmt->swizzle[1]);
        api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_B, fmt->swizzle[2]);
        api.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_A, fmt->swizzle[3]);
    }
    if (api.GetError() == GL_OUT_OF_MEMORY) {
        api.DeleteTextures(1, &o->texture);
        return GPUERR_OUTOFVIDEOMEMORY;
    }
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

// Copies the level into a staging buffer and lends that out; UnlockBox sends it back. Default-pool
// volumes can be locked only if they are dynamic. slicePitch is the step from one depth slice to
// the next: with a 4-byte format, a 16x8 level has rowPitch 64 and slicePitch 512.
GpuResult GlDevice::LockBox(GpuHandle volume, uint32_t level, uint32_t flags, GpuLockedBox* out) {
    EnsureOwner();
    Object* o = Find(volume, GpuObjectKind::VolumeTexture);
    if (!o || !out || level >= o->desc.levels) return GPUERR_INVALIDCALL;
    if (o->desc.pool == POOL_DEFAULT && !(o->desc.usage & USAGE_DYNAMIC)) return GPUERR_INVALIDCALL;
    Object::Staging& st = o->staging[level];
    if (st.locked) return GPUERR_INVALIDCALL;
    uint32_t w = std::max(1u, o->desc.width >> level), h = std::max(1u, o->desc.height >> level);
    uint32_t d = std::max(1u, o->desc.depth >> level);
    uint32_t pitch = GetFormatPitch(o->desc.format, w);
    // Zeroed in full, so after a DISCARD lock the caller finds zeros and not old contents.
    st.bytes.assign(size_t(pitch) * h * d, 0);
    if (!(flags & LOCK_DISCARD)) {
        ScratchBind(GL_TEXTURE_3D, o->texture);
        m_boundTargets[0] = 0;
        m_dirtyTextures |= 1;
        api.PixelStorei(GL_PACK_ALIGNMENT, 1);
        api.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        api.GetTexImage(GL_TEXTURE_3D, GLint(level), o->fmt->dataFormat, o->fmt->dataType, st.bytes.data());
    }
    st.locked = true;
    st.flags = flags;
    out->rowPitch = int32_t(pitch);
    out->slicePitch = int32_t(pitch * h);
    out->bits = st.bytes.data();
    return GPU_OK;
}

GpuResult GlDevice::UnlockBox(GpuHandle volume, uint32_t level) {
    EnsureOwner();
    Object* o = Find(volume, GpuObjectKind::VolumeTexture);
    if (!o || level >= o->desc.levels || !o->staging[level].locked) return GPUERR_INVALIDCALL;
    Object::Staging& st = o->staging[level];
    if (!(st.flags & LOCK_READONLY)) {
        ScratchBind(GL_TEXTURE_3D, o->texture);
        m_boundTargets[0] = 0;
        m_dirtyTextures |= 1;
        api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        api.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        api.TexSubImage3D(GL_TEXTURE_3D, GLint(level), 0, 0, 0, GLsizei(std::max(1u, o->desc.width >> level)),
                          GLsizei(std::max(1u, o->desc.height >> level)), GLsizei(std::max(1u, o->desc.depth >> level)),
                          o->fmt->dataFormat, o->fmt->dataType, st.bytes.data());
    }
    st.locked = false;
    st.bytes.clear();
    // clear keeps the capacity, so shrink_to_fit is what asks for the staging memory to be given
    // back.
    st.bytes.shrink_to_fit();
    return GPU_OK;
}

// Keeps sampling to level lod and smaller ones by raising the texture's base level. The value is
// clamped to the last level: with 5 levels, a request of 9 stores 4. Returns the previous value,
// and 0 for surfaces and unknown handles.
uint32_t GlDevice::SetLOD(GpuHandle texture, uint32_t lod) {
    EnsureOwner();
    Object* o = m_objects.Find(texture);
    if (!o || !o->texture || o->desc.kind == GpuObjectKind::Surface) return 0;
    uint32_t previous = o->lod;
    o->lod = std::min(lod, o->desc.levels ? o->desc.levels - 1 : 0);
    ScratchBind(o->target, o->texture);
    m_boundTargets[0] = 0;
    m_dirtyTextures |= 1;
    api.TexParameteri(o->target, GL_TEXTURE_BASE_LEVEL, GLint(o->lod));
    return previous;
}

uint32_t GlDevice::GetLOD(GpuHandle texture) {
    EnsureOwner();
    Object* o = m_objects.Find(texture);
    return o && o->desc.kind != GpuObjectKind::Surface ? o->lod : 0;
}

// The callers check the format first, as fmt is used without a null test. The result has no
// texture behind it, so ResolveLevel gives false for it and LockRect refuses it. Sample counts of
// 0 and 1 both ask GL for single-sampled storage.
GpuResult GlDevice::NewRenderbufferSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t samples,
                                           uint32_t usage, GpuHandle* out) {
    const FormatMap* fmt = FindFormatMap(format);
    auto o = std::make_unique<Object>();
    o->desc.kind = GpuObjectKind::Surface;
    o->desc.width = w;
    o->desc.height = h;
    o->desc.levels = 1;
    o->desc.format = format;
    o->desc.usage = usage;
    o->desc.pool = POOL_DEFAULT;
    o->desc.multiSampleType = samples;
    o->fmt = fmt;
    api.GenRenderbuffers(1, &o->renderbuffer);
    api.BindRenderbuffer(GL_RENDERBUFFER, o->renderbuffer);
    api.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? GLsizei(samples) : 0, fmt->internal,
                                       GLsizei(w), GLsizei(h));
    if (api.GetError() != GL_NO_ERROR) {
        api.DeleteRenderbuffers(1, &o->renderbuffer);
        return GPUERR_OUTOFVIDEOMEMORY;
    }
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

GpuResult GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       uint32_t quality, bool lockable, GpuHandle* out) {
    EnsureOwner();
    if (!out || width == 0 || height == 0 || IsDepthFormat(format)) return GPUERR_INVALIDCALL;
    const FormatMap* fmt = FindFormatMap(format);
    if (!fmt || !fmt->renderable) return GPUERR_NOTAVAILABLE;
    if (multiSample > 1) {
        // One quality level per supported sample count.
        if (!SampleCountSupported(multiSample, false) || quality != 0) return GPUERR_INVALIDCALL;
        return NewRenderbufferSurface(width, height, format, multiSample, USAGE_RENDERTARGET, out);
    }
    // A single-sampled target keeps its pixels in a texture, so it can be
    // locked (when created lockable) and copied like a texture level.
    GpuHandle tex = kNoGpuHandle;
    // NewTexture does the remaining checks and the allocation; its GL name then moves into a
    // Surface object with a staging slot of its own, and the interim Texture handle is removed.
    GpuResult r = NewTexture(GpuObjectKind::Texture, width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &tex);
    if (r != GPU_OK) return r;
    Object* t = m_objects.Find(tex);
    auto o = std::make_unique<Object>();
    o->desc = t->desc;
    o->desc.kind = GpuObjectKind::Surface;
    o->fmt = fmt;
    o->texture = t->texture;
    o->target = GL_TEXTURE_2D;
    o->staging.resize(1);
    o->lockable = lockable;
    // Zeroed so that the name has one owner, the surface, which frees it when it is destroyed.
    t->texture = 0;  // moved into the surface
    m_objects.Remove(tex);
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

GpuResult GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t multiSample, uint32_t quality, bool, GpuHandle* out) {
    EnsureOwner();
    if (!out || width == 0 || height == 0 || !IsDepthFormat(format)) return GPUERR_INVALIDCALL;
    const FormatMap* fmt = FindFormatMap(format);
    if (!fmt) return GPUERR_NOTAVAILABLE;
    if (multiSample > 1 && (!SampleCountSupported(multiSample, true) || quality != 0)) return GPUERR_INVALIDCALL;
    // Depth surfaces are renderbuffers at any sample count, and so cannot be locked. A request for
    // 1 sample is recorded as 0.
    return NewRenderbufferSurface(width, height, format, multiSample > 1 ? multiSample : 0, USAGE_DEPTHSTENCIL, out);
}

GpuResult GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                                GpuHandle* out) {
    EnsureOwner();
    if (!out || width == 0 || height == 0 || IsDepthFormat(format)) return GPUERR_INVALIDCALL;
    if (!FindFormatMap(format) || GetFormatBytes(format) == 0) return GPUERR_NOTAVAILABLE;
    auto o = std::make_unique<Object>();
    o->desc.kind = GpuObjectKind::Surface;
    o->desc.width = width;
    o->desc.height = height;
    o->desc.levels = 1;
    o->desc.format = format;
    o->desc.pool = pool;
    o->fmt = FindFormatMap(format);
    // The pixels live in system memory and no GL object is made. A non-empty cpu is how LockRect,
    // GetRenderTargetData and SetCursorProperties recognise such a surface.
    o->cpu.assign(LevelBytes(format, width, height), 0);
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

// A level has at most one surface, made on first request and kept in levelSurfaces; a later
// request returns the same handle with its count raised. The surface owns no pixels: parent, face
// and level point back to the texture, and ResolveLevel and Attach follow them.
GpuResult GlDevice::GetSurfaceLevel(GpuHandle texture, uint32_t face, uint32_t level, GpuHandle* out) {
    EnsureOwner();
    Object* t = m_objects.Find(texture);
    if (!t || (t->desc.kind != GpuObjectKind::Texture && t->desc.kind != GpuObjectKind::CubeTexture) || !out ||
        face >= t->faces || level >= t->desc.levels)
        return GPUERR_INVALIDCALL;
    size_t index = size_t(face) * t->desc.levels + level;
    if (Object* s = m_objects.Find(t->levelSurfaces[index])) {
        ++s->refs;
        *out = t->levelSurfaces[index];
        return GPU_OK;
    }
    auto s = std::make_unique<Object>();
    s->desc = LevelSurfaceDesc(t->desc, level);
    s->fmt = t->fmt;
    s->parent = texture;
    s->face = face;
    s->level = level;
    GpuHandle h = m_objects.Add(std::move(s));
    // Looked up afresh after Add, so the code does not rely on t staying valid while the table
    // grows.
    m_objects.Find(texture)->levelSurfaces[index] = h;
    *out = h;
    return h ? GPU_OK : GPUERR_OUTOFMEMORY;
}

// Turns a handle into the object that holds the pixels and the face and level inside it. A texture
// uses the caller's face and level, a level surface its own stored ones, and a single-sampled
// target is its own level 0. Renderbuffer and system memory surfaces give false, and the outputs
// are then left unset.
bool GlDevice::ResolveLevel(GpuHandle h, uint32_t face, uint32_t level, Object** texture, uint32_t* outFace,
                            uint32_t* outLevel) {
    Object* o = m_objects.Find(h);
    if (!o) return false;
    if (o->desc.kind == GpuObjectKind::Texture || o->desc.kind == GpuObjectKind::CubeTexture) {
        if (face >= o->faces || level >= o->desc.levels) return false;
        *texture = o;
        *outFace = face;
        *outLevel = level;
        return true;
    }
    if (o->desc.kind != GpuObjectKind::Surface) return false;
    if (o->parent) {
        Object* t = m_objects.Find(o->parent);
        if (!t) return false;
        *texture = t;
        *outFace = o->face;
        *outLevel = o->level;
        return true;
    }
    if (o->texture) {
        *texture = o;
        *outFace = 0;
        *outLevel = 0;
        return true;
    }
    return false;
}

// Replaces the contents of bytes with the whole level, rows packed tight. The pack settings are
// set on each call and not taken for granted, since ReadSurfacePixels works with a row length of
// its own. The read waits until the GPU has finished drawing into the level.
void GlDevice::ReadLevel(Object& tex, uint32_t face, uint32_t level, std::vector<uint8_t>* bytes) {
    uint32_t w = std::max(1u, tex.desc.width >> level), h = std::max(1u, tex.desc.height >> level);
    bytes->assign(LevelBytes(tex.desc.format, w, h), 0);
    ScratchBind(tex.target, tex.texture);
    m_boundTargets[0] = 0;
    m_dirtyTextures |= 1;
    api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    api.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (tex.fmt->compressed)
        api.GetCompressedTexImage(FaceTarget(tex, face), GLint(level), bytes->data());
    else
        api.GetTexImage(FaceTarget(tex, face), GLint(level), tex.fmt->dataFormat, tex.fmt->dataType, bytes->data());
}

void GlDevice::UploadLevel(Object& tex, uint32_t face, uint32_t level, const std::vector<uint8_t>& bytes) {
    uint32_t w = std::max(1u, tex.desc.width >> level), h = std::max(1u, tex.desc.height >> level);
    ScratchBind(tex.target, tex.texture);
    m_boundTargets[0] = 0;
    m_dirtyTextures |= 1;
    api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    api.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLenum t = FaceTarget(tex, face);
    if (tex.fmt->compressed)
        api.CompressedTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), tex.fmt->internal,
                                    GLsizei(bytes.size()), bytes.data());
    else
        api.TexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), tex.fmt->dataFormat, tex.fmt->dataType,
                          bytes.data());
    // The smaller levels are made from level 0, so an upload to another level does not trigger
    // this.
    if (level == 0 && (tex.desc.usage & USAGE_AUTOGENMIPMAP) && tex.desc.levels > 1) api.GenerateMipmap(tex.target);
}

// Three cases meet here. A system memory surface lends out its own bytes. A texture, a level
// surface or a lockable target goes through the staging slot of its level. Renderbuffers and depth
// formats are refused. Face and level matter for texture handles alone, as a surface knows its
// own.
GpuResult GlDevice::LockRect(GpuHandle object, uint32_t face, uint32_t level, const GpuRect* rect, uint32_t flags,
                             GpuLockedRect* out) {
    EnsureOwner();
    if (!out) return GPUERR_INVALIDCALL;
    // A clear still waiting for this object must reach its pixels before they are read back or
    // written over.
    FlushClearFor(object);
    ForgetUniform(object);
    Object* o = m_objects.Find(object);
    if (o && o->desc.kind == GpuObjectKind::Surface && !o->cpu.empty()) {
        if (o->cpuLocked) return GPUERR_INVALIDCALL;
        uint32_t pitch = GetFormatPitch(o->desc.format, o->desc.width);
        size_t offset = 0;
        if (rect) {
            if (!IsRectWithin(*rect, o->desc.width, o->desc.height)) return GPUERR_INVALIDCALL;
            offset = RectByteOffset(o->desc.format, pitch, *rect);
        }
        o->cpuLocked = true;
        out->pitch = int32_t(pitch);
        out->bits = o->cpu.data() + offset;
        return GPU_OK;
    }
    Object* tex = nullptr;
    uint32_t f = 0, l = 0;
    if (!ResolveLevel(object, face, level, &tex, &f, &l)) return GPUERR_INVALIDCALL;
    const GpuResourceDesc& d = tex->desc;
    // A single-sampled render target carries its own flag; textures go by pool and usage, and a
    // level surface is judged by its texture.
    bool lockable = tex->desc.kind == GpuObjectKind::Surface ? tex->lockable
                                                            : (d.pool != POOL_DEFAULT || (d.usage & USAGE_DYNAMIC));
    if (!lockable || tex->fmt->depth) return GPUERR_INVALIDCALL;
    Object::Staging& st = tex->staging[size_t(f) * d.levels + l];
    if (st.locked) return GPUERR_INVALIDCALL;
    uint32_t w = std::max(1u, d.width >> l), h = std::max(1u, d.height >> l);
    uint32_t pitch = GetFormatPitch(d.format, w);
    size_t offset = 0;
    if (rect) {
        if (!IsRectWithin(*rect, w, h)) return GPUERR_INVALIDCALL;
        offset = RectByteOffset(d.format, pitch, *rect);
    }
    // The contents come back from GL unless the caller discards them.
    if (flags & LOCK_DISCARD)
        st.bytes.assign(LevelBytes(d.format, w, h), 0);
    else
        ReadLevel(*tex, f, l, &st.bytes);
    st.locked = true;
    st.flags = flags;
    out->pitch = int32_t(pitch);
    // The staging copy spans the full level even if a rect was given; the rect just moves the
    // pointer, and the pitch remains that of a full row. UnlockRect then uploads the level as a
    // whole.
    out->bits = st.bytes.data() + offset;
    return GPU_OK;
}

GpuResult GlDevice::UnlockRect(GpuHandle object, uint32_t face, uint32_t level) {
    EnsureOwner();
    FlushClearFor(object);
    ForgetUniform(object);
    Object* o = m_objects.Find(object);
    if (o && o->desc.kind == GpuObjectKind::Surface && !o->cpu.empty()) {
        if (!o->cpuLocked) return GPUERR_INVALIDCALL;
        o->cpuLocked = false;
        return GPU_OK;
    }
    Object* tex = nullptr;
    uint32_t f = 0, l = 0;
    if (!ResolveLevel(object, face, level, &tex, &f, &l)) return GPUERR_INVALIDCALL;
    Object::Staging& st = tex->staging[size_t(f) * tex->desc.levels + l];
    // The tests for lockable and depth need no repeat, because LockRect sets st.locked after
    // passing them.
    if (!st.locked) return GPUERR_INVALIDCALL;
    if (!(st.flags & LOCK_READONLY)) UploadLevel(*tex, f, l, st.bytes);
    st.locked = false;
    st.bytes.clear();
    st.bytes.shrink_to_fit();
    return GPU_OK;
}

// Makes the back buffer and, if asked for, a depth surface of the same size and sample count from
// m_params, by the same methods an application calls. The implicit flag set afterwards is what
// makes Release keep them.
GpuResult GlDevice::CreateImplicitSurfaces() {
    GpuResult r = CreateRenderTarget(m_params.backBufferWidth, m_params.backBufferHeight, m_params.backBufferFormat,
                                     m_params.multiSampleType, m_params.multiSampleQuality, true, &m_backBuffer);
    if (r != GPU_OK) {
        GpuMessage(8, "cannot create the back buffer (%ux%u, format %u)", m_params.backBufferWidth,
                   m_params.backBufferHeight, m_params.backBufferFormat);
        return r;
    }
    m_objects.Find(m_backBuffer)->implicit = true;
    m_autoDepth = kNoGpuHandle;
    if (m_params.enableAutoDepthStencil) {
        r = CreateDepthStencilSurface(m_params.backBufferWidth, m_params.backBufferHeight,
                                      m_params.autoDepthStencilFormat, m_params.multiSampleType,
                                      m_params.multiSampleQuality, true, &m_autoDepth);
        if (r != GPU_OK) return r;
        m_objects.Find(m_autoDepth)->implicit = true;
    }
    return GPU_OK;
}

// Calls DestroyObject directly, so references still out do not hold the surfaces back; Reset asks
// BlocksReset about the objects before it gets here.
void GlDevice::DestroyImplicitSurfaces() {
    for (GpuHandle h : {m_backBuffer, m_autoDepth}) {
        if (Object* o = m_objects.Find(h)) {
            o->implicit = false;
            DestroyObject(h);
        }
    }
    m_backBuffer = m_autoDepth = kNoGpuHandle;
}

GpuResult GlDevice::GetBackBuffer(GpuHandle* out) {
    EnsureOwner();
    Object* o = m_objects.Find(m_backBuffer);
    if (!out || !o) return GPUERR_INVALIDCALL;
    // The caller gets a counted reference, as from GetRenderTarget and GetDepthStencilSurface, and
    // has to Release it.
    ++o->refs;
    *out = m_backBuffer;
    return GPU_OK;
}

GpuResult GlDevice::GetDepthStencilSurface(GpuHandle* out) {
    EnsureOwner();
    if (!out) return GPUERR_INVALIDCALL;
    Object* o = m_objects.Find(m_depthTarget);
    if (!o) {
        *out = kNoGpuHandle;
        return GPUERR_NOTFOUND;
    }
    ++o->refs;
    *out = m_depthTarget;
    return GPU_OK;
}

GpuResult GlDevice::GetRenderTarget(uint32_t index, GpuHandle* out) {
    EnsureOwner();
    if (!out || index >= 4) return GPUERR_INVALIDCALL;
    Object* o = m_objects.Find(m_targets[index]);
    if (!o) {
        *out = kNoGpuHandle;
        return GPUERR_NOTFOUND;
    }
    ++o->refs;
    *out = m_targets[index];
    return GPU_OK;
}

// True for a level of a texture made with USAGE_RENDERTARGET, or for a colour surface with GL
// storage of its own. System memory surfaces have neither and fail.
bool GlDevice::IsColourTarget(GpuHandle surface) {
    Object* o = Find(surface, GpuObjectKind::Surface);
    if (!o || !o->fmt || o->fmt->depth) return false;
    if (o->parent) {
        Object* t = m_objects.Find(o->parent);
        return t && (t->desc.usage & USAGE_RENDERTARGET);
    }
    return o->texture != 0 || o->renderbuffer != 0;
}

bool GlDevice::IsDepthSurface(GpuHandle surface) {
    Object* o = Find(surface, GpuObjectKind::Surface);
    return o && o->fmt && o->fmt->depth && (o->renderbuffer || o->parent);
}

void GlDevice::SurfaceSize(GpuHandle surface, uint32_t* w, uint32_t* h) {
    Object* o = m_objects.Find(surface);
    *w = o ? o->desc.width : 0;
    *h = o ? o->desc.height : 0;
}

uint32_t GlDevice::SurfaceSamples(GpuHandle surface) {
    Object* o = m_objects.Find(surface);
    return o && o->desc.multiSampleType > 1 ? o->desc.multiSampleType : 0;
}

// Slot 0 must keep a target, the others may be emptied. Setting slot 0 also resets viewport and
// scissor to the full surface, even when the same surface is set again, so a caller with its own
// viewport has to set it afterwards.
GpuResult GlDevice::SetRenderTarget(uint32_t index, GpuHandle surface) {
    EnsureOwner();
    if (index >= 4 || (index == 0 && !surface) || (surface && !IsColourTarget(surface))) return GPUERR_INVALIDCALL;
    // A waiting clear belongs to the targets it was issued for, so it is carried out before they
    // change.
    if (m_targets[index] != surface) FlushPendingClear();
    m_targets[index] = surface;
    m_targetsDirty = true;
    if (index == 0) {
        uint32_t w, h;
        SurfaceSize(surface, &w, &h);
        m_viewport = {0, 0, w, h, 0.0f, 1.0f};
        m_viewportDirty = true;
        m_scissor = {0, 0, int32_t(w), int32_t(h)};
        m_dirtyStates |= 1u << 5;
    }
    return GPU_OK;
}

GpuResult GlDevice::SetDepthStencilSurface(GpuHandle surface) {
    EnsureOwner();
    if (surface && !IsDepthSurface(surface)) return GPUERR_INVALIDCALL;
    if (m_depthTarget != surface) FlushPendingClear();
    m_depthTarget = surface;
    m_targetsDirty = true;
    return GPU_OK;
}

// Binds the surface's storage to an attachment of the framebuffer already bound at that target. A
// handle that is not found detaches what was there and returns false. A level surface attaches the
// face and level of its parent.
bool GlDevice::Attach(GLenum framebuffer, GLenum attachment, GpuHandle surface) {
    Object* o = m_objects.Find(surface);
    if (!o) {
        api.FramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, 0, 0);
        return false;
    }
    if (o->parent) {
        Object* t = m_objects.Find(o->parent);
        if (!t) return false;
        api.FramebufferTexture2D(framebuffer, attachment, FaceTarget(*t, o->face), t->texture, GLint(o->level));
        return true;
    }
    if (o->texture) {
        api.FramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, o->texture, 0);
        return true;
    }
    if (o->renderbuffer) {
        api.FramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, o->renderbuffer);
        return true;
    }
    return false;
}

// Copies with a framebuffer blit, colour to colour or depth to depth. The source is attached to
// m_readFbo and the destination to m_blitFbo, so m_drawFbo keeps its own attachments. Null
// rectangles stand for the whole surface.
GpuResult GlDevice::StretchRect(GpuHandle source, const GpuRect* sr, GpuHandle dest, const GpuRect* dr,
                                uint32_t filter) {
    EnsureOwner();
    bool depth = IsDepthSurface(source);
    if (depth ? !IsDepthSurface(dest) : (!IsColourTarget(dest) || !Find(source, GpuObjectKind::Surface)))
        return GPUERR_INVALIDCALL;
    Object* so = m_objects.Find(source);
    if (!so->texture && !so->renderbuffer && !so->parent) return GPUERR_INVALIDCALL;
    uint32_t sw, sh, dw, dh;
    SurfaceSize(source, &sw, &sh);
    SurfaceSize(dest, &dw, &dh);
    GpuRect a = sr ? *sr : GpuRect{0, 0, int32_t(sw), int32_t(sh)};
    GpuRect b = dr ? *dr : GpuRect{0, 0, int32_t(dw), int32_t(dh)};
    if (!IsRectWithin(a, sw, sh) || !IsRectWithin(b, dw, dh)) return GPUERR_INVALIDCALL;
    // When this reports success the copy is settled and no blit is needed.
    if (!depth && CopyPendingClearColour(source, a, dest, b)) return GPU_OK;
    FlushClearFor(source);
    FlushClearFor(dest);
    ForgetUniform(dest);
    bool resolve = SurfaceSamples(source) > 1;
    bool sameSize = a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
    // GL resolves samples between rectangles of equal size only, so a scaling copy from or to a
    // multisampled surface is refused.
    if ((resolve || SurfaceSamples(dest) > 1) && !sameSize) return GPUERR_INVALIDCALL;
    GLenum attachment = GL_COLOR_ATTACHMENT0;
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) {
        // Formats with stencil go to the combined attachment point, and the mask then has to name
        // both buffers.
        attachment = m_objects.Find(source)->fmt->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        mask = GL_DEPTH_BUFFER_BIT | (m_objects.Find(source)->fmt->stencil ? GL_STENCIL_BUFFER_BIT : 0);
    }
    api.Disable(GL_SCISSOR_TEST);
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    // The scratch framebuffers keep attachments from earlier copies. They are detached first,
    // because a leftover with another sample count would make the framebuffer incomplete.
    api.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    api.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    Attach(GL_READ_FRAMEBUFFER, attachment, source);
    api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    api.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    api.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    Attach(GL_DRAW_FRAMEBUFFER, attachment, dest);
    if (!depth) {
        api.ReadBuffer(GL_COLOR_ATTACHMENT0);
        GLenum db = GL_COLOR_ATTACHMENT0;
        api.DrawBuffers(1, &db);
    }
    // GL accepts linear filtering for colour but not for depth or stencil, and at equal size it
    // would gain nothing.
    GLenum glFilter = (filter == STRETCH_LINEAR && !depth && !sameSize) ? GL_LINEAR : GL_NEAREST;
    api.BlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, mask, glFilter);
    m_timer.Count(EventTimer::kCopy);
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_dirtyStates = ~0u;
    return api.GetError() == GL_NO_ERROR ? GPU_OK : GPUERR_INVALIDCALL;
}

// Expects the caller to have taken ownership, as it has no EnsureOwner of its own. GL takes the
// row length in pixels: a pitch of 2560 bytes at 4 bytes a pixel gives 640, so pitch should be a
// whole multiple of the pixel size.
GpuResult GlDevice::ReadSurfacePixels(GpuHandle surface, void* out, uint32_t pitch) {
    FlushClearFor(surface);
    Object* o = m_objects.Find(surface);
    if (!o || !o->fmt || o->fmt->compressed || o->fmt->depth) return GPUERR_INVALIDCALL;
    api.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    api.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface);
    api.ReadBuffer(GL_COLOR_ATTACHMENT0);
    api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    uint32_t bpp = GetFormatBytes(o->desc.format);
    api.PixelStorei(GL_PACK_ROW_LENGTH, bpp ? GLint(pitch / bpp) : 0);
    api.ReadPixels(0, 0, GLsizei(o->desc.width), GLsizei(o->desc.height), o->fmt->dataFormat, o->fmt->dataType, out);
    api.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    return api.GetError() == GL_NO_ERROR ? GPU_OK : GPUERR_INVALIDCALL;
}

// Copies a render target into a POOL_SYSTEMMEM surface of the same size and format. Nothing is
// scaled or resolved, so a multisampled target has to go through StretchRect first. The call waits
// for the GPU to finish the target.
GpuResult GlDevice::GetRenderTargetData(GpuHandle renderTarget, GpuHandle systemSurface) {
    EnsureOwner();
    Object* dst = Find(systemSurface, GpuObjectKind::Surface);
    if (!IsColourTarget(renderTarget) || !dst || dst->cpu.empty() || dst->desc.pool != POOL_SYSTEMMEM)
        return GPUERR_INVALIDCALL;
    FlushClearFor(renderTarget);
    Object* src = m_objects.Find(renderTarget);
    if (src->desc.width != dst->desc.width || src->desc.height != dst->desc.height ||
        src->desc.format != dst->desc.format || SurfaceSamples(renderTarget) > 1)
        return GPUERR_INVALIDCALL;
    return ReadSurfacePixels(renderTarget, dst->cpu.data(), GetFormatPitch(dst->desc.format, dst->desc.width));
}

// ---------------------------------------------------------------------------
// Queries

GpuResult GlDevice::CreateQuery(uint32_t type, GpuHandle* out) {
    EnsureOwner();
    if (!out) return GPUERR_INVALIDCALL;
    if (type != QUERY_OCCLUSION && type != QUERY_EVENT) return GPUERR_NOTAVAILABLE;
    auto o = std::make_unique<Object>();
    o->desc.kind = GpuObjectKind::Query;
    // For queries, desc.format holds the query type, which IssueQuery and GetQueryData read back.
    o->desc.format = type;
    // Event queries have no GL object; they work with Flush and Finish instead.
    if (type == QUERY_OCCLUSION) api.GenQueries(1, &o->query);
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

// An occlusion query goes BEGIN, END, then GetQueryData; both flags in one call are handled in
// that order. An END without an open BEGIN is refused. A second BEGIN ends the running count and
// starts over, as GL refuses to begin a query while one is active on the target.
GpuResult GlDevice::IssueQuery(GpuHandle query, uint32_t issueFlags) {
    EnsureOwner();
    Object* q = Find(query, GpuObjectKind::Query);
    if (!q) return GPUERR_INVALIDCALL;
    if (q->desc.format == QUERY_EVENT) {
        if (issueFlags & ISSUE_END) {
            api.Flush();
            q->queryIssued = true;
        }
        return GPU_OK;
    }
    if (issueFlags & ISSUE_BEGIN) {
        if (q->queryActive) api.EndQuery(GL_SAMPLES_PASSED);
        api.BeginQuery(GL_SAMPLES_PASSED, q->query);
        q->queryActive = true;
        q->queryIssued = false;
    }
    if (issueFlags & ISSUE_END) {
        if (!q->queryActive) return GPUERR_INVALIDCALL;
        api.EndQuery(GL_SAMPLES_PASSED);
        q->queryActive = false;
        q->queryIssued = true;
    }
    return GPU_OK;
}

GpuResult GlDevice::GetQueryData(GpuHandle query, uint32_t* result, bool flush) {
    EnsureOwner();
    Object* q = Find(query, GpuObjectKind::Query);
    if (!q || !result) return GPUERR_INVALIDCALL;
    if (!q->queryIssued) return GPU_S_FALSE;
    if (q->desc.format == QUERY_EVENT) {
        // Waits for the GPU to finish everything, after which the event has certainly passed; so
        // an issued event query is answered on the first call, at the price of a stall.
        api.Finish();
        *result = 1;
        return GPU_OK;
    }
    GLuint available = 0;
    api.GetQueryObjectuiv(q->query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        // The flush makes sure the query's commands are on their way, so that a caller polling in
        // a loop gets a result in the end.
        if (flush) api.Flush();
        return GPU_S_FALSE;
    }
    GLuint samples = 0;
    api.GetQueryObjectuiv(q->query, GL_QUERY_RESULT, &samples);
    *result = samples;
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Display

void GlDevice::SetGammaRamp(const GpuGammaRamp& ramp) {
    EnsureOwner();
    // A driver or a display that refuses a ramp leaves it as it is.
    SDL_SetWindowGammaRamp(m_window->Sdl(), ramp.red, ramp.green, ramp.blue);
}

// Reads the surface into a tight 32-bit copy, wraps it in an SDL surface and makes a colour cursor
// of it. The hot spot has to lie inside the image.
GpuResult GlDevice::SetCursorProperties(uint32_t hotX, uint32_t hotY, GpuHandle surface) {
    EnsureOwner();
    Object* o = Find(surface, GpuObjectKind::Surface);
    if (!o || (o->desc.format != FMT_A8R8G8B8 && o->desc.format != FMT_X8R8G8B8)) return GPUERR_INVALIDCALL;
    uint32_t w = o->desc.width, h = o->desc.height;
    if (hotX >= w || hotY >= h) return GPUERR_INVALIDCALL;
    FlushClearFor(surface);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    if (!o->cpu.empty()) {
        std::memcpy(pixels.data(), o->cpu.data(), pixels.size());
    } else {
        Object* tex = nullptr;
        uint32_t f = 0, l = 0;
        if (!ResolveLevel(surface, 0, 0, &tex, &f, &l)) return GPUERR_INVALIDCALL;
        std::vector<uint8_t> bytes;
        ReadLevel(*tex, f, l, &bytes);
        if (bytes.size() < pixels.size()) return GPUERR_INVALIDCALL;
        std::memcpy(pixels.data(), bytes.data(), pixels.size());
    }
    m_cursorPixels = pixels;
    m_cursorWidth = w;
    // SDL uses the pixels in place and does not copy them here, so the vector has to live until
    // the surface is freed. For X8R8G8B8 an alpha mask of 0 makes SDL treat the image as opaque.
    SDL_Surface* s = SDL_CreateRGBSurfaceFrom(pixels.data(), int(w), int(h), 32, int(w * 4), 0x00FF0000u,
                                              0x0000FF00u, 0x000000FFu,
                                              o->desc.format == FMT_A8R8G8B8 ? 0xFF000000u : 0u);
    if (!s) return GPUERR_OUTOFMEMORY;
    SDL_Cursor* c = SDL_CreateColorCursor(s, int(hotX), int(hotY));
    SDL_FreeSurface(s);
    if (!c) return GPUERR_NOTAVAILABLE;
    // The new cursor is set before the old one is freed, so the old one is out of use by then.
    SDL_SetCursor(c);
    if (m_cursor) SDL_FreeCursor(m_cursor);
    m_cursor = c;
    return GPU_OK;
}

void GlDevice::SetCursorPosition(int32_t x, int32_t y) { SDL_WarpMouseInWindow(m_window->Sdl(), x, y); }

bool GlDevice::ShowCursor(bool show) {
    EnsureOwner();
    bool was = m_cursorShown;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    m_cursorShown = show;
    return was;
}

void GlDevice::BeginEvent(uint32_t, const char* name) {
    EnsureOwner();
    // A length of -1 tells GL that the name ends with a null byte; a null name becomes an empty
    // one, since GL needs a string.
    if (api.hasDebug) api.PushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name ? name : "");
    m_timer.Begin(name);
}

void GlDevice::EndEvent() {
    EnsureOwner();
    // The same test as in BeginEvent, so pushes and pops stay in step; a BeginEvent needs its own
    // EndEvent.
    if (api.hasDebug) api.PopDebugGroup();
    m_timer.End();
}

}  // namespace vk2::plat::gl

namespace vk2::plat {
// Takes effect for devices already running, at their next call from a thread that does not own
// them. Null turns the hook off.
void SetGpuClaimHook(GpuClaimHook hook) { gl::g_claimHook.store(hook); }
}  // namespace vk2::plat
