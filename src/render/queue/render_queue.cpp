/*
 * Collects the draws of a frame and plays them back pass by pass in a fixed order.
 * QueueGeometryDraw turns a geometry and instance into one record per selected technique and puts
 * its number into the window of the technique's pass. ExecuteRenderQueue then sorts and draws the
 * windows, calling each pass's hook around them, while PassBegin and PassEnd switch render targets
 * and copy results into the scene textures. EmptyRenderQueue has to run before the next frame is
 * recorded. Everything shares the single object behind Q().
 */
#include "render/queue/render_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "render/commands/render_commands.h"
#include "render/commands/debug_lines.h"
#include "render/commands/tracked_states.h"
#include "render/geometry/vertex_types.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/material/material_manager.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue_dump.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

// SortWindow treats both distance rules alike, with the same stable sort; queue order means no
// sorting.
enum SortRule { kSortKey, kSortQueueOrder, kSortDistanceUnstable, kSortDistanceStable };

// The capacity is the starting room of the whole pass, split evenly among its sub-queues: the
// cubemap's 768 entries give each of its 6 faces 128. A pass with 0 gets its room from GrowWindow
// at its first draw.
struct PassInfo {
    const char* eventName;
    uint32_t subQueues;
    uint32_t capacity;
    SortRule rule;
};

constexpr PassInfo kPasses[kRenderPassCount] = {
    {"ShadowMap generation pass", 1, 512, kSortKey},
    {"Cubemap pass", 6, 768, kSortKey},
    {"Image processing pass", 1, 4, kSortQueueOrder},
    {"Depth pass", 1, 1024, kSortKey},
    {"Opacity pass", 1, 1536, kSortKey},
    {"Occlusion tests pass", 1, 128, kSortQueueOrder},
    {"Land details pass", 1, 0, kSortDistanceUnstable},
    {"Projectors pass", 1, 0, kSortQueueOrder},
    {"Decals pass", 1, 0, kSortQueueOrder},
    {"SkyDome pass", 1, 32, kSortDistanceStable},
    {"Transparency pass", 1, 512, kSortDistanceStable},
    {"HeatHaze pass", 1, 256, kSortDistanceStable},
};

// Positions of rows in kPasses; inserting or moving a row means changing these too, as well as the
// literal 4 in QueueGeometryDraw.
constexpr int kDepthPass = 3;
constexpr int kOpacityPass = 4;
constexpr int kOcclusionPass = 5;
constexpr int kTransparencyPass = 10;

struct PassHook {
    PassCallback callback = nullptr;
    void* user = nullptr;
};

// Window w is the range begin[w] to end[w] of the index array and may fill up to begin[w + 1]. Its
// entries are numbers into records, keys and distances, three arrays that run in parallel. Sorting
// and growing move these 16-bit numbers and never the records.
struct Queue {
    // Level 0 of the scene back-buffer texture while the scene's passes draw
    // into it (from the depth pass's begin to the transparency pass's end);
    // the reference is held for that time.
    plat::GpuHandle sceneInTexture = plat::kNoGpuHandle;
    // Recorded this frame: the scene reaches the screen as it is (no post
    // effect reads it). Executed: the scene's passes drew straight into the
    // back buffer, so its presentation has nothing left to do.
    bool presentedAsItIs = false;
    bool sceneInBackBuffer = false;
    // The depth texture holds the copy of a depth pass that drew nothing
    // (its callback's clear alone), made into these targets: the next such
    // pass would copy the very same texels.
    const Texture* depthHoldsClear = nullptr;
    // The callback that did the clearing and the target generation of that copy. If either
    // differs, PassEnd copies again.
    PassCallback depthClearedBy = nullptr;
    uint32_t depthClearGeneration = 0;
    // The interface's opaque rectangles of the recorded frame, largest
    // first; blocked once the frame copies its target or draws into a
    // texture.
    OpaqueScreenRect opaque[kMaxOpaqueScreenRects];
    uint32_t opaqueCount = 0;
    bool opaqueBlocked = false;
    // How many rectangles the last executed frame cleared, kept for inspection.
    uint32_t opaqueApplied = 0;
    uint16_t indices[kQueueIndexCapacity];
    uint32_t begin[kQueueWindows];
    uint32_t end[kQueueWindows];
    uint32_t passStart[kRenderPassCount];
    DrawRecord records[kMaxDrawRecords];
    DrawSortKey keys[kMaxDrawRecords];
    float distances[kMaxDrawRecords];
    // Also counts records whose window had no room; these are stored but never drawn.
    uint32_t recordCount = 0;
    // Added to the pass's first window when queueing; not 0 while draws for a particular cube face
    // are recorded.
    uint32_t cubeFaceOffset = 0;
    // Set by AllocOcclusionQuery and taken by the next record queued.
    uint16_t pendingQuery = kNoOcclusionQuery;
    PassHook hooks[kRenderPassCount];
    std::string dumpFile;
    bool dumpRequested = false;
    bool ready = false;
    plat::GpuHandle queries[kMaxOcclusionQueries] = {};
    uint32_t queryCount = 0;
    // Numbers given back, to be handed out again together with their query objects.
    std::vector<uint16_t> freeQueries;
    Geometry* unitQuad = nullptr;
    MaterialInstance* rect2d = nullptr;
    // The debug records' lines and their instance (render_commands).
    Geometry* debugLines = nullptr;
    MaterialInstance* debug = nullptr;
    // Scratch space for MergeSort, which only ever grows it, so later frames sort without
    // allocating.
    std::vector<uint16_t> sortBuffer;
};

// Made on first use and never deleted, so it outlasts the destructors of other static objects.
Queue& Q() {
    static Queue* q = new Queue();
    return *q;
}

// Lays the windows end to end: the shadow pass begins at 0, the cube faces at 512, 640 and so on
// to 1152, image processing at 1280, depth at 1284. Windows past those of the passes all start
// empty at 4772, behind the last capacity.
void LayoutWindows() {
    Queue& q = Q();
    uint32_t w = 0, position = 0;
    for (int p = 0; p < kRenderPassCount; ++p) {
        q.passStart[p] = w;
        for (uint32_t s = 0; s < kPasses[p].subQueues; ++s, ++w) {
            q.begin[w] = q.end[w] = position;
            position += kPasses[p].capacity / kPasses[p].subQueues;
        }
    }
    for (; w < kQueueWindows; ++w) q.begin[w] = q.end[w] = position;
}

// Grows window w by 64 entries, moving every later window; false when the
// index array has no room left.
bool GrowWindow(uint32_t w) {
    Queue& q = Q();
    // The last window's begin marks the end of the space in use, so it bounds both the room check
    // and the block that moves.
    uint32_t last = kQueueWindows - 1;
    if (q.begin[last] + kWindowGrowth >= kQueueIndexCapacity) return false;
    uint32_t from = q.begin[w + 1];
    // Source and destination overlap, hence memmove. Begins and ends then shift together, so the
    // later windows keep their contents and free room.
    std::memmove(&q.indices[from + kWindowGrowth], &q.indices[from], (q.begin[last] - from) * sizeof(uint16_t));
    for (uint32_t i = w + 1; i < kQueueWindows; ++i) {
        q.begin[i] += kWindowGrowth;
        q.end[i] += kWindowGrowth;
    }
    return true;
}

// Compares t first, then mh and ml as one 64-bit number, so mh 1 with ml 0 comes after mh 0 with
// any ml. The caller's order decides last, and draws equal in all of it stay as queued because the
// sort is stable.
bool KeyLess(uint16_t a, uint16_t b) {
    const Queue& q = Q();
    const DrawSortKey& x = q.keys[a];
    const DrawSortKey& y = q.keys[b];
    if (x.t != y.t) return x.t < y.t;
    uint64_t mx = (uint64_t(x.mh) << 32) | x.ml, my = (uint64_t(y.mh) << 32) | y.ml;
    if (mx != my) return mx < my;
    return q.records[a].order < q.records[b].order;
}

// Distances within 0.001 count as equal, so this is no strict ordering: 10, 9.9994 and 9.9988 are
// equal pair by pair, yet the first is farther than the last. The standard library's sorts do not
// allow such a comparison, which is why MergeSort is used.
bool FartherFirst(uint16_t a, uint16_t b) { return Q().distances[a] - Q().distances[b] > 0.001f; }

// A stable merge sort that stays within bounds whatever the comparison.
template <class Less>
void MergeSort(uint16_t* items, uint32_t n, Less less) {
    if (n < 2) return;
    std::vector<uint16_t>& buffer = Q().sortBuffer;
    if (buffer.size() < n) buffer.resize(n);
    uint16_t* src = items;
    uint16_t* dst = buffer.data();
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a short last run is merged or simply copied. The
            // right item is taken only when it is strictly less, which keeps equal items in their
            // order.
            uint32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            uint32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) dst[k++] = less(src[j], src[i]) ? src[j++] : src[i++];
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        // The merged runs are the input of the next round, so the two arrays swap roles.
        std::swap(src, dst);
    }
    // After an odd number of rounds the result lies in the scratch buffer: 5 items take widths 1,
    // 2 and 4, three rounds, and are copied back.
    if (src != items) std::memcpy(items, src, n * sizeof(uint16_t));
}

// Sorting a sorted window again changes nothing, so the dump may sort before the frame does.
void SortWindow(int pass, uint32_t w) {
    Queue& q = Q();
    uint16_t* items = &q.indices[q.begin[w]];
    uint32_t n = q.end[w] - q.begin[w];
    switch (kPasses[pass].rule) {
        case kSortKey: MergeSort(items, n, KeyLess); break;
        case kSortDistanceStable:
        case kSortDistanceUnstable: MergeSort(items, n, FartherFirst); break;
        default: break;
    }
}

void UploadDeclarations(const MaterialPattern& p, const Technique& tech, uint32_t storage, const Material* material,
                        const MaterialInstance* instance, uint32_t k) {
    // The same index selects a declaration and its register binding in the technique. A constant's
    // value is the declaration itself, while material and instance values are found through the
    // pattern's slot map. A slot the material or instance does not have is skipped, leaving the
    // register as it was.
    for (size_t j = 0; j < p.declarations.size() && j < size_t(kMaxPatternDeclarations); ++j) {
        const MaterialParamValue& d = p.declarations[j];
        if (d.storage != storage) continue;
        const MaterialParamValue* value = &d;
        if (storage == kStorageMaterial) {
            uint8_t m = p.slotMap[d.id].materialSlot;
            value = material && m < material->slots.size() ? &material->slots[m] : nullptr;
        } else if (storage == kStorageInstance) {
            uint8_t n = p.slotMap[d.id].instanceSlot;
            value = instance && n < instance->slots.size() ? &instance->slots[n] : nullptr;
        }
        if (value) UploadMaterialParam(tech.bindings[j], *value, k);
    }
}

// Uploads no more than changed since the previous draw. For the sequence technique 1 with material
// A, again A, then B, and technique 2 with B, constants go up twice, material values three times
// and instance values four times. This is what sorting by key pays for.
void DrawWindow(uint32_t w) {
    Queue& q = Q();
    TrackedStates& ts = GetTrackedStates();
    plat::GpuDevice* device = GetDevice();
    const Technique* applied = nullptr;
    const Material* appliedMaterial = nullptr;
    for (uint32_t i = q.begin[w]; i < q.end[w]; ++i) {
        const DrawRecord& r = q.records[q.indices[i]];
        MaterialInstance* inst = r.instance;
        // The instance is looked at again here because its pattern may have changed since
        // queueing; a draw whose technique no longer exists is left out.
        if (!inst || !inst->pattern || r.technique >= inst->pattern->techniques.size()) continue;
        const MaterialPattern& p = *inst->pattern;
        const Technique* tech = p.techniques[r.technique];
        if (!tech) continue;
        if (tech != applied) {
            ApplyTechniqueStates(tech);
            tech->ApplyShaders();
            ts.applied = tech;
            UploadDeclarations(p, *tech, kStorageConstant, nullptr, nullptr, r.elementOffset);
            applied = tech;
            // The new technique has its own registers, so the material's values must be uploaded
            // again even when the material stays the same.
            appliedMaterial = nullptr;
        }
        if (inst->material != appliedMaterial || !appliedMaterial) {
            UploadDeclarations(p, *tech, kStorageMaterial, inst->material, nullptr, r.elementOffset);
            appliedMaterial = inst->material;
        }
        // A number beyond those allocated means no query. The query encloses this one draw and
        // nothing else.
        plat::GpuHandle query = r.query < q.queryCount ? q.queries[r.query] : plat::kNoGpuHandle;
        if (query && device) device->IssueQuery(query, plat::ISSUE_BEGIN);
        UploadDeclarations(p, *tech, kStorageInstance, nullptr, inst, r.elementOffset);
        DrawGeometry(kPrimOwn, r.geometry, r.first, r.count);
        if (query && device) device->IssueQuery(query, plat::ISSUE_END);
    }
}

// Level 0 of the scene back-buffer texture, with a reference, when the
// scene may draw straight into it.
plat::GpuHandle SceneTextureSurface(plat::GpuDevice* device) {
    // Each condition that fails yields no handle, and PassBegin then uses the ordinary scene
    // target with a copy at the end. A surface returned here must be given back through
    // DropSceneTextureSurface.
    Texture* t = SceneTexture(kSceneBackBuffer);
    const plat::GpuHandle target = SceneColourSurface();
    if (!device || !target || !t || !t->texMap || !t->texMap->texture || !IsRenderTargetKind(t->texMap->kind))
        return plat::kNoGpuHandle;
    plat::GpuResourceDesc targetDesc, textureDesc;
    if (device->GetDesc(target, &targetDesc) != plat::GPU_OK ||
        device->GetDesc(t->texMap->texture, &textureDesc) != plat::GPU_OK ||
        !SceneDrawsIntoItsTexture(targetDesc, textureDesc))
        return plat::kNoGpuHandle;
    return GetTexMapSurface(t->texMap, 0);
}

// Whether this frame's scene may draw straight into the back buffer: it is
// shown as it is, a scene draws, and the back buffer matches the scene's
// colour and depth targets in size and sampling.
bool SceneFitsBackBuffer(plat::GpuDevice* device) {
    const plat::GpuHandle back = BackBufferSurface(), target = SceneColourSurface(), depth = SceneDepthSurface();
    if (!Q().presentedAsItIs || !device || !back || !target) return false;
    // Only a scene's passes cover the whole target every frame (its opacity
    // pass clears the background); without one the back buffer would keep
    // the last frame, interface and all, under this frame's.
    if (!Q().hooks[kOpacityPass].callback) return false;
    plat::GpuResourceDesc b, t, d;
    if (device->GetDesc(back, &b) != plat::GPU_OK || device->GetDesc(target, &t) != plat::GPU_OK) return false;
    // A missing depth surface is acceptable, but an existing one must match the back buffer as
    // well, since the two are bound together.
    if (depth && (device->GetDesc(depth, &d) != plat::GPU_OK || !SceneDrawsIntoBackBuffer(d, b))) return false;
    return SceneDrawsIntoBackBuffer(t, b);
}

// Forgets the handle after releasing it, so a second call does nothing.
void DropSceneTextureSurface(plat::GpuDevice* device) {
    Queue& q = Q();
    if (q.sceneInTexture && device) device->Release(q.sceneInTexture);
    q.sceneInTexture = plat::kNoGpuHandle;
}

float RectArea(const OpaqueScreenRect& r) { return (r.right - r.left) * (r.bottom - r.top); }

// The opacity pass, its target cleared: the depth at the near plane inside
// the interface's opaque rectangles, so that no scene pixel there passes
// the depth test (nor is shaded). Only where the target's pixels are the
// screen's and nothing but the screen shows the scene.
uint32_t PrefillOpaqueRects(plat::GpuDevice* device) {
    Queue& q = Q();
    if (!device || q.opaqueCount == 0 || q.opaqueBlocked || !q.presentedAsItIs || !SceneDepthSurface()) return 0;
    const plat::GpuHandle target = q.sceneInBackBuffer ? BackBufferSurface() : SceneColourSurface();
    const plat::GpuHandle back = BackBufferSurface();
    plat::GpuResourceDesc t, b;
    if (!target || !back || device->GetDesc(target, &t) != plat::GPU_OK || device->GetDesc(back, &b) != plat::GPU_OK ||
        t.width != b.width || t.height != b.height || t.width == 0 || t.height == 0)
        return 0;
    // The interface draws over the whole target: a view of a part of it
    // (split screen) keeps its pixels.
    const DeviceViewport saved = CurrentViewport();
    if (saved.x != 0 || saved.y != 0 || saved.width != t.width || saved.height != t.height) return 0;
    uint32_t applied = 0;
    for (uint32_t i = 0; i < q.opaqueCount; ++i) {
        // The pixels wholly inside: their every sample is the interface's.
        const OpaqueScreenRect& r = q.opaque[i];
        const float w = float(t.width), h = float(t.height);
        // Edges round inwards: at a width of 1280 a left edge of 0.1001 is pixel 128.128 and
        // becomes 129. Rectangles that lose all their pixels are skipped.
        const int32_t left = int32_t(std::ceil(r.left * w)), top = int32_t(std::ceil(r.top * h));
        const int32_t right = int32_t(std::floor(r.right * w)), bottom = int32_t(std::floor(r.bottom * h));
        if (right <= left || bottom <= top) continue;
        // The viewport confines the clear to the rectangle, so the saved one has to be restored
        // after the loop.
        SetViewport({uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top)});
        DeviceLastResult() = device->Clear(plat::CLEAR_ZBUFFER, 0, 0.0f, 0);
        ++applied;
    }
    SetViewport(saved);
    return applied;
}

// Runs before the pass's hook, so what the hook clears or draws lands in the target chosen here.
void PassBegin(int pass) {
    plat::GpuDevice* device = GetDevice();
    if (pass == kDepthPass) {
        if (device) {
            // Gives back a surface still held from an earlier scene before the handle is
            // overwritten.
            DropSceneTextureSurface(device);
            Queue& q = Q();
            // The back buffer is the first choice as it spares every copy, then the scene texture,
            // which spares the copy at the end, and last the scene's own colour surface.
            q.sceneInBackBuffer = SceneFitsBackBuffer(device);
            if (!q.sceneInBackBuffer) q.sceneInTexture = SceneTextureSurface(device);
            plat::GpuHandle target =
                q.sceneInBackBuffer ? BackBufferSurface() : q.sceneInTexture ? q.sceneInTexture : SceneColourSurface();
            if (target) {
                ++FrameCounters().renderTargets;
                DeviceLastResult() = device->SetRenderTarget(0, target);
            }
            if (SceneDepthSurface()) DeviceLastResult() = device->SetDepthStencilSurface(SceneDepthSurface());
        }
        SetRenderStateCached(1, plat::RS_ZENABLE);
        SetRenderStateCached(1, plat::RS_ZWRITEENABLE);
        SetTrackedRenderState(kSlotZFunc, 3);
        // The state goes to the device, the stack top and the current copy. ExecuteRenderQueue
        // applies the current copies when it ends, so one left out here would bring back the old
        // value.
        WriteTrackedTop(kSlotZbState, 1);
        GetTrackedStates().current[kSlotZbState] = 1;
        int32_t msaa = cvars::r_msaa.GetInt();
        SetRenderStateCached(uint32_t(msaa), plat::RS_MULTISAMPLEANTIALIAS);
        WriteTrackedTop(kSlotMsaa, msaa);
        GetTrackedStates().current[kSlotMsaa] = msaa;
    } else if (pass == kOcclusionPass) {
        // Popped in PassEnd, which runs even when the hook refuses the pass, so the stack stays
        // balanced.
        PushRenderState(kSlotMsaa, 0);
    }
}

// The entry count is the one taken before the hook ran, and decides whether the depth copy can be
// reused.
void PassEnd(int pass, int entries) {
    plat::GpuDevice* device = GetDevice();
    if (pass == kDepthPass) {
        Queue& q = Q();
        const Texture* depth = SceneTexture(kSceneDepth);
        const PassCallback clearedBy = q.hooks[kDepthPass].callback;
        if (!cvars::g_drawDepthTex.GetBool()) {
            // With the depth texture switched off no copy is made, so nothing may be assumed about
            // its contents when it is switched on again.
            q.depthHoldsClear = nullptr;
        } else if (entries == 0 && clearedBy && depth && q.depthHoldsClear == depth &&
                   q.depthClearedBy == clearedBy && q.depthClearGeneration == SceneTargetsGeneration()) {
            // Nothing drawn again: the texture already holds this copy (a
            // full-screen copy saved, and the wait for the pass's clear).
        } else {
            CopyRenderTargetToTexture(SceneTexture(kSceneDepth));
            // Remembered only when the pass drew nothing and a hook was there to clear; any drawn
            // entry makes the contents differ from frame to frame.
            q.depthHoldsClear = entries == 0 && clearedBy ? depth : nullptr;
            q.depthClearedBy = clearedBy;
            q.depthClearGeneration = SceneTargetsGeneration();
        }
    } else if (pass == kOcclusionPass) {
        PopRenderState(kSlotMsaa);
    } else if (pass == kTransparencyPass) {
        // Drawn into the texture itself, or into the back buffer where it is
        // shown as it is: nothing to copy.
        if (!Q().sceneInTexture && !Q().sceneInBackBuffer) CopyRenderTargetToTexture(SceneTexture(kSceneBackBuffer));
        // The device is turned to the back buffer first and the texture's surface dropped
        // afterwards, so it is not released while still bound as the target.
        if (device) {
            if (BackBufferSurface()) {
                ++FrameCounters().renderTargets;
                DeviceLastResult() = device->SetRenderTarget(0, BackBufferSurface());
            }
            DropSceneTextureSurface(device);
            if (BackBufferDepthSurface())
                DeviceLastResult() = device->SetDepthStencilSurface(BackBufferDepthSurface());
        }
        // Sends the known viewport again, as switching the render target can reset the device's
        // own.
        SetViewport(CurrentViewport());
        SetRenderStateCached(0, plat::RS_MULTISAMPLEANTIALIAS);
        WriteTrackedTop(kSlotMsaa, 0);
        GetTrackedStates().current[kSlotMsaa] = 0;
        SetRenderStateCached(0, plat::RS_ZENABLE);
        WriteTrackedTop(kSlotZbState, 0);
        GetTrackedStates().current[kSlotZbState] = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void InitRenderQueue() {
    // Clears the hooks, so pass callbacks have to be set after this. The queue stays not ready
    // until ReadGlobalParamSection has made the targets and built-ins.
    Queue& q = Q();
    LayoutWindows();
    q.recordCount = 0;
    q.cubeFaceOffset = 0;
    q.pendingQuery = kNoOcclusionQuery;
    for (PassHook& h : q.hooks) h = PassHook{};
    q.dumpRequested = false;
    q.dumpFile.clear();
    q.ready = false;
    InitRenderCommandLists();
    InitGlobalShaderParams();
}

void ShutdownRenderQueue() {
    Queue& q = Q();
    ShutdownGlobalShaderParams();
    ShutdownRenderCommandLists();
    // Needs the query count to know what to release, so the count is reset after it.
    ReleaseOcclusionQueries();
    q.queryCount = 0;
    q.freeQueries.clear();
    if (q.unitQuad) ReleaseGeometry(q.unitQuad);
    q.unitQuad = nullptr;
    if (q.rect2d) ReleaseInstanceRef(q.rect2d);
    q.rect2d = nullptr;
    if (q.debugLines) ReleaseGeometry(q.debugLines);
    q.debugLines = nullptr;
    if (q.debug) ReleaseInstanceRef(q.debug);
    q.debug = nullptr;
    q.recordCount = 0;
    q.ready = false;
}

// Each object is made only when it is missing, so calling this again adds what could not be
// created earlier. Each also takes a reference of its own, which ShutdownRenderQueue gives back.
void CreateRenderQueueBuiltIns() {
    Queue& q = Q();
    if (!q.unitQuad) {
        q.unitQuad = CreateGeometry(4, 6, kPrimTriangleList, 2);
        if (q.unitQuad) {
            AddGeometryRef(q.unitQuad);
            GeometryWriter* w = LockGeometry(q.unitQuad, 4, 0, 0, 6, 0);
            if (w) {
                // Position x, y and then texture u, v. The v coordinate runs against y: the corner
                // at y 0 has v 1 and the one at y 1 has v 0.
                const float v[4][4] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 1}};
                for (const auto& e : v) {
                    WriteVertexElement(w, kWriterPosition, e[0], e[1], 0, 0);
                    WriteVertexElement(w, kWriterTexCoord0, e[2], e[3], 0, 0);
                }
                WriteQuadIndices(w, 1, true);
                UnlockGeometry(q.unitQuad);
            }
        }
    }
    if (!q.rect2d && GetMaterialManager()) {
        Material* m = CreateMaterialFromPattern(FindMaterialPattern("misc\\rect2d"));
        q.rect2d = CreateMaterialInstance(m);
        if (q.rect2d) {
            AddInstanceRef(q.rect2d);
            // Picks the textured variant: the inner call sets the textured pin to 1, the outer one
            // the type pin to 0.
            q.rect2d->pinWord = SetPin(0, kPinType, SetPin(1, kPinTextured, q.rect2d->pinWord));
            q.rect2d->stamp = 255;
        }
    }
    if (!q.debugLines) {
        q.debugLines = CreateDynamicGeometry(kDebugLineVertexCapacity, 0, kPrimLineList, FindVertexType("XC"));
        if (q.debugLines) AddGeometryRef(q.debugLines);
    }
    if (!q.debug && GetMaterialManager()) {
        // Without this pattern the debug instance stays null, and RenderQueueDebugInstance returns
        // that null.
        if (MaterialPattern* pattern = FindMaterialPattern("misc\\debug")) {
            q.debug = CreateMaterialInstance(CreateMaterialFromPattern(pattern));
            if (q.debug) {
                AddInstanceRef(q.debug);
                q.debug->pinWord = SetPin(0, kPinType, q.debug->pinWord);
                q.debug->stamp = 255;
            }
        }
    }
}

Geometry* RenderQueueDebugLines() { return Q().debugLines; }
MaterialInstance* RenderQueueDebugInstance() { return Q().debug; }

bool RenderQueueReady() { return Q().ready; }
void SetRenderQueueReady(bool ready) { Q().ready = ready; }

// Windows become empty but keep the room they have grown to, so a busy frame moves the index array
// once and not again in every later frame. The records' old contents remain, out of reach of the
// windows.
void EmptyRenderQueue() {
    Queue& q = Q();
    for (uint32_t w = 0; w < kQueueWindows; ++w) q.end[w] = q.begin[w];
    q.recordCount = 0;
    q.cubeFaceOffset = 0;
    q.presentedAsItIs = false;
    q.opaqueCount = 0;
    q.opaqueBlocked = false;
}

// Drops the device objects but keeps the numbers allocated, so holders of a number need not learn
// of a device reset; RecreateOcclusionQueries fills the same numbers again.
void ReleaseOcclusionQueries() {
    Queue& q = Q();
    for (uint32_t i = 0; i < q.queryCount; ++i) {
        if (q.queries[i] && GetDevice()) GetDevice()->Release(q.queries[i]);
        q.queries[i] = plat::kNoGpuHandle;
    }
}

void RecreateOcclusionQueries() {
    Queue& q = Q();
    for (uint32_t i = 0; i < q.queryCount; ++i) {
        // Queries that still have their object are kept, which makes repeated calls harmless to
        // them.
        if (q.queries[i] || !GetDevice()) continue;
        DeviceLastResult() = GetDevice()->CreateQuery(plat::QUERY_OCCLUSION, &q.queries[i]);
        if (DeviceLastResult() != plat::GPU_OK) q.queries[i] = plat::kNoGpuHandle;
    }
}

// ---------------------------------------------------------------------------
// Queueing

uint32_t& RenderQueueCubeFaceOffset() { return Q().cubeFaceOffset; }

// The geometry and instance are stored as plain pointers without a reference, so both must stay
// alive until the frame has been executed. A call can add several records, one for each selected
// technique, and these may land in different passes.
void QueueGeometryDraw(const uint32_t* pinMask, const Geometry* geometry, MaterialInstance* instance, uint32_t first,
                       uint32_t count, float distance, const uint32_t* pinValue, uint32_t elementOffset,
                       uint32_t windowSet, uint32_t order) {
    if (!geometry || !instance) return;
    Queue& q = Q();
    if (windowSet > 1) {
        VK2_ERROR("QueueGeometryDraw: window set %u does not exist; the draw is dropped", windowSet);
        return;
    }
    // Has to come before the selected list is read, since it may replace that list.
    instance->RefreshTechniques();
    uint16_t local[kMaxSelectedTechniques];
    const uint16_t* list = instance->selected;
    int selected = instance->selectedCount;
    // A pin mask overrides the instance's pins for this draw alone: the choice goes into a local
    // list and the instance's own stays untouched.
    if (pinMask && *pinMask) {
        selected = instance->SelectTechniquesMasked(*pinMask, pinValue ? *pinValue : 0, local);
        list = local;
    }
    MaterialPattern* pattern = instance->pattern;
    for (int i = 0; i < selected; ++i) {
        // When the record array is full the remaining techniques are dropped without a message.
        if (q.recordCount >= kMaxDrawRecords) return;
        if (!pattern || list[i] >= pattern->techniques.size() || !pattern->techniques[list[i]]) continue;
        const Technique* tech = pattern->techniques[list[i]];
        // A pass number out of range falls back to the opacity pass.
        uint32_t pass = tech->pass < uint32_t(kRenderPassCount) ? tech->pass : 4;
        // A material without a cube-face technique lands in a pass with no
        // face sub-queues: it takes no part in the cube faces. That is so
        // for every such draw of every frame the cube map is drawn, so it is
        // left out without a log line.
        if (q.cubeFaceOffset >= kPasses[pass].subQueues) continue;
        uint32_t index = q.recordCount++;
        DrawRecord& r = q.records[index];
        // The first index and count are kept in 16 bits, the element offset and order in 8, so
        // callers must stay within 65535 and 255.
        r.first = uint16_t(first);
        r.count = uint16_t(count);
        r.technique = list[i];
        r.query = q.pendingQuery;
        // Only the first record takes the query; further techniques of the same draw are not
        // counted by it.
        q.pendingQuery = kNoOcclusionQuery;
        r.elementOffset = uint8_t(elementOffset);
        r.order = uint8_t(order);
        r.geometry = geometry;
        r.instance = instance;
        // Stays at its default when the material has no key for this technique.
        MaterialKey key;
        if (instance->material && list[i] < instance->material->techniqueKeys.size())
            key = instance->material->techniqueKeys[list[i]];
        q.keys[index] = {geometry->batchKey, (uint32_t(tech->pixelSortCopy) << 16) | tech->techniqueSortCopy, key.a,
                         key.b};
        q.distances[index] = distance;
        // For example face 2 of the cubemap pass in set 0 is window 1 + 2 = 3, as the shadow pass
        // takes window 0.
        uint32_t w = windowSet * kWindowsPerSet + q.passStart[pass] + q.cubeFaceOffset;
        // A window is full once its end meets the next one's begin, and then GrowWindow makes
        // room.
        if (q.end[w] == q.begin[w + 1] && !GrowWindow(w)) return;  // no room: counted, not queued
        q.indices[q.end[w]++] = uint16_t(index);
    }
}

// Reuses a freed number first, with its query object. The number is valid even if the device could
// not make the object; the draw then simply runs without a query. With all numbers taken, the
// result is kNoOcclusionQuery and nothing is attached to the next draw.
uint16_t AllocOcclusionQuery() {
    Queue& q = Q();
    uint16_t n;
    if (!q.freeQueries.empty()) {
        n = q.freeQueries.back();
        q.freeQueries.pop_back();
    } else {
        if (q.queryCount >= kMaxOcclusionQueries) return kNoOcclusionQuery;
        n = uint16_t(q.queryCount++);
        q.queries[n] = plat::kNoGpuHandle;
        if (GetDevice()) {
            DeviceLastResult() = GetDevice()->CreateQuery(plat::QUERY_OCCLUSION, &q.queries[n]);
            if (DeviceLastResult() != plat::GPU_OK) q.queries[n] = plat::kNoGpuHandle;
        }
    }
    q.pendingQuery = n;
    return n;
}

// Numbers never handed out are ignored. Free each one once: a number listed twice would later go
// to two holders.
void FreeOcclusionQuery(uint16_t number) {
    if (number != kNoOcclusionQuery && number < Q().queryCount) Q().freeQueries.push_back(number);
}

uint32_t OcclusionQueryObject(uint16_t number) { return number < Q().queryCount ? Q().queries[number] : 0; }

void SetPassCallback(int pass, PassCallback callback, void* user) {
    if (pass < 0 || pass >= kRenderPassCount) return;
    Q().hooks[pass] = {callback, user};
}

void RequestRenderQueueDump(const char* fileName) {
    // The name is copied, so the caller's text need not last until the next ExecuteRenderQueue
    // writes the dump. Null becomes an empty name.
    Q().dumpFile = fileName ? fileName : "";
    Q().dumpRequested = true;
}

// ---------------------------------------------------------------------------
// Drawing

void ExecuteRenderQueue() {
    Queue& q = Q();
    if (q.dumpRequested) {
        // Sorted first, so that the dump lists the draws in the order in which they will be drawn.
        for (int p = 0; p < kRenderPassCount; ++p)
            for (uint32_t s = 0; s < kPasses[p].subQueues; ++s) SortWindow(p, q.passStart[p] + s);
        WriteRenderQueueDump(q.dumpFile.c_str());
        q.dumpRequested = false;
    }
    TrackedStates& ts = GetTrackedStates();
    // Starts from the tops of the state stacks with no technique applied, so the first draw sets
    // its technique's states in full.
    for (int s = 0; s < kTrackedSlots; ++s) ts.current[s] = TrackedTop(s);
    ts.overrideMask = 0;
    ts.applied = nullptr;
    q.sceneInBackBuffer = false;
    q.opaqueApplied = 0;
    plat::GpuDevice* device = GetDevice();
    for (int p = 0; p < kRenderPassCount; ++p) {
        for (uint32_t s = 0; s < kPasses[p].subQueues; ++s) {
            uint32_t w = q.passStart[p] + s;
            if (device) device->BeginEvent(0, kPasses[p].eventName);
            PassBegin(p);
            int entries = int(q.end[w] - q.begin[w]);
            const PassHook& hook = q.hooks[p];
            // The hook is called before and after the draws. Returning false the first time skips
            // the draws and the second call, but PassEnd still runs.
            bool draw = !hook.callback || hook.callback(p, int(s), 0, true, entries, hook.user);
            if (draw) {
                // Comes after the hook, whose clear would otherwise wipe the prefilled depth.
                if (p == kOpacityPass) q.opaqueApplied += PrefillOpaqueRects(device);
                SortWindow(p, w);
                if (entries) {
                    // Also after the hook, so a view or projection it has set and marked reaches
                    // the shaders before the first draw.
                    UpdateGlobalShaderParams();
                    DrawWindow(w);
                }
                if (hook.callback) hook.callback(p, int(s), 0, false, entries, hook.user);
            }
            PassEnd(p, entries);
            if (device) device->EndEvent();
        }
    }
    // Techniques may have overridden states while drawing. Writing each current value to both the
    // device and the stack top makes the two agree for whatever is drawn next.
    for (int s = 0; s < kTrackedSlots; ++s) {
        ApplyTrackedRenderState(s, ts.current[s]);
        WriteTrackedTop(s, ts.current[s]);
    }
    ts.overrideMask = 0;
    ts.applied = nullptr;
}

namespace {
// Both of one non-zero size, single-sampled, and `other` of a known format:
// what drawing the scene into `other` instead of its target needs.
bool SameSizeSingleSampled(const plat::GpuResourceDesc& sceneTarget, const plat::GpuResourceDesc& other) {
    return other.width == sceneTarget.width && other.height == sceneTarget.height && other.width && other.height &&
           other.format != plat::FMT_UNKNOWN && sceneTarget.multiSampleType == plat::MULTISAMPLE_NONE &&
           other.multiSampleType == plat::MULTISAMPLE_NONE;
}
}  // namespace

bool SceneDrawsIntoItsTexture(const plat::GpuResourceDesc& sceneTarget, const plat::GpuResourceDesc& texture) {
    // The format must equal the target's, so that drawing here leaves what the copy would have
    // left.
    return texture.kind == plat::GpuObjectKind::Texture && (texture.usage & plat::USAGE_RENDERTARGET) &&
           texture.format == sceneTarget.format && SameSizeSingleSampled(sceneTarget, texture);
}

bool SceneDrawsIntoBackBuffer(const plat::GpuResourceDesc& sceneTarget, const plat::GpuResourceDesc& backBuffer) {
    // Here the format may differ from the scene's as long as it is known, and no kind or usage is
    // asked for.
    return SameSizeSingleSampled(sceneTarget, backBuffer);
}

// Holds for the frame being recorded, until EmptyRenderQueue clears it.
void NoteScenePresentedAsItIs() { Q().presentedAsItIs = true; }

void NoteOpaqueScreenRect(float left, float top, float right, float bottom) {
    Queue& q = Q();
    // Edges are fractions of the screen, cut to 0 to 1. The negated comparisons below reject empty
    // and inverted rectangles and also those with a NaN edge.
    left = std::max(left, 0.0f), top = std::max(top, 0.0f);
    right = std::min(right, 1.0f), bottom = std::min(bottom, 1.0f);
    if (q.opaqueBlocked || !(left < right) || !(top < bottom)) return;
    const OpaqueScreenRect r{left, top, right, bottom};
    // Inside a kept one: nothing new.
    for (uint32_t i = 0; i < q.opaqueCount; ++i) {
        const OpaqueScreenRect& k = q.opaque[i];
        if (r.left >= k.left && r.top >= k.top && r.right <= k.right && r.bottom <= k.bottom) return;
    }
    // Finds the place by area so the list stays sorted: with areas 0.5, 0.2 and 0.1, a new 0.3
    // goes to position 1 and the two smaller ones move back.
    const float area = RectArea(r);
    uint32_t at = q.opaqueCount;
    while (at > 0 && RectArea(q.opaque[at - 1]) < area) --at;
    if (at >= kMaxOpaqueScreenRects) return;
    // In a full list the smallest entry is overwritten by the shift, so the largest rectangles
    // survive.
    const uint32_t last = std::min(q.opaqueCount, kMaxOpaqueScreenRects - 1);
    for (uint32_t i = last; i > at; --i) q.opaque[i] = q.opaque[i - 1];
    q.opaque[at] = r;
    q.opaqueCount = std::min(q.opaqueCount + 1, kMaxOpaqueScreenRects);
}

void ForgetOpaqueScreenRects() {
    // Later notes of the same frame are refused too, until EmptyRenderQueue lifts the block.
    Q().opaqueCount = 0;
    Q().opaqueBlocked = true;
}

uint32_t OpaqueScreenRectCount() { return Q().opaqueCount; }
OpaqueScreenRect OpaqueScreenRectAt(uint32_t index) {
    return index < Q().opaqueCount ? Q().opaque[index] : OpaqueScreenRect{};
}
uint32_t OpaqueScreenRectsApplied() { return Q().opaqueApplied; }
// Decided when the depth pass begins and still readable after the frame, until the next
// ExecuteRenderQueue resets it.
bool SceneDrawnIntoBackBuffer() { return Q().sceneInBackBuffer; }

plat::GpuHandle SceneTextureDrawSurface() { return Q().sceneInTexture; }

// Draws at once instead of queueing, and does nothing before CreateRenderQueueBuiltIns has made
// the quad.
void DrawFullscreenQuad(MaterialInstance* instance) {
    if (Q().unitQuad) DrawGeometryImmediate(Q().unitQuad, instance, 0, 0, kPrimOwn, 0, 0);
}

const Geometry* RenderQueueUnitQuad() { return Q().unitQuad; }
MaterialInstance* RenderQueueRect2DInstance() { return Q().rect2d; }

// ---------------------------------------------------------------------------
// Inspection

uint32_t RenderQueueRecordCount() { return Q().recordCount; }
// An index out of range gives entry 0, here and in the next two functions, so the caller should
// check it against the record count.
const DrawRecord& RenderQueueRecord(uint32_t index) { return Q().records[index < kMaxDrawRecords ? index : 0]; }
const DrawSortKey& RenderQueueKey(uint32_t index) { return Q().keys[index < kMaxDrawRecords ? index : 0]; }
float RenderQueueDistance(uint32_t index) { return Q().distances[index < kMaxDrawRecords ? index : 0]; }
uint32_t RenderQueueWindowBegin(uint32_t w) { return w < kQueueWindows ? Q().begin[w] : 0; }
uint32_t RenderQueueWindowEnd(uint32_t w) { return w < kQueueWindows ? Q().end[w] : 0; }
// The numbers of a window lie between its begin and end and index the records, keys and distances.
const uint16_t* RenderQueueIndices() { return Q().indices; }
uint32_t RenderPassWindow(int pass) { return pass >= 0 && pass < kRenderPassCount ? Q().passStart[pass] : 0; }
uint32_t RenderPassSubQueues(int pass) { return pass >= 0 && pass < kRenderPassCount ? kPasses[pass].subQueues : 0; }

}  // namespace vk2::rend
