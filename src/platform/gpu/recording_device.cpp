/*
 * Implements the GPU device interface without a graphics card: calls are checked, written as text
 * lines into the system's call list, and imitated in ordinary memory where a caller can read
 * results back. RecordingGpuSystem owns that list, the queue of failures to inject and the
 * adapter's configured abilities, and CreateDevice gives out a device that points back to it, so
 * the system must outlive the device. Inside the device, resources live in one handle table with
 * reference counts, and locks, clears and copies work on the bytes held there. Shaders and draws
 * are recorded but produce no pixels.
 */
#include "platform/gpu/recording_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/gpu/gpu_checks.h"
#include "platform/gpu/gpu_object_table.h"

namespace vk2::plat {

namespace {

// The declaration carries the printf attribute so that the compiler checks arguments against the
// format text; a function definition can't carry it in this position.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 1023 characters plus the terminator, so a long piece loses its
    // tail instead of overrunning the buffer. Lines of open length, such as vertex declarations
    // and shader constants, are therefore built by appending several short Format results to a
    // string.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Falls back to the decimal number when the state has no name, so a call with a bad state still
// leaves a readable line. SetRenderState builds its line before it checks the range and relies on
// this.
std::string StateName(uint32_t state) {
    const char* name = GetRenderStateName(state);
    return name ? std::string(name) : Format("%u", state);
}

std::string SamplerName(uint32_t state) {
    const char* name = GetSamplerStateName(state);
    return name ? std::string(name) : Format("%u", state);
}

std::string FormatName(uint32_t format) {
    const char* name = GetFormatName(format);
    return name ? std::string(name) : Format("%u", format);
}

// An unknown pool prints as "?" because the log line is built before the pool is checked; the
// refused call still has to be recorded.
const char* PoolName(uint32_t pool) {
    switch (pool) {
        case POOL_DEFAULT: return "DEFAULT";
        case POOL_MANAGED: return "MANAGED";
        case POOL_SYSTEMMEM: return "SYSTEMMEM";
        case POOL_SCRATCH: return "SCRATCH";
        default: return "?";
    }
}

const char* PrimitiveName(uint32_t type) {
    switch (type) {
        case PT_POINTLIST: return "POINTLIST";
        case PT_LINELIST: return "LINELIST";
        case PT_LINESTRIP: return "LINESTRIP";
        case PT_TRIANGLELIST: return "TRIANGLELIST";
        case PT_TRIANGLESTRIP: return "TRIANGLESTRIP";
        case PT_TRIANGLEFAN: return "TRIANGLEFAN";
        default: return "?";
    }
}

// Names come out in table order, whatever order the caller combined them in, so equal flags give
// equal text. Each recognised bit is cleared from flags, and what remains is appended in hex:
// 0x2001 gives "DISCARD|0x1", 0x1800 gives "NOSYSLOCK|NOOVERWRITE", and no flags at all gives "0".
std::string LockFlagNames(uint32_t flags) {
    static const struct {
        uint32_t bit;
        const char* name;
    } kNames[] = {{LOCK_READONLY, "READONLY"},       {LOCK_NOSYSLOCK, "NOSYSLOCK"},
                  {LOCK_NOOVERWRITE, "NOOVERWRITE"}, {LOCK_DISCARD, "DISCARD"},
                  {LOCK_DONOTWAIT, "DONOTWAIT"},     {LOCK_NO_DIRTY_UPDATE, "NO_DIRTY_UPDATE"}};
    std::string text;
    for (const auto& n : kNames) {
        if (flags & n.bit) {
            if (!text.empty()) text += '|';
            text += n.name;
            flags &= ~n.bit;
        }
    }
    if (flags) {
        if (!text.empty()) text += '|';
        text += Format("0x%X", flags);
    }
    return text.empty() ? "0" : text;
}

// Handles are written as "#5" and the null handle as "none", which lets a reader of the log tell
// unbinding from binding.
std::string Handle(GpuHandle h) { return h ? Format("#%u", h) : std::string("none"); }

// One record serves all object kinds; desc.kind decides which of the fields mean something.
// Buffers use memory and locked, images use memory with the three image vectors, declarations use
// elements, shaders use source and queries use queryIssued. A new record starts with one
// reference, which belongs to whoever receives the handle.
struct RecObject {
    GpuResourceDesc desc;
    uint32_t refs = 1;
    std::vector<uint8_t> memory;
    // Images: offset and pitch of each (face, level), face-major.
    std::vector<size_t> imageOffsets;
    // Runs parallel to imageOffsets and imageLocked: the same index, face * levels + level,
    // selects an image in all three.
    std::vector<uint32_t> imagePitch;
    // One flag for each image, so different levels of a texture can be locked at the same time,
    // while a second lock of the same level is refused.
    std::vector<uint8_t> imageLocked;
    uint32_t faces = 1;
    // Kept within 0 to levels - 1 by SetLOD. It is only stored and reported; locks and copies
    // ignore it.
    uint32_t lod = 0;
    bool locked = false;  // buffers
    // Surfaces that are a level of a texture.
    GpuHandle parent = kNoGpuHandle;
    // Which image of the parent this surface stands for. ResolveImage turns the pair into an index
    // into the parent's image vectors.
    uint32_t face = 0, level = 0;
    // Indexed like the image vectors, with kNoGpuHandle where no surface exists at the moment.
    // Asking twice for the same level gives the same handle as long as that surface lives. Volume
    // textures leave the list empty.
    std::vector<GpuHandle> levelSurfaces;  // textures: cached surfaces
    bool implicit = false;                 // the back buffer and its depth surface
    std::vector<GpuVertexElement> elements;
    std::string source;
    // Set by the first ISSUE_END and not cleared afterwards, so once a query has ended, later
    // reads of it succeed at once.
    bool queryIssued = false;
};

// Most methods follow one pattern: build the log line first, let Fail apply an injected failure,
// refuse bad arguments, then change state and log success. Keeping state changes after the last
// refusal means a refused call leaves the device as it was, while its line still shows the attempt
// and the result code.
class RecordingDeviceImpl final : public RecordingGpuDevice {
public:
    RecordingDeviceImpl(RecordingGpuSystem* system, const GpuPresentParams& params)
        : m_system(system), m_params(params) {
        // The array has no initialiser of its own, so this fill is what makes GetRenderState
        // return 0 for a state that was not yet set.
        std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
        CreateImplicitSurfaces();
        m_owner = std::this_thread::get_id();
    }
    // Tells the system to drop its pointer to this device, which makes a use of the system from
    // here unavoidable: destroying the system before the device would leave m_system dangling.
    ~RecordingDeviceImpl() override { m_system->DeviceGone(this); }

    // --- helpers ---------------------------------------------------------------
    void Log(std::string line) { m_system->Log(std::move(line)); }
    // Asks the system whether a failure is queued for this call name. On true the line has been
    // logged with the code, *r holds it and the caller must return it at once; on false *r is
    // untouched. Methods that don't come through here, such as EndScene or SetRenderState, can't
    // be made to fail, and a failure queued under their names just stays in the queue.
    bool Fail(const char* call, const std::string& line, GpuResult* r) {
        if (m_system->TakeFailure(call, r)) {
            Log(line + Format(" = 0x%08X", *r));
            return true;
        }
        return false;
    }
    // Logs the call with its code and hands the code back, so a refusal fits in one return
    // statement. The suffix is the same as for an injected failure: "EndScene() = 0x8876086C".
    GpuResult Refuse(const std::string& line, GpuResult r) {
        Log(line + Format(" = 0x%08X", r));
        return r;
    }
    // Last step of the creating methods. It takes ownership of the record, so on either refusal
    // the record is freed and no handle appears. Only after the table has accepted it is *out
    // written and the line logged with the new handle, as in "CreateQuery(9) -> #7".
    GpuResult Created(const std::string& line, std::unique_ptr<RecObject> obj, GpuHandle* out) {
        if (!out) return Refuse(line, GPUERR_INVALIDCALL);
        GpuHandle h = m_objects.Add(std::move(obj));
        if (!h) return Refuse(line, GPUERR_OUTOFMEMORY);
        *out = h;
        Log(line + " -> " + Handle(h));
        return GPU_OK;
    }
    // Returns null for a handle of another kind as well as for an unknown one, which is how the
    // setters refuse, say, an index buffer passed as a vertex buffer.
    RecObject* Find(GpuHandle h, GpuObjectKind kind) const {
        RecObject* o = m_objects.Find(h);
        return (o && o->desc.kind == kind) ? o : nullptr;
    }
    // A format with no known size can't be given memory, so it counts as unavailable just like one
    // that the configuration refuses.
    bool FormatUsable(uint32_t format) const {
        return GetFormatBytes(format) != 0 && !m_system->IsRefused(format);
    }

    // Lays out all images in one block, the full mip chain of a face before the next face. For a
    // 4x4 image of 4 bytes per pixel with 2 levels, the pitches are 16 and 8, the offsets 0 and
    // 64, and a face takes 80 bytes, so a second face starts at 80. The vectors are appended to,
    // so call it once on a fresh record whose desc.format is already set.
    void SetupImages(RecObject& o, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces) {
        o.faces = faces;
        size_t total = 0;
        for (uint32_t f = 0; f < faces; ++f) {
            for (uint32_t l = 0; l < levels; ++l) {
                // Sides halve with each level but don't go below 1: an 8x2 texture has levels 8x2,
                // 4x1, 2x1 and 1x1.
                uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
                uint32_t pitch = GetFormatPitch(o.desc.format, w);
                o.imageOffsets.push_back(total);
                o.imagePitch.push_back(pitch);
                total += size_t(pitch) * GetFormatRows(o.desc.format, h);
            }
        }
        o.memory.assign(total, 0);
        o.imageLocked.assign(size_t(faces) * levels, 0);
    }

    // Builds the record without logging or adding it to the table. CreateImplicitSurfaces adds the
    // result itself, so the device's own surfaces leave no creation lines, while NewPlainSurface
    // passes it on to Created.
    std::unique_ptr<RecObject> NewSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t usage,
                                          uint32_t pool, uint32_t ms, uint32_t quality) {
        auto o = std::make_unique<RecObject>();
        o->desc.kind = GpuObjectKind::Surface;
        o->desc.width = w;
        o->desc.height = h;
        o->desc.levels = 1;
        o->desc.format = format;
        o->desc.usage = usage;
        o->desc.pool = pool;
        o->desc.multiSampleType = ms;
        o->desc.multiSampleQuality = quality;
        SetupImages(*o, w, h, 1, 1);
        return o;
    }

    // Run by the constructor and again by Reset. It makes the back buffer and, if asked for, its
    // depth surface, then binds them, empties target slots 1 to 3 and resets the viewport to the
    // full size. The surfaces are marked implicit so that Release can't destroy them.
    void CreateImplicitSurfaces() {
        auto bb = NewSurface(m_params.backBufferWidth, m_params.backBufferHeight, m_params.backBufferFormat,
                             USAGE_RENDERTARGET, POOL_DEFAULT, m_params.multiSampleType,
                             m_params.multiSampleQuality);
        bb->implicit = true;
        m_backBuffer = m_objects.Add(std::move(bb));
        // Cleared first because a Reset can switch the automatic depth surface off; otherwise the
        // handle of the removed surface would stay here and be bound below.
        m_depth = kNoGpuHandle;
        if (m_params.enableAutoDepthStencil) {
            auto ds = NewSurface(m_params.backBufferWidth, m_params.backBufferHeight,
                                 m_params.autoDepthStencilFormat, USAGE_DEPTHSTENCIL, POOL_DEFAULT,
                                 m_params.multiSampleType, m_params.multiSampleQuality);
            ds->implicit = true;
            m_depth = m_objects.Add(std::move(ds));
        }
        std::fill(std::begin(m_targets), std::end(m_targets), kNoGpuHandle);
        m_targets[0] = m_backBuffer;
        m_depthTarget = m_depth;
        m_viewport = {0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
    }

    // Removes the object and keeps parent and child links consistent. For a texture, its cached
    // level surfaces go too, whatever their own counts, since their pixels live in the texture.
    // For a level surface, its slot in the parent is emptied so that the next GetSurfaceLevel
    // makes a new one.
    void DestroyObject(GpuHandle h) {
        RecObject* o = m_objects.Find(h);
        if (!o) return;
        std::vector<GpuHandle> children = o->levelSurfaces;
        for (GpuHandle c : children) m_objects.Remove(c);
        if (o->parent) {
            if (RecObject* p = m_objects.Find(o->parent))
                for (GpuHandle& c : p->levelSurfaces)
                    if (c == h) c = kNoGpuHandle;
        }
        m_objects.Remove(h);
    }

    // --- device state -----------------------------------------------------------
    GpuResult TestCooperativeLevel() override {
        std::string line = "TestCooperativeLevel()";
        GpuResult r;
        if (Fail("TestCooperativeLevel", line, &r)) return r;
        // A loss is reported in two steps. The first call after it returns GPUERR_DEVICELOST and
        // moves the state to 2; calls after that return GPUERR_DEVICENOTRESET until a Reset
        // succeeds. Code that polls therefore sees both answers in the usual order.
        if (m_lossState == 1) {
            m_lossState = 2;
            return Refuse(line, GPUERR_DEVICELOST);
        }
        if (m_lossState == 2) return Refuse(line, GPUERR_DEVICENOTRESET);
        Log(line);
        return GPU_OK;
    }

    GpuResult Reset(const GpuPresentParams& params) override {
        std::string line = Format("Reset(%u, %u, %s, windowed %d, interval 0x%X)", params.backBufferWidth,
                                  params.backBufferHeight, FormatName(params.backBufferFormat).c_str(),
                                  params.windowed ? 1 : 0, params.presentationInterval);
        GpuResult r;
        if (Fail("Reset", line, &r)) return r;
        // In state 1 the device is still fully lost. TestCooperativeLevel has to be called once to
        // reach state 2 before a Reset can get through.
        if (m_lossState == 1) return Refuse(line, GPUERR_DEVICELOST);
        bool blocked = false;
        // All objects are examined before anything is changed. One that BlocksReset objects to
        // makes the whole call fail, with the old surfaces, parameters and loss state still in
        // place.
        m_objects.ForEach([&](GpuHandle, const RecObject& o) {
            if (BlocksReset(o.desc, o.implicit, o.refs, o.parent != kNoGpuHandle)) blocked = true;
        });
        if (blocked) return Refuse(line, GPUERR_INVALIDCALL);
        // The old implicit surfaces go before the new ones are made, so their handles are dead
        // after a Reset. Callers have to fetch the back buffer again.
        m_objects.Remove(m_backBuffer);
        m_objects.Remove(m_depth);
        m_params = params;
        CreateImplicitSurfaces();
        // Reset is the only way back from a loss. It also ends an open scene, so the next
        // BeginScene isn't refused as nested.
        m_lossState = 0;
        m_inScene = false;
        Log(line);
        return GPU_OK;
    }

    // Puts the device into the lost state on request. From here Present fails with
    // GPUERR_DEVICELOST until Reset succeeds; the other calls don't look at the loss state, except
    // TestCooperativeLevel and Reset.
    void SimulateDeviceLoss() override {
        Log("SimulateDeviceLoss()");
        m_lossState = 1;
    }

    GpuResult EvictManagedResources() override {
        Log("EvictManagedResources()");
        return GPU_OK;
    }

    GpuResult MakeCurrentOnThisThread() override {
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        std::thread::id self = std::this_thread::get_id();
        // An empty thread id means that no thread owns the device. A thread may take it when it is
        // free or already its own; otherwise the owner has to call ReleaseFromThisThread first.
        // Ownership is tracked only between these two methods, and the other calls don't check it.
        if (m_owner != std::thread::id() && m_owner != self) return Refuse("MakeCurrentOnThisThread()", GPUERR_INVALIDCALL);
        m_owner = self;
        Log("MakeCurrentOnThisThread()");
        return GPU_OK;
    }
    GpuResult ReleaseFromThisThread() override {
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        if (m_owner != std::this_thread::get_id()) return Refuse("ReleaseFromThisThread()", GPUERR_INVALIDCALL);
        m_owner = std::thread::id();
        Log("ReleaseFromThisThread()");
        return GPU_OK;
    }

    // --- frame -------------------------------------------------------------------
    GpuResult BeginScene() override {
        GpuResult r;
        if (Fail("BeginScene", "BeginScene()", &r)) return r;
        // Scenes can't nest: a second BeginScene without EndScene is refused, and so is an
        // EndScene without a scene. Failing here leaves m_inScene as it was.
        if (m_inScene) return Refuse("BeginScene()", GPUERR_INVALIDCALL);
        m_inScene = true;
        Log("BeginScene()");
        return GPU_OK;
    }
    GpuResult EndScene() override {
        if (!m_inScene) return Refuse("EndScene()", GPUERR_INVALIDCALL);
        m_inScene = false;
        Log("EndScene()");
        return GPU_OK;
    }
    GpuResult Present() override {
        GpuResult r;
        if (Fail("Present", "Present()", &r)) return r;
        // Both loss states count, so Present keeps answering GPUERR_DEVICELOST even when
        // TestCooperativeLevel has moved on to GPUERR_DEVICENOTRESET.
        if (m_lossState) return Refuse("Present()", GPUERR_DEVICELOST);
        Log("Present()");
        return GPU_OK;
    }
    GpuResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        std::string line = Format("Clear(%u, 0x%08X, %g, %u)", flags, color, z, stencil);
        GpuResult r;
        if (Fail("Clear", line, &r)) return r;
        // Only the three GpuClearFlags bits, 1, 2 and 4, are accepted. Of these just CLEAR_TARGET
        // changes memory; depth and stencil clears are recorded only.
        if (flags & ~7u) return Refuse(line, GPUERR_INVALIDCALL);
        if (flags & CLEAR_TARGET) {
            for (GpuHandle t : m_targets) FillColour(t, color);
        }
        Log(line);
        return GPU_OK;
    }
    // Paints the part of a target inside the viewport so that a later GetRenderTargetData shows
    // the clear colour. Unbound slots are skipped, and so are depth formats and formats that
    // aren't 4 bytes per pixel: those keep their old contents although Clear succeeds.
    void FillColour(GpuHandle target, uint32_t color) {
        RecObject* o = nullptr;
        size_t index = 0;
        GpuResourceDesc d;
        // The size comes from the target's own description but the memory from the owner that
        // ResolveImage finds. For a level surface these are different records: the surface knows
        // the size of its level, the texture holds the pixels.
        if (GetDesc(target, &d) != GPU_OK || !ResolveImage(target, 0, 0, &o, &index)) return;
        if (GetFormatBytes(d.format) != 4 || IsDepthFormat(d.format)) return;
        size_t base = o->imageOffsets[index];
        uint32_t pitch = o->imagePitch[index];
        // Clips the viewport to the surface. With a target 100 wide and a viewport at x 20 with
        // width 200, x1 is min(100, 220) = 100, so columns 20 to 99 are painted. A viewport that
        // starts past the edge paints nothing.
        uint32_t x1 = std::min(d.width, m_viewport.x + m_viewport.width);
        uint32_t y1 = std::min(d.height, m_viewport.y + m_viewport.height);
        for (uint32_t y = m_viewport.y; y < y1; ++y)
            for (uint32_t x = m_viewport.x; x < x1; ++x)
                std::memcpy(&o->memory[base + size_t(y) * pitch + x * 4], &color, 4);
    }

    // --- states --------------------------------------------------------------------
    GpuResult SetRenderState(uint32_t state, uint32_t value) override {
        std::string line = Format("SetRenderState(%s, %u)", StateName(state).c_str(), value);
        // The range check protects the array write. Numbers below 210 that have no name are
        // accepted and stored as well.
        if (state >= kGpuRenderStateCount) return Refuse(line, GPUERR_INVALIDCALL);
        m_renderStates[state] = value;
        Log(line);
        return GPU_OK;
    }
    // Reads back without logging, so checking a state doesn't disturb the call list.
    GpuResult GetRenderState(uint32_t state, uint32_t* value) override {
        if (state >= kGpuRenderStateCount || !value) return GPUERR_INVALIDCALL;
        *value = m_renderStates[state];
        return GPU_OK;
    }
    GpuResult SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) override {
        std::string line = Format("SetSamplerState(%u, %s, %u)", stage, SamplerName(state).c_str(), value);
        // Sampler state numbers start at 1, so 0 is refused along with numbers past the end. The
        // value is recorded but not kept.
        if (stage >= kGpuSamplerStages || state == 0 || state >= kGpuSamplerStateCount)
            return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult SetTexture(uint32_t stage, GpuHandle texture) override {
        std::string line = Format("SetTexture(%u, %s)", stage, Handle(texture).c_str());
        if (stage >= kGpuSamplerStages) return Refuse(line, GPUERR_INVALIDCALL);
        // Handle 0 unbinds the stage. Otherwise any of the three texture kinds will do; a surface
        // handle is refused. The binding adds no reference.
        if (texture && !Find(texture, GpuObjectKind::Texture) && !Find(texture, GpuObjectKind::CubeTexture) &&
            !Find(texture, GpuObjectKind::VolumeTexture))
            return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult SetViewport(const GpuViewport& v) override {
        std::string line = Format("SetViewport(%u, %u, %u, %u, %g, %g)", v.x, v.y, v.width, v.height, v.minZ, v.maxZ);
        // Stored as given, without checks against the target. Clear uses it later and does the
        // clipping there.
        m_viewport = v;
        Log(line);
        return GPU_OK;
    }
    GpuResult GetViewport(GpuViewport* v) override {
        if (!v) return GPUERR_INVALIDCALL;
        *v = m_viewport;
        return GPU_OK;
    }
    GpuResult SetScissorRect(const GpuRect& r) override {
        Log(Format("SetScissorRect(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom));
        return GPU_OK;
    }

    // --- shaders -------------------------------------------------------------------
    GpuResult CreateShader(GpuObjectKind kind, const char* call, const char* source, GpuHandle* out) {
        std::string line = Format("%s(%zu chars)", call, source ? std::strlen(source) : size_t(0));
        GpuResult r;
        if (Fail(call, line, &r)) return r;
        if (!source) return Refuse(line, GPUERR_INVALIDCALL);
        auto o = std::make_unique<RecObject>();
        o->desc.kind = kind;
        o->source = source;
        return Created(line, std::move(o), out);
    }
    GpuResult CreateVertexShader(const char* source, GpuHandle* out) override {
        return CreateShader(GpuObjectKind::VertexShader, "CreateVertexShader", source, out);
    }
    GpuResult CreatePixelShader(const char* source, GpuHandle* out) override {
        return CreateShader(GpuObjectKind::PixelShader, "CreatePixelShader", source, out);
    }
    GpuResult SetVertexShader(GpuHandle shader) override {
        std::string line = "SetVertexShader(" + Handle(shader) + ")";
        if (shader && !Find(shader, GpuObjectKind::VertexShader)) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult SetPixelShader(GpuHandle shader) override {
        std::string line = "SetPixelShader(" + Handle(shader) + ")";
        if (shader && !Find(shader, GpuObjectKind::PixelShader)) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    // Shared by the six constant setters. count is in registers and width is the number of values
    // in each: 4 for float and integer registers, 1 for booleans. Values go to the log but aren't
    // stored, so a test reads them from the call text.
    GpuResult Constants(const char* call, uint32_t first, const void* data, uint32_t count, uint32_t limit,
                        bool isFloat, uint32_t width) {
        std::string line = Format("%s(%u, %u", call, first, count);
        // Values are spelled out for up to 4 registers, enough for one matrix, to keep lines
        // short. One float register at 5 holding 1, 0, 0, 1 logs "SetVertexShaderConstantF(5, 1,
        // 1, 0, 0, 1)", where the first two numbers are the register and the count. Larger uploads
        // show just those two.
        if (data && count <= 4 && width) {
            for (uint32_t i = 0; i < count * width; ++i) {
                if (isFloat)
                    line += Format(", %g", static_cast<const float*>(data)[i]);
                else
                    line += Format(", %d", static_cast<const int32_t*>(data)[i]);
            }
        }
        line += ")";
        // The end of the range may touch the limit but not pass it: with 256 registers, 4
        // registers from 252 are accepted and 4 from 253 are refused.
        if (!data || first + count > limit) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) override {
        return Constants("SetVertexShaderConstantF", first, data, count4, kVertexFloatRegisters, true, 4);
    }
    GpuResult SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) override {
        return Constants("SetPixelShaderConstantF", first, data, count4, kPixelFloatRegisters, true, 4);
    }
    GpuResult SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) override {
        return Constants("SetVertexShaderConstantI", first, data, count4, kIntRegisters, false, 4);
    }
    GpuResult SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) override {
        return Constants("SetPixelShaderConstantI", first, data, count4, kIntRegisters, false, 4);
    }
    GpuResult SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override {
        return Constants("SetVertexShaderConstantB", first, data, count, kBoolRegisters, false, 1);
    }
    GpuResult SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override {
        return Constants("SetPixelShaderConstantB", first, data, count, kBoolRegisters, false, 1);
    }

    // --- geometry ------------------------------------------------------------------
    GpuResult CreateBuffer(GpuObjectKind kind, const char* call, const std::string& line, uint32_t bytes,
                           uint32_t usage, uint32_t format, uint32_t pool, GpuHandle* out) {
        GpuResult r;
        if (Fail(call, line, &r)) return r;
        // The pools are ordered by number, so this comparison refuses POOL_SCRATCH and unknown
        // pools for buffers. Textures allow POOL_SCRATCH.
        if (bytes == 0 || pool > POOL_SYSTEMMEM) return Refuse(line, GPUERR_INVALIDCALL);
        auto o = std::make_unique<RecObject>();
        o->desc.kind = kind;
        o->desc.size = bytes;
        o->desc.usage = usage;
        o->desc.pool = pool;
        o->desc.format = format;
        // Contents start at zero, which makes reads of a fresh buffer repeatable.
        o->memory.assign(bytes, 0);
        return Created(line, std::move(o), out);
    }
    GpuResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t pool, GpuHandle* out) override {
        std::string line = Format("CreateVertexBuffer(%u, 0x%X, %s)", bytes, usage, PoolName(pool));
        return CreateBuffer(GpuObjectKind::VertexBuffer, "CreateVertexBuffer", line, bytes, usage, FMT_UNKNOWN,
                            pool, out);
    }
    GpuResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool,
                                GpuHandle* out) override {
        std::string line = Format("CreateIndexBuffer(%u, 0x%X, %s, %s)", bytes, usage, FormatName(format).c_str(),
                                  PoolName(pool));
        // Checked before CreateBuffer, so a bad index format is refused without using up a failure
        // queued for CreateIndexBuffer.
        if (format != FMT_INDEX16 && format != FMT_INDEX32) return Refuse(line, GPUERR_INVALIDCALL);
        return CreateBuffer(GpuObjectKind::IndexBuffer, "CreateIndexBuffer", line, bytes, usage, format, pool, out);
    }
    // Hands out a pointer straight into the record's memory, so what is written shows at once and
    // remains after the unlock. A buffer can hold one lock at a time, whatever range it covers.
    // The flags are only logged: LOCK_DISCARD doesn't clear the old contents.
    GpuResult LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t size, uint32_t flags, void** out) override {
        std::string line =
            Format("LockBuffer(%s, %u, %u, %s)", Handle(buffer).c_str(), offset, size, LockFlagNames(flags).c_str());
        GpuResult r;
        if (Fail("LockBuffer", line, &r)) return r;
        RecObject* o = m_objects.Find(buffer);
        if (!o || (o->desc.kind != GpuObjectKind::VertexBuffer && o->desc.kind != GpuObjectKind::IndexBuffer) ||
            !out || o->locked)
            return Refuse(line, GPUERR_INVALIDCALL);
        // Size 0 means up to the end: offset 40 in a 100 byte buffer gives 60. An offset past the
        // end gives size 0 here and is then refused below, because the offset alone exceeds the
        // buffer.
        if (size == 0) size = o->desc.size > offset ? o->desc.size - offset : 0;
        // Added in 64 bits so that a large offset and size can't wrap round to a small sum and
        // pass the check.
        if (uint64_t(offset) + size > o->desc.size) return Refuse(line, GPUERR_INVALIDCALL);
        o->locked = true;
        *out = o->memory.data() + offset;
        Log(line);
        return GPU_OK;
    }
    GpuResult UnlockBuffer(GpuHandle buffer) override {
        std::string line = "UnlockBuffer(" + Handle(buffer) + ")";
        RecObject* o = m_objects.Find(buffer);
        if (!o || !o->locked) return Refuse(line, GPUERR_INVALIDCALL);
        o->locked = false;
        Log(line);
        return GPU_OK;
    }
    // Copies the elements up to the one whose stream is 0xFF, so the caller's array must have that
    // end mark and needn't outlive the call. Each element is logged as
    // stream:offset:type:usage:usageIndex; a position of three floats at the start of stream 0
    // reads "0:0:2:0:0".
    GpuResult CreateVertexDeclaration(const GpuVertexElement* elements, GpuHandle* out) override {
        std::string line = "CreateVertexDeclaration(";
        GpuResult r;
        if (!elements) return Refuse(line + ")", GPUERR_INVALIDCALL);
        auto o = std::make_unique<RecObject>();
        o->desc.kind = GpuObjectKind::VertexDeclaration;
        for (const GpuVertexElement* e = elements; e->stream != 0xFF; ++e) {
            // Stops a list that has no end mark or too many elements. The check comes before the
            // element is read into the line, so exactly kGpuMaxVertexElements are allowed.
            if (o->elements.size() >= kGpuMaxVertexElements) return Refuse(line + ")", GPUERR_INVALIDCALL);
            if (!o->elements.empty()) line += ", ";
            line += Format("%u:%u:%u:%u:%u", e->stream, e->offset, e->type, e->usage, e->usageIndex);
            if (!IsVertexElementValid(*e)) return Refuse(line + ")", GPUERR_INVALIDCALL);
            o->elements.push_back(*e);
        }
        line += ")";
        // The injected failure is taken only after the loop, because the line isn't complete
        // earlier. A list refused in the loop therefore leaves the queued failure for a later
        // call.
        if (Fail("CreateVertexDeclaration", line, &r)) return r;
        return Created(line, std::move(o), out);
    }
    GpuResult SetVertexDeclaration(GpuHandle declaration) override {
        std::string line = "SetVertexDeclaration(" + Handle(declaration) + ")";
        if (declaration && !Find(declaration, GpuObjectKind::VertexDeclaration)) return Refuse(line, GPUERR_INVALIDCALL);
        // Remembered because the draw calls refuse to run without a declaration. Setting handle 0
        // clears it, and draws fail again.
        m_declaration = declaration;
        Log(line);
        return GPU_OK;
    }
    GpuResult SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offsetBytes, uint32_t stride) override {
        std::string line =
            Format("SetStreamSource(%u, %s, %u, %u)", stream, Handle(buffer).c_str(), offsetBytes, stride);
        if (stream >= kGpuMaxStreams || (buffer && !Find(buffer, GpuObjectKind::VertexBuffer)))
            return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult SetIndices(GpuHandle buffer) override {
        std::string line = "SetIndices(" + Handle(buffer) + ")";
        if (buffer && !Find(buffer, GpuObjectKind::IndexBuffer)) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override {
        std::string line = Format("DrawPrimitive(%s, %u, %u)", PrimitiveName(type), startVertex, primitiveCount);
        GpuResult r;
        if (Fail("DrawPrimitive", line, &r)) return r;
        // A draw needs a known primitive type and a declaration. Shaders, streams, index buffers
        // and an open scene aren't required, and the ranges are recorded without being compared to
        // the buffers.
        if (type < PT_POINTLIST || type > PT_TRIANGLEFAN || !m_declaration) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    GpuResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t startIndex, uint32_t primitiveCount) override {
        std::string line = Format("DrawIndexedPrimitive(%s, %d, %u, %u, %u, %u)", PrimitiveName(type), baseVertex,
                                  minIndex, numVertices, startIndex, primitiveCount);
        GpuResult r;
        if (Fail("DrawIndexedPrimitive", line, &r)) return r;
        if (type < PT_POINTLIST || type > PT_TRIANGLEFAN || !m_declaration) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }

    // --- textures and surfaces ---------------------------------------------------------
    GpuResult NewTexture(GpuObjectKind kind, const char* call, const std::string& line, uint32_t w, uint32_t h,
                         uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, GpuHandle* out) {
        GpuResult r;
        if (Fail(call, line, &r)) return r;
        if (w == 0 || h == 0 || pool > POOL_SCRATCH) return Refuse(line, GPUERR_INVALIDCALL);
        if (!FormatUsable(format)) return Refuse(line, GPUERR_NOTAVAILABLE);
        // Render targets and depth textures are accepted only in POOL_DEFAULT.
        if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) && pool != POOL_DEFAULT)
            return Refuse(line, GPUERR_INVALIDCALL);
        // From here on levels is the real number of mip levels, which the description, the memory
        // layout and the surface list must agree on.
        levels = MipLevelCount(levels, w, h);
        auto o = std::make_unique<RecObject>();
        o->desc = TextureDesc(kind, w, h, 1, levels, usage, format, pool);
        uint32_t faces = kind == GpuObjectKind::CubeTexture ? 6 : 1;
        SetupImages(*o, w, h, levels, faces);
        // Must have one slot for each image, as GetSurfaceLevel indexes it with face * levels +
        // level.
        o->levelSurfaces.assign(size_t(faces) * levels, kNoGpuHandle);
        return Created(line, std::move(o), out);
    }
    GpuResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, GpuHandle* out) override {
        std::string line = Format("CreateTexture(%u, %u, %u, 0x%X, %s, %s)", width, height, levels, usage,
                                  FormatName(format).c_str(), PoolName(pool));
        return NewTexture(GpuObjectKind::Texture, "CreateTexture", line, width, height, levels, usage, format, pool,
                          out);
    }
    GpuResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                GpuHandle* out) override {
        std::string line = Format("CreateCubeTexture(%u, %u, 0x%X, %s, %s)", edge, levels, usage,
                                  FormatName(format).c_str(), PoolName(pool));
        return NewTexture(GpuObjectKind::CubeTexture, "CreateCubeTexture", line, edge, edge, levels, usage, format,
                          pool, out);
    }
    GpuResult CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, GpuHandle* out) override {
        std::string line = Format("CreateVolumeTexture(%u, %u, %u, %u, 0x%X, %s, %s)", w, h, d, levels, usage,
                                  FormatName(format).c_str(), PoolName(pool));
        GpuResult r;
        if (Fail("CreateVolumeTexture", line, &r)) return r;
        if (!out || w == 0 || h == 0 || d == 0 || pool > POOL_SCRATCH ||
            (usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)))
            return Refuse(line, GPUERR_INVALIDCALL);
        // Block-compressed volumes are refused, so the size below and the slice pitch in LockBox
        // can count plain pixel rows.
        if (!FormatUsable(format) || IsCompressedFormat(format) || IsDepthFormat(format))
            return Refuse(line, GPUERR_NOTAVAILABLE);
        levels = MipLevelCount3(levels, w, h, d);
        auto o = std::make_unique<RecObject>();
        o->desc = TextureDesc(GpuObjectKind::VolumeTexture, w, h, d, levels, usage, format, pool);
        // Lays out the levels itself because SetupImages knows nothing of depth, which also halves
        // from level to level. An 8x4x2 volume with 4 bytes per pixel needs 32 * 4 * 2 = 256 bytes
        // for level 0 and 16 * 2 * 1 = 32 for level 1, so level 1 starts at 256.
        size_t total = 0;
        for (uint32_t l = 0; l < levels; ++l) {
            uint32_t pitch = GetFormatPitch(format, std::max(1u, w >> l));
            o->imageOffsets.push_back(total);
            o->imagePitch.push_back(pitch);
            total += size_t(pitch) * std::max(1u, h >> l) * std::max(1u, d >> l);
        }
        o->memory.assign(total, 0);
        o->imageLocked.assign(levels, 0);
        return Created(line, std::move(o), out);
    }
    // Volumes are locked here and not through LockRect, which doesn't resolve them. A volume in
    // POOL_DEFAULT must have USAGE_DYNAMIC to be locked, and a level can be locked only once at a
    // time.
    GpuResult LockBox(GpuHandle volume, uint32_t level, uint32_t flags, GpuLockedBox* out) override {
        std::string line = Format("LockBox(%s, %u, %s)", Handle(volume).c_str(), level, LockFlagNames(flags).c_str());
        GpuResult r;
        if (Fail("LockBox", line, &r)) return r;
        RecObject* o = Find(volume, GpuObjectKind::VolumeTexture);
        if (!o || !out || level >= o->desc.levels || o->imageLocked[level] ||
            (o->desc.pool == POOL_DEFAULT && !(o->desc.usage & USAGE_DYNAMIC)))
            return Refuse(line, GPUERR_INVALIDCALL);
        o->imageLocked[level] = 1;
        out->rowPitch = int32_t(o->imagePitch[level]);
        // Bytes from one slice to the next: the row pitch times the rows of this level. For a
        // level 16 high with a 64 byte row pitch this is 1024.
        out->slicePitch = int32_t(o->imagePitch[level] * std::max(1u, o->desc.height >> level));
        out->bits = o->memory.data() + o->imageOffsets[level];
        Log(line);
        return GPU_OK;
    }
    GpuResult UnlockBox(GpuHandle volume, uint32_t level) override {
        std::string line = Format("UnlockBox(%s, %u)", Handle(volume).c_str(), level);
        RecObject* o = Find(volume, GpuObjectKind::VolumeTexture);
        if (!o || level >= o->desc.levels || !o->imageLocked[level]) return Refuse(line, GPUERR_INVALIDCALL);
        o->imageLocked[level] = 0;
        Log(line);
        return GPU_OK;
    }
    // Returns the previous value, not the new one. A value past the last level is clamped, so 9 on
    // a texture with 4 levels stores and logs 3. A handle that isn't a texture returns 0 and
    // leaves no line.
    uint32_t SetLOD(GpuHandle texture, uint32_t lod) override {
        RecObject* o = m_objects.Find(texture);
        if (!o || (o->desc.kind != GpuObjectKind::Texture && o->desc.kind != GpuObjectKind::CubeTexture &&
                   o->desc.kind != GpuObjectKind::VolumeTexture))
            return 0;
        uint32_t previous = o->lod;
        o->lod = std::min(lod, o->desc.levels ? o->desc.levels - 1 : 0);
        Log(Format("SetLOD(%s, %u)", Handle(texture).c_str(), o->lod));
        return previous;
    }
    uint32_t GetLOD(GpuHandle texture) override {
        RecObject* o = m_objects.Find(texture);
        return o ? o->lod : 0;
    }
    // Common path of render targets, depth surfaces and offscreen surfaces. The callers check what
    // is special to them, such as depth or colour format, before they come here, so those refusals
    // don't use up a queued failure.
    GpuResult NewPlainSurface(const char* call, const std::string& line, uint32_t w, uint32_t h, uint32_t format,
                              uint32_t usage, uint32_t pool, uint32_t ms, uint32_t quality, GpuHandle* out) {
        GpuResult r;
        if (Fail(call, line, &r)) return r;
        if (w == 0 || h == 0) return Refuse(line, GPUERR_INVALIDCALL);
        if (!FormatUsable(format)) return Refuse(line, GPUERR_NOTAVAILABLE);
        if (ms > 1) {
            uint32_t levels = 0;
            // The system returns how many quality levels exist, and quality counts from 0, so it
            // must be below that number. With the default configuration 4 samples have one level
            // and only quality 0 passes. When adapter calls are logged, this check adds a line of
            // its own.
            if (m_system->CheckDeviceMultiSampleType(format, true, ms, &levels) != GPU_OK || quality >= levels)
                return Refuse(line, GPUERR_INVALIDCALL);
        }
        return Created(line, NewSurface(w, h, format, usage, pool, ms, quality), out);
    }
    GpuResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                 uint32_t quality, bool lockable, GpuHandle* out) override {
        std::string line = Format("CreateRenderTarget(%u, %u, %s, %u, %u, %d)", width, height,
                                  FormatName(format).c_str(), multiSample, quality, lockable ? 1 : 0);
        if (IsDepthFormat(format)) return Refuse(line, GPUERR_INVALIDCALL);
        return NewPlainSurface("CreateRenderTarget", line, width, height, format, USAGE_RENDERTARGET, POOL_DEFAULT,
                               multiSample, quality, out);
    }
    GpuResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        uint32_t quality, bool discard, GpuHandle* out) override {
        std::string line = Format("CreateDepthStencilSurface(%u, %u, %s, %u, %u, %d)", width, height,
                                  FormatName(format).c_str(), multiSample, quality, discard ? 1 : 0);
        if (!IsDepthFormat(format)) return Refuse(line, GPUERR_INVALIDCALL);
        return NewPlainSurface("CreateDepthStencilSurface", line, width, height, format, USAGE_DEPTHSTENCIL,
                               POOL_DEFAULT, multiSample, quality, out);
    }
    GpuResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                          GpuHandle* out) override {
        std::string line = Format("CreateOffscreenPlainSurface(%u, %u, %s, %s)", width, height,
                                  FormatName(format).c_str(), PoolName(pool));
        return NewPlainSurface("CreateOffscreenPlainSurface", line, width, height, format, 0, pool, 0, 0, out);
    }
    // Gives out a surface that stands for one image of a texture. An existing one gets another
    // reference and the same handle; otherwise a new one is made and remembered. Each successful
    // call needs its own Release. The surface doesn't add a reference to the texture, so it is
    // gone once the texture is destroyed.
    GpuResult GetSurfaceLevel(GpuHandle texture, uint32_t face, uint32_t level, GpuHandle* out) override {
        std::string line = Format("GetSurfaceLevel(%s, %u, %u)", Handle(texture).c_str(), face, level);
        RecObject* t = m_objects.Find(texture);
        if (!t || (t->desc.kind != GpuObjectKind::Texture && t->desc.kind != GpuObjectKind::CubeTexture) || !out ||
            face >= t->faces || level >= t->desc.levels)
            return Refuse(line, GPUERR_INVALIDCALL);
        size_t index = size_t(face) * t->desc.levels + level;
        if (RecObject* s = m_objects.Find(t->levelSurfaces[index])) {
            ++s->refs;
            *out = t->levelSurfaces[index];
            Log(line + " -> " + Handle(*out));
            return GPU_OK;
        }
        // The new record gets a description and its place in the parent, but no memory: the pixels
        // are reached through ResolveImage.
        auto s = std::make_unique<RecObject>();
        s->desc = LevelSurfaceDesc(t->desc, level);
        s->parent = texture;
        s->face = face;
        s->level = level;
        GpuHandle h = m_objects.Add(std::move(s));
        m_objects.Find(texture)->levelSurfaces[index] = h;
        *out = h;
        Log(line + " -> " + Handle(h));
        return GPU_OK;
    }

    // The image memory of (object, face, level): a texture's level or a surface.
    bool ResolveImage(GpuHandle h, uint32_t face, uint32_t level, RecObject** owner, size_t* index) {
        RecObject* o = m_objects.Find(h);
        if (!o) return false;
        if (o->desc.kind == GpuObjectKind::Surface) {
            // A level surface leads to its texture's memory, and its stored face and level replace
            // the arguments. For face 2, level 1 of a cube with 4 levels the index is 2 * 4 + 1 =
            // 9. Since lock flags sit with that memory too, a level locked through its surface
            // can't be locked again through the texture.
            if (o->parent) {
                RecObject* t = m_objects.Find(o->parent);
                if (!t) return false;
                *owner = t;
                *index = size_t(o->face) * t->desc.levels + o->level;
                return true;
            }
            *owner = o;
            *index = 0;
            return true;
        }
        // Volumes end here, as their images have slices that a rectangle can't describe.
        if (o->desc.kind != GpuObjectKind::Texture && o->desc.kind != GpuObjectKind::CubeTexture) return false;
        if (face >= o->faces || level >= o->desc.levels) return false;
        *owner = o;
        *index = size_t(face) * o->desc.levels + level;
        return true;
    }

    GpuResult LockRect(GpuHandle object, uint32_t face, uint32_t level, const GpuRect* rect, uint32_t flags,
                       GpuLockedRect* out) override {
        std::string line = Format("LockRect(%s, %u, %u, %s)", Handle(object).c_str(), face, level,
                                  LockFlagNames(flags).c_str());
        // Puts the rectangle before the closing bracket, so "LockRect(#3, 0, 0, 0)" becomes
        // "LockRect(#3, 0, 0, 0, [0 0 8 8])". Without a rectangle the line keeps its short form.
        if (rect) line.insert(line.size() - 1, Format(", [%d %d %d %d]", rect->left, rect->top, rect->right, rect->bottom));
        GpuResult r;
        if (Fail("LockRect", line, &r)) return r;
        RecObject* owner = nullptr;
        size_t index = 0;
        if (!out || !ResolveImage(object, face, level, &owner, &index) || owner->imageLocked[index])
            return Refuse(line, GPUERR_INVALIDCALL);
        const GpuResourceDesc& d = owner->desc;
        // The rules are those of the owner, so a level surface follows its texture's pool and
        // usage. Outside POOL_DEFAULT and without USAGE_DYNAMIC, only surfaces that stand alone
        // and aren't depth surfaces qualify; a default pool texture is refused. Depth formats are
        // refused in any pool.
        bool lockable = d.pool != POOL_DEFAULT || (d.usage & USAGE_DYNAMIC) ||
                        (owner->desc.kind == GpuObjectKind::Surface && !(d.usage & USAGE_DEPTHSTENCIL));
        if (!lockable || IsDepthFormat(d.format)) return Refuse(line, GPUERR_INVALIDCALL);
        // Images are face-major, so index % levels gives the level back: index 6 with 4 levels is
        // face 1, level 2, and a width of 64 becomes 16. A surface that stands alone has a single
        // image and uses its own size.
        uint32_t lw = owner->desc.kind == GpuObjectKind::Surface ? d.width : std::max(1u, d.width >> (index % d.levels));
        uint32_t lh = owner->desc.kind == GpuObjectKind::Surface ? d.height : std::max(1u, d.height >> (index % d.levels));
        size_t offset = owner->imageOffsets[index];
        uint32_t pitch = owner->imagePitch[index];
        if (rect) {
            if (!IsRectWithin(*rect, lw, lh)) return Refuse(line, GPUERR_INVALIDCALL);
            // Moves the pointer to the rectangle's first pixel or block. The pitch returned stays
            // that of the whole level, so the caller steps through rows in the same way with or
            // without a rectangle.
            offset += RectByteOffset(d.format, pitch, *rect);
        }
        owner->imageLocked[index] = 1;
        out->pitch = int32_t(pitch);
        out->bits = owner->memory.data() + offset;
        Log(line);
        return GPU_OK;
    }
    GpuResult UnlockRect(GpuHandle object, uint32_t face, uint32_t level) override {
        std::string line = Format("UnlockRect(%s, %u, %u)", Handle(object).c_str(), face, level);
        RecObject* owner = nullptr;
        size_t index = 0;
        if (!ResolveImage(object, face, level, &owner, &index) || !owner->imageLocked[index])
            return Refuse(line, GPUERR_INVALIDCALL);
        owner->imageLocked[index] = 0;
        Log(line);
        return GPU_OK;
    }
    GpuResult GetBackBuffer(GpuHandle* out) override {
        if (!out) return GPUERR_INVALIDCALL;
        // The caller gets a reference and has to Release it. The handle is the same until a Reset
        // replaces the surface.
        ++m_objects.Find(m_backBuffer)->refs;
        *out = m_backBuffer;
        Log("GetBackBuffer() -> " + Handle(m_backBuffer));
        return GPU_OK;
    }
    // Returns the surface bound now, which may differ from the automatic one. With none bound,
    // *out is set to 0 and the call is logged as GPUERR_NOTFOUND; GetRenderTarget treats an empty
    // slot the same way but logs nothing.
    GpuResult GetDepthStencilSurface(GpuHandle* out) override {
        if (!out) return GPUERR_INVALIDCALL;
        RecObject* o = m_objects.Find(m_depthTarget);
        if (!o) {
            *out = kNoGpuHandle;
            return Refuse("GetDepthStencilSurface()", GPUERR_NOTFOUND);
        }
        ++o->refs;
        *out = m_depthTarget;
        Log("GetDepthStencilSurface() -> " + Handle(m_depthTarget));
        return GPU_OK;
    }
    GpuResult GetRenderTarget(uint32_t index, GpuHandle* out) override {
        if (!out || index >= 4) return GPUERR_INVALIDCALL;
        RecObject* o = m_objects.Find(m_targets[index]);
        if (!o) {
            *out = kNoGpuHandle;
            return GPUERR_NOTFOUND;
        }
        ++o->refs;
        *out = m_targets[index];
        Log(Format("GetRenderTarget(%u) -> ", index) + Handle(*out));
        return GPU_OK;
    }
    bool IsRenderTargetSurface(GpuHandle h) {
        RecObject* o = Find(h, GpuObjectKind::Surface);
        if (!o) return false;
        // For a level surface the texture's usage decides. The parent can be read without a check
        // because DestroyObject removes level surfaces together with their texture.
        uint32_t usage = o->parent ? m_objects.Find(o->parent)->desc.usage : o->desc.usage;
        return (usage & USAGE_RENDERTARGET) != 0;
    }
    GpuResult SetRenderTarget(uint32_t index, GpuHandle surface) override {
        std::string line = Format("SetRenderTarget(%u, %s)", index, Handle(surface).c_str());
        // Slot 0 must always have a target, while slots 1 to 3 can be emptied with handle 0. A
        // slot doesn't hold a reference; Release clears the slots when a bound surface goes.
        if (index >= 4 || (index == 0 && !surface) || (surface && !IsRenderTargetSurface(surface)))
            return Refuse(line, GPUERR_INVALIDCALL);
        m_targets[index] = surface;
        if (index == 0 && surface) {
            GpuResourceDesc d;
            GetDesc(surface, &d);
            // Binding slot 0 resets the viewport to the whole target, so a SetViewport for a
            // smaller area has to come after SetRenderTarget, not before.
            m_viewport = {0, 0, d.width, d.height, 0.0f, 1.0f};
        }
        Log(line);
        return GPU_OK;
    }
    GpuResult SetDepthStencilSurface(GpuHandle surface) override {
        std::string line = "SetDepthStencilSurface(" + Handle(surface) + ")";
        RecObject* o = surface ? Find(surface, GpuObjectKind::Surface) : nullptr;
        if (surface && (!o || !IsDepthFormat(o->desc.format))) return Refuse(line, GPUERR_INVALIDCALL);
        m_depthTarget = surface;
        Log(line);
        return GPU_OK;
    }
    GpuResult StretchRect(GpuHandle source, const GpuRect* sr, GpuHandle dest, const GpuRect* dr,
                          uint32_t filter) override {
        std::string line = Format("StretchRect(%s, %s, %u)", Handle(source).c_str(), Handle(dest).c_str(), filter);
        GpuResult r;
        if (Fail("StretchRect", line, &r)) return r;
        if (!Find(source, GpuObjectKind::Surface) || !IsRenderTargetSurface(dest))
            return Refuse(line, GPUERR_INVALIDCALL);
        GpuResourceDesc a, b;
        GetDesc(source, &a);
        GetDesc(dest, &b);
        // Pixels are copied only for whole surfaces of equal size and format, the case a plain
        // memory copy can do. Scaling, part rectangles and format changes are logged as successful
        // but leave the destination unchanged.
        if (!sr && !dr && a.width == b.width && a.height == b.height && a.format == b.format) CopyImage(source, dest);
        Log(line);
        return GPU_OK;
    }
    // Copies one whole image. The byte count comes from the source alone, so both sides must have
    // the same size and format; StretchRect and GetRenderTargetData make sure of that first.
    void CopyImage(GpuHandle from, GpuHandle to) {
        RecObject *ao = nullptr, *bo = nullptr;
        size_t ai = 0, bi = 0;
        if (!ResolveImage(from, 0, 0, &ao, &ai) || !ResolveImage(to, 0, 0, &bo, &bi)) return;
        GpuResourceDesc d;
        GetDesc(from, &d);
        size_t bytes = size_t(ao->imagePitch[ai]) * GetFormatRows(d.format, d.height);
        std::memcpy(&bo->memory[bo->imageOffsets[bi]], &ao->memory[ao->imageOffsets[ai]], bytes);
    }
    GpuResult GetRenderTargetData(GpuHandle renderTarget, GpuHandle systemSurface) override {
        std::string line =
            Format("GetRenderTargetData(%s, %s)", Handle(renderTarget).c_str(), Handle(systemSurface).c_str());
        GpuResult r;
        if (Fail("GetRenderTargetData", line, &r)) return r;
        RecObject* dst = Find(systemSurface, GpuObjectKind::Surface);
        GpuResourceDesc a, b;
        // Reading back needs a render target, a system memory surface and an exact match of size
        // and format. Multisampled targets are refused, so they must first go through StretchRect
        // into a plain one.
        if (!IsRenderTargetSurface(renderTarget) || !dst || dst->desc.pool != POOL_SYSTEMMEM ||
            GetDesc(renderTarget, &a) != GPU_OK || GetDesc(systemSurface, &b) != GPU_OK || a.width != b.width ||
            a.height != b.height || a.format != b.format || a.multiSampleType > 1)
            return Refuse(line, GPUERR_INVALIDCALL);
        CopyImage(renderTarget, systemSurface);
        Log(line);
        return GPU_OK;
    }
    GpuResult GetDesc(GpuHandle object, GpuResourceDesc* out) override {
        RecObject* o = m_objects.Find(object);
        if (!o || !out) return GPUERR_INVALIDCALL;
        *out = o->desc;
        return GPU_OK;
    }

    // --- queries ---------------------------------------------------------------------
    GpuResult CreateQuery(uint32_t type, GpuHandle* out) override {
        std::string line = Format("CreateQuery(%u)", type);
        GpuResult r;
        if (Fail("CreateQuery", line, &r)) return r;
        if (type != QUERY_OCCLUSION && type != QUERY_EVENT) return Refuse(line, GPUERR_NOTAVAILABLE);
        auto o = std::make_unique<RecObject>();
        o->desc.kind = GpuObjectKind::Query;
        // A query has no pixel format, so this field holds the query type.
        o->desc.format = type;
        return Created(line, std::move(o), out);
    }
    GpuResult IssueQuery(GpuHandle query, uint32_t issueFlags) override {
        std::string line = Format("IssueQuery(%s, %u)", Handle(query).c_str(), issueFlags);
        RecObject* q = Find(query, GpuObjectKind::Query);
        if (!q) return Refuse(line, GPUERR_INVALIDCALL);
        if (issueFlags & ISSUE_END) q->queryIssued = true;
        Log(line);
        return GPU_OK;
    }
    GpuResult GetQueryData(GpuHandle query, uint32_t* result, bool flush) override {
        std::string line = Format("GetQueryData(%s, %d)", Handle(query).c_str(), flush ? 1 : 0);
        RecObject* q = Find(query, GpuObjectKind::Query);
        if (!q || !result) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        // GPU_S_FALSE means not ready and isn't a failure for GpuFailed, so callers must compare
        // with it explicitly. Once ISSUE_END has been seen the result is 0: occlusion queries
        // report no visible pixels. *result is left alone while not ready.
        if (!q->queryIssued) return GPU_S_FALSE;
        *result = 0;
        return GPU_OK;
    }

    // --- objects ----------------------------------------------------------------------
    uint32_t AddRef(GpuHandle object) override {
        RecObject* o = m_objects.Find(object);
        // Logged before the count is raised, hence refs + 1. An unknown handle logs and returns 0.
        Log(Format("AddRef(%s) -> %u", Handle(object).c_str(), o ? o->refs + 1 : 0));
        return o ? ++o->refs : 0;
    }
    uint32_t Release(GpuHandle object) override {
        RecObject* o = m_objects.Find(object);
        if (!o) {
            Log("Release(" + Handle(object) + ") = invalid");
            return 0;
        }
        uint32_t left = --o->refs;
        Log(Format("Release(%s) -> %u", Handle(object).c_str(), left));
        if (left == 0) {
            // The back buffer and its depth surface survive any number of Release calls: the count
            // goes back to 1 and 0 is returned, as for an object that is gone. Only Reset or the
            // end of the device removes them.
            if (o->implicit) {
                o->refs = 1;  // the device keeps its own reference
                return 0;
            }
            // Slots that name the object are emptied before it is destroyed, so a later
            // GetRenderTarget or Clear doesn't meet a dead handle.
            for (GpuHandle& t : m_targets)
                if (t == object) t = kNoGpuHandle;
            if (m_depthTarget == object) m_depthTarget = kNoGpuHandle;
            DestroyObject(object);
        }
        return left;
    }

    // --- display ----------------------------------------------------------------------
    void SetGammaRamp(const GpuGammaRamp& ramp) override {
        m_gamma = ramp;
        m_hasGamma = true;
        // Three samples from each ramp would be long, so the line shows just the red entries 0,
        // 128 and 255. The full ramp is available through LastGammaRamp, which returns null until
        // one has been set.
        Log(Format("SetGammaRamp(%u, %u, %u)", ramp.red[0], ramp.red[128], ramp.red[255]));
    }
    GpuResult SetCursorProperties(uint32_t hotX, uint32_t hotY, GpuHandle surface) override {
        std::string line = Format("SetCursorProperties(%u, %u, %s)", hotX, hotY, Handle(surface).c_str());
        GpuResult r;
        if (Fail("SetCursorProperties", line, &r)) return r;
        if (!Find(surface, GpuObjectKind::Surface)) return Refuse(line, GPUERR_INVALIDCALL);
        Log(line);
        return GPU_OK;
    }
    void SetCursorPosition(int32_t x, int32_t y) override { Log(Format("SetCursorPosition(%d, %d)", x, y)); }
    bool ShowCursor(bool show) override {
        Log(Format("ShowCursor(%d)", show ? 1 : 0));
        // Returns the state before the call, so a caller can restore it later. The cursor counts
        // as shown at first.
        bool was = m_cursorShown;
        m_cursorShown = show;
        return was;
    }
    void BeginEvent(uint32_t color, const char* name) override {
        Log(Format("BeginEvent(0x%08X, %s)", color, name ? name : ""));
    }
    void EndEvent() override { Log("EndEvent()"); }

    // --- test view ---------------------------------------------------------------------
    const GpuGammaRamp* LastGammaRamp() const override { return m_hasGamma ? &m_gamma : nullptr; }
    uint32_t RenderStateValue(uint32_t state) const override {
        return state < kGpuRenderStateCount ? m_renderStates[state] : 0;
    }
    const GpuPresentParams& PresentParams() const override { return m_params; }
    uint32_t LiveObjectCount() const override { return m_objects.Count(); }
    bool InScene() const override { return m_inScene; }

private:
    RecordingGpuSystem* m_system;
    GpuPresentParams m_params;
    GpuObjectTable<RecObject> m_objects;
    // The surfaces the device owns, as opposed to m_targets and m_depthTarget, which hold what is
    // bound now. GetBackBuffer reads the former, GetDepthStencilSurface the latter.
    GpuHandle m_backBuffer = kNoGpuHandle, m_depth = kNoGpuHandle;
    GpuHandle m_targets[4] = {};
    GpuHandle m_depthTarget = kNoGpuHandle;
    GpuHandle m_declaration = kNoGpuHandle;
    GpuViewport m_viewport;
    uint32_t m_renderStates[kGpuRenderStateCount];
    int m_lossState = 0;  // 0 fine, 1 lost, 2 lost and resettable
    bool m_inScene = false;
    bool m_cursorShown = true;
    bool m_hasGamma = false;
    GpuGammaRamp m_gamma{};
    std::mutex m_ownerMutex;
    std::thread::id m_owner;
};

}  // namespace

// Describes a default adapter whose limits match what the device accepts: 16 texture stages, 16
// streams, 256 vertex constants and 4 render targets. If a limit changes here, the device's own
// check has to change with it, as the device doesn't read these values.
RecordingGpuConfig::RecordingGpuConfig() {
    std::snprintf(identity.description, sizeof(identity.description), "Recording GPU");
    std::snprintf(identity.driver, sizeof(identity.driver), "recording");
    std::snprintf(identity.deviceName, sizeof(identity.deviceName), "recorder");
    identity.driverVersionHigh = (1u << 16) | 0;
    identity.driverVersionLow = (0u << 16) | 1;
    caps.caps2 = CAPS2_FULLSCREENGAMMA | CAPS2_CANAUTOGENMIPMAP;
    caps.cursorCaps = CURSORCAPS_COLOR;
    caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_HWRASTERIZATION | DEVCAPS_PUREDEVICE;
    caps.primitiveMiscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW |
                             PMISCCAPS_COLORWRITEENABLE | PMISCCAPS_BLENDOP | PMISCCAPS_SEPARATEALPHABLEND |
                             PMISCCAPS_INDEPENDENTWRITEMASKS;
    caps.rasterCaps = RASTERCAPS_ZTEST | RASTERCAPS_ANISOTROPY | RASTERCAPS_SCISSORTEST |
                      RASTERCAPS_SLOPESCALEDEPTHBIAS | RASTERCAPS_DEPTHBIAS;
    caps.textureCaps = PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_VOLUMEMAP |
                       PTEXTURECAPS_MIPMAP;
    caps.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_BORDER;
    caps.maxTextureWidth = caps.maxTextureHeight = 8192;
    caps.maxRenderTargetSize = 8192;
    caps.maxAnisotropy = 16;
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 16;
    caps.maxStreams = 16;
    caps.maxStreamStride = 255;
    caps.maxPrimitiveCount = 0xFFFFFF;
    caps.maxVertexIndex = 0xFFFFFF;
    caps.maxPointSize = 64.0f;
    // The tag sits in the high half and the version in the low half: 0xFFFE0000 | 3 << 8 | 0 gives
    // 0xFFFE0300.
    caps.vertexShaderVersion = kVertexShaderVersionTag | GpuShaderVersion(3, 0);
    caps.pixelShaderVersion = kPixelShaderVersionTag | GpuShaderVersion(3, 0);
    caps.maxVertexShaderConst = 256;
    caps.numSimultaneousRTs = 4;
    // Indexed by sample count; each entry is the number of quality levels. Counts above 1 that
    // stay at 0 are reported as not available.
    qualityLevels[2] = 1;
    qualityLevels[4] = 1;
    qualityLevels[8] = 1;
    displayModes = {{640, 480, 60, FMT_X8R8G8B8}, {800, 600, 60, FMT_X8R8G8B8}, {1024, 768, 60, FMT_X8R8G8B8}};
}

RecordingGpuSystem::RecordingGpuSystem(const RecordingGpuConfig& config) : m_config(config) {}

RecordingGpuSystem::~RecordingGpuSystem() = default;

void RecordingGpuSystem::Log(std::string line) { m_calls.push_back(std::move(line)); }

// Uses up one failure queued for this call name. The oldest matching entry is taken first and
// removed when its count reaches 0, so FailNext with times 2 fails the next two calls and lets the
// third through. Entries for other names are passed over and keep their place.
bool RecordingGpuSystem::TakeFailure(const char* call, GpuResult* result) {
    for (size_t i = 0; i < m_failures.size(); ++i) {
        if (m_failures[i].call == call) {
            *result = m_failures[i].result;
            if (--m_failures[i].times <= 0) m_failures.erase(m_failures.begin() + long(i));
            return true;
        }
    }
    return false;
}

// The name has to be the one the method itself hands to TakeFailure, such as "Present", without
// brackets. A count of 0 or less queues nothing.
void RecordingGpuSystem::FailNext(const char* call, GpuResult result, int times) {
    if (times > 0) m_failures.push_back({call, result, times});
}

// Compares first because a newer device may have taken the place; the end of an older one must not
// clear the pointer to it.
void RecordingGpuSystem::DeviceGone(RecordingGpuDevice* device) {
    if (m_device == device) m_device = nullptr;
}

bool RecordingGpuSystem::IsRefused(uint32_t format) const {
    return std::find(m_config.refusedFormats.begin(), m_config.refusedFormats.end(), format) !=
           m_config.refusedFormats.end();
}

// Counts lines that start with the prefix, refused and failed calls included. "SetRender" matches
// both SetRenderState and SetRenderTarget, so add the opening bracket to count a single call.
size_t RecordingGpuSystem::CountCalls(const char* prefix) const {
    size_t n = 0, len = std::strlen(prefix);
    for (const std::string& c : m_calls)
        if (c.compare(0, len, prefix) == 0) ++n;
    return n;
}

// Returns the index of the first match at or after from, or -1. To walk through all matches, pass
// the last index plus 1.
int RecordingGpuSystem::FindCall(const char* prefix, size_t from) const {
    size_t len = std::strlen(prefix);
    for (size_t i = from; i < m_calls.size(); ++i)
        if (m_calls[i].compare(0, len, prefix) == 0) return int(i);
    return -1;
}

std::string RecordingGpuSystem::CallText() const {
    std::string text;
    for (const std::string& c : m_calls) {
        text += c;
        text += '\n';
    }
    return text;
}

GpuResult RecordingGpuSystem::GetAdapterIdentifier(GpuAdapterIdentifier* out) {
    if (!out) return GPUERR_INVALIDCALL;
    *out = m_config.identity;
    if (m_config.logAdapterCalls) Log("GetAdapterIdentifier()");
    return GPU_OK;
}

GpuResult RecordingGpuSystem::GetDeviceCaps(GpuCaps* out) {
    GpuResult r;
    // An injected failure comes before the null check and is logged even when logAdapterCalls is
    // off, unlike a successful call.
    if (TakeFailure("GetDeviceCaps", &r)) {
        Log(Format("GetDeviceCaps() = 0x%08X", r));
        return r;
    }
    if (!out) return GPUERR_INVALIDCALL;
    *out = m_config.caps;
    if (m_config.logAdapterCalls) Log("GetDeviceCaps()");
    return GPU_OK;
}

GpuResult RecordingGpuSystem::CheckDeviceMultiSampleType(uint32_t format, bool windowed, uint32_t samples,
                                                         uint32_t* qualityLevels) {
    if (m_config.logAdapterCalls)
        Log(Format("CheckDeviceMultiSampleType(%s, %d, %u)", FormatName(format).c_str(), windowed ? 1 : 0, samples));
    // Sample counts above 16 are turned away here, before the count is used as an index into
    // qualityLevels.
    if (samples > 16 || IsRefused(format)) return GPUERR_NOTAVAILABLE;
    // No multisampling has one level on any format that isn't refused, and a sample count of 1 has
    // at least one even if not configured. Other counts depend on the table: by default 4 succeeds
    // and 3 is not available. *qualityLevels is written only on success.
    uint32_t levels = samples == 0 ? 1 : m_config.qualityLevels[samples];
    if (samples == 1 && levels == 0) levels = 1;
    if (levels == 0) return GPUERR_NOTAVAILABLE;
    if (qualityLevels) *qualityLevels = levels;
    return GPU_OK;
}

GpuResult RecordingGpuSystem::CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                                uint32_t format) {
    if (m_config.logAdapterCalls)
        Log(Format("CheckDeviceFormat(%s, 0x%X, %u, %s)", FormatName(adapterFormat).c_str(), usage, resourceType,
                   FormatName(format).c_str()));
    if (IsRefused(format)) return GPUERR_NOTAVAILABLE;
    // Answered before the size lookup, since this value asks about instancing and isn't a surface
    // format. Listing it in refusedFormats makes instancing unavailable.
    if (format == FMT_INST) return GPU_OK;
    return GetFormatBytes(format) ? GPU_OK : GPUERR_NOTAVAILABLE;
}

uint32_t RecordingGpuSystem::GetAdapterModeCount(uint32_t format) {
    uint32_t n = 0;
    for (const GpuDisplayMode& m : m_config.displayModes)
        if (m.format == format) ++n;
    return n;
}

// index counts only modes of the asked format, from 0 to GetAdapterModeCount - 1. With the default
// modes and FMT_X8R8G8B8, index 1 gives 800x600, and index 3 is refused as there are three.
GpuResult RecordingGpuSystem::EnumAdapterModes(uint32_t format, uint32_t index, GpuDisplayMode* out) {
    if (!out) return GPUERR_INVALIDCALL;
    uint32_t n = 0;
    for (const GpuDisplayMode& m : m_config.displayModes) {
        if (m.format != format) continue;
        if (n++ == index) {
            *out = m;
            return GPU_OK;
        }
    }
    return GPUERR_INVALIDCALL;
}

GpuResult RecordingGpuSystem::CreateDevice(uint32_t behaviourFlags, const GpuPresentParams& params,
                                           std::unique_ptr<GpuDevice>* out) {
    std::string line = Format("CreateDevice(0x%X, %u, %u, windowed %d)", behaviourFlags, params.backBufferWidth,
                              params.backBufferHeight, params.windowed ? 1 : 0);
    GpuResult r;
    if (TakeFailure("CreateDevice", &r)) {
        Log(line + Format(" = 0x%08X", r));
        return r;
    }
    // A device with an empty back buffer is refused here, before the constructor would allocate
    // surfaces of that size.
    if (!out || params.backBufferWidth == 0 || params.backBufferHeight == 0) {
        Log(line + Format(" = 0x%08X", GPUERR_INVALIDCALL));
        return GPUERR_INVALIDCALL;
    }
    auto device = std::make_unique<RecordingDeviceImpl>(this, params);
    // The raw pointer has to be taken before the move, which leaves device empty. The caller owns
    // the device; the system only watches it, and DeviceGone clears the pointer when it is
    // destroyed.
    m_device = device.get();
    *out = std::move(device);
    Log(line);
    return GPU_OK;
}

}  // namespace vk2::plat
