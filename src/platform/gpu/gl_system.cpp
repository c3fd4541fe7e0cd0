// GL backend: the adapter object. It measures the adapter once through a
// short-lived probe context and answers every later query from that record,
// so queries never disturb the context a device has made current.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpu/gl_device.h"
#include "platform/window/window.h"

namespace vk2::plat::gl {

namespace {

// GLX_MESA_query_renderer, present when the context comes from GLX.
using QueryRendererFn = int (*)(int attribute, unsigned int* value);
constexpr int kGlxRendererVendorId = 0x8183;
constexpr int kGlxRendererDeviceId = 0x8184;

// Guesses the PCI vendor id from the GL strings; Probe replaces it when the driver can report the
// real one. The match is case-sensitive, so "ATI" is not found inside "Intel Corporation". A null
// string matches nothing, and an unknown maker gives 0.
uint32_t VendorFromName(const char* vendor, const char* renderer) {
    auto has = [](const char* text, const char* word) { return text && std::strstr(text, word) != nullptr; };
    if (has(vendor, "NVIDIA") || has(renderer, "NVIDIA")) return 0x10DE;
    if (has(vendor, "ATI") || has(vendor, "AMD") || has(renderer, "AMD") || has(renderer, "Radeon")) return 0x1002;
    if (has(vendor, "Intel") || has(renderer, "Intel")) return 0x8086;
    return 0;
}

// "4.5 (Core Profile) Mesa 22.3.6" gives 22, 3, 6, 0: the driver's own
// version after the GL version, else the GL version.
void ParseDriverVersion(const char* version, GpuAdapterIdentifier* id) {
    unsigned parts[4] = {0, 0, 0, 0};
    const char* p = version ? std::strchr(version, ' ') : nullptr;
    const char* digits = nullptr;
    // Looks for a digit right after a space. In the example above "(Core" fails and the first "2"
    // of "22" is taken. The scan starts on a space, which fails the digit test, so p[-1] is not
    // read in front of the string.
    for (; p && *p; ++p)
        if (*p >= '0' && *p <= '9' && (p[-1] == ' ')) {
            digits = p;
            break;
        }
    // With no such digit the text is parsed from its start, so a bare "4.6.0" gives 4, 6, 0, 0.
    if (!digits) digits = version ? version : "";
    int n = std::sscanf(digits, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    if (n <= 0) parts[0] = parts[1] = parts[2] = parts[3] = 0;
    // Two 16-bit fields go into each word: 22.3.6 gives high 0x00160003 and low 0x00060000. Parts
    // the scan didn't reach stay 0.
    id->driverVersionHigh = (parts[0] & 0xFFFF) << 16 | (parts[1] & 0xFFFF);
    id->driverVersionLow = (parts[2] & 0xFFFF) << 16 | (parts[3] & 0xFFFF);
}

// A rasterizer that runs on the processor (Mesa's llvmpipe and softpipe,
// the old swrast). llvmpipe's anisotropic filter walks every texel of a
// pixel's footprint with no bound on its size: a surface seen at a grazing
// angle (the board from low down) costs seconds to minutes a frame, and the
// next copy or present waits on the rasterizer threads all that time. Such
// a device samples without anisotropy.
bool IsProcessorRasterizer(const char* renderer) {
    // Matched as substrings, because the renderer string usually carries more text after the name.
    static const char* const kNames[] = {"llvmpipe", "softpipe", "Software Rasterizer"};
    for (const char* name : kNames)
        if (renderer && std::strstr(renderer, name)) return true;
    return false;
}

// Lists the multisample counts from 2 to 16 that a renderbuffer of this internal format can have.
// GL is asked per format where it can answer; otherwise the powers of two up to maxSamples are
// assumed, so a limit of 8 gives 2, 4, 8. An empty list means no multisampling.
std::vector<uint32_t> SampleCounts(GLenum internal, GLint maxSamples) {
    std::vector<uint32_t> counts;
    if (api.hasInternalFormatQuery) {
        GLint n = 0;
        api.GetInternalformativ(GL_RENDERBUFFER, internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
        if (n > 0) {
            std::vector<GLint> list(static_cast<size_t>(n));
            api.GetInternalformativ(GL_RENDERBUFFER, internal, GL_SAMPLES, n, list.data());
            for (GLint s : list)
                if (s > 1 && s <= 16) counts.push_back(uint32_t(s));
        }
    } else {
        for (GLint s = 2; s <= std::min(maxSamples, 16); s *= 2) counts.push_back(uint32_t(s));
    }
    // GL reports its counts from high to low, while the set_intersection in Probe needs both lists
    // ascending.
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Fills the adapter record from a hidden 16 by 16 window and its context. The GL queries need that
// context, so all of them come before it is released at the end. On failure the error text is only
// borrowed, and the caller should use it before another SDL call can change it.
bool Probe(AdapterInfo* info, const char** error) {
    WindowDesc desc;
    desc.title = "probe";
    desc.width = 16;
    desc.height = 16;
    desc.hidden = true;
    std::unique_ptr<Window> window = Window::Create(desc);
    if (!window) {
        *error = WindowError();
        return false;
    }
    SetGlWindowAttributes();
    SDL_GLContext context = CreateContext(window->Sdl());
    if (!context) {
        *error = SDL_GetError();
        return false;
    }
    const char* missing = nullptr;
    if (!Load(&missing)) {
        GpuMessage(8, "OpenGL 3.3 entry point %s is missing", missing);
        DeleteContext(context);
        *error = "OpenGL 3.3 core is not available";
        return false;
    }
    const char* vendor = reinterpret_cast<const char*>(api.GetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(api.GetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(api.GetString(GL_VERSION));
    GpuAdapterIdentifier& id = info->identity;
    std::snprintf(id.description, sizeof(id.description), "%s", renderer ? renderer : "OpenGL");
    std::snprintf(id.driver, sizeof(id.driver), "%s (%s)", version ? version : "", vendor ? vendor : "");
    std::snprintf(id.deviceName, sizeof(id.deviceName), "%s", SDL_GetCurrentVideoDriver());
    ParseDriverVersion(version, &id);
    id.vendorId = VendorFromName(vendor, renderer);
    // The ids from GLX are better than the guess by name. Each is taken only if the call succeeds
    // and the value is not 0xFFFFFFFF, so a refused vendor query leaves the guess in place.
    if (auto query = reinterpret_cast<QueryRendererFn>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"))) {
        unsigned v = 0;
        if (query(kGlxRendererVendorId, &v) && v != 0xFFFFFFFFu) id.vendorId = v;
        if (query(kGlxRendererDeviceId, &v) && v != 0xFFFFFFFFu) id.deviceId = v;
    }

    GpuCaps& c = info->caps;
    GLint v = 0;
    api.GetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    // The lower bound of 1 keeps a failed query, which leaves v at 0, from giving a size of zero.
    c.maxTextureWidth = c.maxTextureHeight = uint32_t(std::max(v, 1));
    {
        GLint renderbuffer = 0, viewport[2] = {0, 0};
        api.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        api.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        // A target may be a texture or a renderbuffer and has to fit in one viewport, so the
        // smallest limit counts: 16384, 8192, 32768 and 32768 give 8192.
        c.maxRenderTargetSize = uint32_t(std::max(std::min({v, renderbuffer, viewport[0], viewport[1]}), 1));
        if (IsProcessorRasterizer(renderer)) {
            // On a processor rasterizer, targets live in main memory, so a quarter of it is the
            // budget: 16 GiB of RAM gives 4 GiB. If sysconf fails, the field keeps its default.
            // The casts come before the product so that it is computed in 64 bits.
            const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
            if (pages > 0 && pageSize > 0) c.renderTargetMemory = uint64_t(pages) * uint64_t(pageSize) / 4;
        }
    }
    api.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &v);
    c.maxSimultaneousTextures = uint32_t(std::clamp(v, 1, int(kGpuSamplerStages)));
    c.maxTextureBlendStages = 8;
    api.GetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
    // Held to four targets even where GL offers eight.
    c.numSimultaneousRTs = uint32_t(std::clamp(v, 1, 4));
    api.GetIntegerv(GL_MAX_CLIP_DISTANCES, &v);
    c.maxUserClipPlanes = uint32_t(std::max(v, 0));
    GLint dims[2] = {0, 0};
    api.GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    // The guard band reaches one full viewport limit to each side of the origin: a limit of 16384
    // gives -16384 to 16384.
    c.guardBandLeft = -float(dims[0]);
    c.guardBandTop = -float(dims[1]);
    c.guardBandRight = float(dims[0]);
    c.guardBandBottom = float(dims[1]);
    float points[2] = {1, 1};
    api.GetFloatv(GL_POINT_SIZE_RANGE, points);
    c.maxPointSize = points[1];
    c.maxAnisotropy = 1;
    // This one flag decides both the maximum below and the RASTERCAPS_ANISOTROPY bit, so the two
    // caps can't disagree.
    const bool anisotropy = api.hasAnisotropy && !IsProcessorRasterizer(renderer);
    if (anisotropy) {
        float a = 1;
        api.GetFloatv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY */, &a);
        c.maxAnisotropy = uint32_t(std::max(a, 1.0f));
    }
    api.GetIntegerv(GL_MAX_SAMPLES, &info->maxSamples);
    c.maxPrimitiveCount = 0x7FFFFFFF;
    c.maxVertexIndex = 0x7FFFFFFF;
    c.maxStreams = kGpuMaxStreams;
    c.maxStreamStride = 2048;
    c.maxVertexShaderConst = kVertexFloatRegisters;
    // GLSL 3.30 does what shader model 3.0 does.
    c.vertexShaderVersion = kVertexShaderVersionTag | GpuShaderVersion(3, 0);
    c.pixelShaderVersion = kPixelShaderVersionTag | GpuShaderVersion(3, 0);
    c.caps2 = CAPS2_FULLSCREENGAMMA | CAPS2_CANAUTOGENMIPMAP;
    c.cursorCaps = CURSORCAPS_COLOR;
    c.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_HWRASTERIZATION | DEVCAPS_PUREDEVICE;
    c.primitiveMiscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW |
                          PMISCCAPS_COLORWRITEENABLE | PMISCCAPS_BLENDOP | PMISCCAPS_SEPARATEALPHABLEND |
                          PMISCCAPS_INDEPENDENTWRITEMASKS | PMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                          PMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    c.rasterCaps = RASTERCAPS_ZTEST | RASTERCAPS_SCISSORTEST | RASTERCAPS_SLOPESCALEDEPTHBIAS | RASTERCAPS_DEPTHBIAS |
                   (anisotropy ? RASTERCAPS_ANISOTROPY : 0u);
    c.textureCaps = PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_VOLUMEMAP |
                    PTEXTURECAPS_MIPMAP;
    // Mirror-once needs GL's mirror-clamp-to-edge wrap mode, so it is offered only where the
    // context has that.
    c.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_BORDER |
                           (api.hasMirrorClampToEdge ? PTADDRESSCAPS_MIRRORONCE : 0u);

    // One list answers for every colour format, so a count must work for both RGBA16F and RGBA8:
    // {2, 4, 8} and {2, 4, 8, 16} leave {2, 4, 8}. The result is built in a separate vector
    // because the inputs are read while it grows.
    info->colourSampleCounts = SampleCounts(GL_RGBA16F, info->maxSamples);
    std::vector<uint32_t> rgba8 = SampleCounts(GL_RGBA8, info->maxSamples);
    std::vector<uint32_t> both;
    std::set_intersection(rgba8.begin(), rgba8.end(), info->colourSampleCounts.begin(),
                          info->colourSampleCounts.end(), std::back_inserter(both));
    info->colourSampleCounts = both;
    // The 24-bit depth-stencil format stands for all depth formats in the same way.
    info->depthSampleCounts = SampleCounts(GL_DEPTH24_STENCIL8, info->maxSamples);
    info->s3tc = api.hasS3tc;
    info->clipControl = api.hasClipControl;
    // The context is released and deleted here, while its window still exists; the window goes
    // when the function returns.
    MakeContextCurrent(window->Sdl(), nullptr);
    DeleteContext(context);
    return true;
}

// Init has to succeed before the queries mean anything, as it fills m_info. After that the record
// isn't changed, while m_modes is a scratch list rebuilt by each mode query.
class GlSystem final : public GpuSystem {
public:
    // The system holds one reference to SDL's video subsystem and one to its
    // GL library: SDL unloads the library with the last GL window otherwise,
    // and the loaded entry points would go with it.
    GlSystem() {
        // A constructor can't return a failure, so each step is recorded: Init reports it and the
        // destructor gives back only what was obtained. The library is not tried without video.
        m_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        m_library = m_video && SDL_GL_LoadLibrary(nullptr) == 0;
    }
    ~GlSystem() override {
        // Released in the reverse order, since the library was loaded through the video subsystem.
        if (m_library) SDL_GL_UnloadLibrary();
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Init() {
        if (!m_video || !m_library) {
            GpuMessage(8, "no video or no OpenGL library: %s", SDL_GetError());
            return false;
        }
        const char* error = "";
        if (!Probe(&m_info, &error)) {
            GpuMessage(8, "no OpenGL device: %s", error);
            return false;
        }
        // Checked apart from the entry points in Load, which can succeed on a 3.3 context without
        // this function.
        if (!m_info.clipControl) {
            GpuMessage(8, "no OpenGL device: glClipControl is missing (OpenGL 4.5 or ARB_clip_control)");
            return false;
        }
        return true;
    }

    GpuResult GetAdapterIdentifier(GpuAdapterIdentifier* out) override {
        if (!out) return GPUERR_INVALIDCALL;
        *out = m_info.identity;
        return GPU_OK;
    }

    GpuResult GetDeviceCaps(GpuCaps* out) override {
        if (!out) return GPUERR_INVALIDCALL;
        *out = m_info.caps;
        return GPU_OK;
    }

    // Answers from the counts Probe measured. A plain count must be in the list.
    // MULTISAMPLE_NONMASKABLE instead treats the list as quality levels, so {2, 4, 8} reports 3
    // levels. qualityLevels may be null, and is left unwritten on refusal.
    GpuResult CheckDeviceMultiSampleType(uint32_t format, bool, uint32_t samples, uint32_t* qualityLevels) override {
        const FormatMap* fmt = FindFormatMap(format);
        if (!fmt || fmt->compressed || samples > 16) return GPUERR_NOTAVAILABLE;
        const auto& list = fmt->depth ? m_info.depthSampleCounts : m_info.colourSampleCounts;
        // Single sampling is settled before the renderable test, so formats that can only be
        // sampled from pass here too.
        if (samples == MULTISAMPLE_NONE) {
            if (qualityLevels) *qualityLevels = 1;
            return GPU_OK;
        }
        if (samples == MULTISAMPLE_NONMASKABLE) {
            if (list.empty()) return GPUERR_NOTAVAILABLE;
            if (qualityLevels) *qualityLevels = uint32_t(list.size());
            return GPU_OK;
        }
        if (!fmt->depth && !fmt->renderable) return GPUERR_NOTAVAILABLE;
        if (std::find(list.begin(), list.end(), samples) == list.end()) return GPUERR_NOTAVAILABLE;
        // GL has no quality levels: one per supported sample count.
        if (qualityLevels) *qualityLevels = 1;
        return GPU_OK;
    }

    GpuResult CheckDeviceFormat(uint32_t, uint32_t usage, uint32_t resourceType, uint32_t format) override {
        // This has to come before the table lookup: FMT_INST is a capability question with no row
        // in the table, so it would be refused there.
        if (format == FMT_INST) return GPU_OK;  // instanced drawing is part of GL 3.3
        // Buffers hold no pixels, so the format is not looked at.
        if (resourceType == RTYPE_VERTEXBUFFER || resourceType == RTYPE_INDEXBUFFER) return GPU_OK;
        const FormatMap* fmt = FindFormatMap(format);
        // A compressed format has a row whether or not the context can read it, so S3TC support is
        // tested separately.
        if (!fmt || (fmt->compressed && !m_info.s3tc)) return GPUERR_NOTAVAILABLE;
        if ((usage & USAGE_RENDERTARGET) && !fmt->renderable) return GPUERR_NOTAVAILABLE;
        if ((usage & USAGE_DEPTHSTENCIL) && !fmt->depth) return GPUERR_NOTAVAILABLE;
        if ((usage & USAGE_QUERY_POSTPIXELSHADER_BLENDING) && !fmt->renderable) return GPUERR_NOTAVAILABLE;
        // A depth format asked for without depth-stencil usage is accepted only as a surface or a
        // plain texture, which rules out the other kinds such as cubes and volumes.
        if (fmt->depth && !(usage & USAGE_DEPTHSTENCIL) && resourceType != RTYPE_SURFACE &&
            resourceType != RTYPE_TEXTURE)
            return GPUERR_NOTAVAILABLE;
        return GPU_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t format) override {
        Modes(format);
        return uint32_t(m_modes.size());
    }

    GpuResult EnumAdapterModes(uint32_t format, uint32_t index, GpuDisplayMode* out) override {
        // The list is rebuilt here too, so an index is checked against the modes of this call and
        // not those of an earlier count.
        Modes(format);
        if (!out || index >= m_modes.size()) return GPUERR_INVALIDCALL;
        *out = m_modes[index];
        return GPU_OK;
    }

    // Uses the caller's window if there is one, else opens a hidden one of the back buffer's size.
    // Zero sizes are refused first. *out is assigned only after Init succeeds, so a failure leaves
    // it as it was.
    GpuResult CreateDevice(uint32_t, const GpuPresentParams& params, std::unique_ptr<GpuDevice>* out) override {
        if (!out || params.backBufferWidth == 0 || params.backBufferHeight == 0) return GPUERR_INVALIDCALL;
        std::unique_ptr<Window> own;
        Window* window = params.deviceWindow;
        if (!window) {
            WindowDesc desc;
            desc.title = "";
            desc.width = int(params.backBufferWidth);
            desc.height = int(params.backBufferHeight);
            desc.hidden = true;
            own = Window::Create(desc);
            if (!own) {
                GpuMessage(8, "cannot open a window for the device: %s", WindowError());
                return GPUERR_NOTAVAILABLE;
            }
            window = own.get();
        }
        SetGlWindowAttributes();
        SDL_GLContext context = CreateContext(window->Sdl());
        if (!context) {
            GpuMessage(8, "cannot create an OpenGL 3.3 core context: %s", SDL_GetError());
            return GPUERR_NOTAVAILABLE;
        }
        const char* missing = nullptr;
        if (!Load(&missing)) {
            GpuMessage(8, "OpenGL 3.3 entry point %s is missing", missing);
            DeleteContext(context);
            return GPUERR_NOTAVAILABLE;
        }
        // The device takes over the window opened here, if any, and the context. The raw pointer
        // stays good after the move, because moving a unique_ptr doesn't move the Window. For a
        // caller's window, own is null and ownership stays outside.
        auto device = std::make_unique<GlDevice>(m_info, std::move(own), window, context, params);
        GpuResult r = device->Init();
        if (r != GPU_OK) return r;
        *out = std::move(device);
        return GPU_OK;
    }

private:
    // Refills m_modes with the modes of display 0. Formats other than the two 32-bit ones get an
    // empty list, so their count is 0 and every index is refused.
    void Modes(uint32_t format) {
        m_modes.clear();
        if (format != FMT_X8R8G8B8 && format != FMT_A8R8G8B8) return;
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
            // Drops modes such as 16-bit RGB565. The limit is 24 because SDL counts only the used
            // bits, so XRGB8888 reports 24. A format of 0 is unknown to SDL and is kept.
            if (m.format != 0 && SDL_BITSPERPIXEL(m.format) < 24) continue;
            // A refresh rate of 0 means SDL doesn't know it, and is passed on as 0.
            m_modes.push_back({uint32_t(std::max(m.w, 0)), uint32_t(std::max(m.h, 0)),
                               uint32_t(std::max(m.refresh_rate, 0)), format});
        }
    }

    AdapterInfo m_info;
    std::vector<GpuDisplayMode> m_modes;
    bool m_video = false;
    bool m_library = false;
};

}  // namespace

std::unique_ptr<GpuSystem> CreateSystem() {
    auto system = std::make_unique<GlSystem>();
    // On failure the system is destroyed here, which returns its SDL references; the caller gets
    // null and the reason has gone to GpuMessage.
    if (!system->Init()) return nullptr;
    return system;
}

}  // namespace vk2::plat::gl

namespace vk2::plat {
std::unique_ptr<GpuSystem> CreateGlGpuSystem() { return gl::CreateSystem(); }
}  // namespace vk2::plat
