/*
 * Records drawing work into one list while the other waits to run or has run, then plays the
 * swapped list back in order. Recorders append fixed-size commands; values too big for an argument
 * word go into a float4 pool that swaps together with its list, so an index in a command resolves
 * against the right pool. A frame records, calls SwapRenderCommandLists, then
 * ExecuteRenderCommands, which passes each command to RunCommand and afterwards drops its texture
 * references. Material draws end in DrawGeometryImmediate, which shares the tracked states with
 * the executor to avoid applying the same technique twice in a row.
 */
#include "render/commands/render_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kernel/logger.h"
#include "render/commands/debug_draw.h"
#include "render/commands/debug_lines.h"
#include "render/commands/global_params.h"
#include "render/commands/tracked_states.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/render_to_texture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

// Entries from count up to capacity are uninitialised storage from malloc, so nothing may read
// past count.
struct CommandList {
    RenderCommand* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// Commands refer to entries by index, not by pointer, because growth moves the whole block while
// commands that use it are already recorded.
struct Float4Pool {
    Float4* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

CommandList g_lists[2];
Float4Pool g_pools[2];
// The debug records' line ranges of each list (built at the swap).
std::vector<DebugLineRange> g_lineRanges[2];
// Starts at the set with the same index as g_executing. Both flip at each swap, so a list and its
// line ranges stay paired.
std::vector<DebugLineRange>* g_executingRanges = &g_lineRanges[1];
CommandList* g_recording = &g_lists[0];
CommandList* g_executing = &g_lists[1];
Float4Pool* g_recordingPool = &g_pools[0];
Float4Pool* g_executingPool = &g_pools[1];
// Index in the recording list of the first command that MoveLaterCommandsToFront brings forward; 0
// means there is nothing to move.
uint32_t g_split = 0;
// The executing list was swapped in and has not run: its commands still hold
// their texture references.
bool g_executingPending = false;

// Moves the first count entries into a new block by memcpy, so T must be trivially copyable. When
// the allocation fails, the old block and its capacity stay as they were and the caller can go on
// using them.
template <class T>
bool Reallocate(T** items, uint32_t* capacity, uint32_t count, uint32_t newCapacity) {
    auto* grown = static_cast<T*>(std::malloc(size_t(newCapacity) * sizeof(T)));
    if (!grown) {
        VK2_FATAL("Render commands: out of memory growing a list to %u entries", newCapacity);
        return false;
    }
    if (*items && count) std::memcpy(grown, *items, size_t(count) * sizeof(T));
    std::free(*items);
    *items = grown;
    *capacity = newCapacity;
    return true;
}

// Allocates only what has no storage yet, so it is cheap to call on entry to the other functions
// and also brings the lists back after a shutdown.
void EnsureLists() {
    for (CommandList& l : g_lists)
        if (!l.items) Reallocate(&l.items, &l.capacity, 0, kInitialCommandCapacity);
    for (Float4Pool& p : g_pools)
        if (!p.items) Reallocate(&p.items, &p.capacity, 0, kInitialFloat4Capacity);
}

Texture* AsTexture(CommandWord w) { return reinterpret_cast<Texture*>(w); }

// The references a command holds (opcodes 2, 3, 15, 16, 24, 50, 55: one;
// 18: two).
void DropReferences(const RenderCommand& c) {
    // The word that holds the texture differs by opcode and must match what the recorder stored. A
    // new command that takes a reference needs a case here, or its texture is never released.
    switch (c.opcode) {
        case kOpSetTextureParam:
        case kOpSetTextureArrayParam: ReleaseTexture(AsTexture(c.c)); break;
        case kOpCopyRenderTarget:
        case kOpRenderToTexStart:
        case kOpScreenRect: ReleaseTexture(AsTexture(c.a)); break;
        case kOpCopyTexMap:
            ReleaseTexture(AsTexture(c.a));
            ReleaseTexture(AsTexture(c.b));
            break;
        case kOpDebugTexturedBox: ReleaseTexture(AsTexture(c.d)); break;
        case kOpTexturedRect2D: ReleaseTexture(AsTexture(c.b)); break;
        default: break;
    }
}

void DropAll(const CommandList& l) {
    for (uint32_t i = 0; i < l.count; ++i) DropReferences(l.items[i]);
}

// Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, and BitsFloat
// turns it back into 1.0f.
CommandWord FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(CommandWord w) {
    uint32_t u = uint32_t(w);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Some pool entries carry integers as raw bits in their float fields; a plain conversion from
// float would give a different number.
uint32_t PoolInt(const Float4* entry, int i) {
    uint32_t u;
    std::memcpy(&u, &entry->v[i], 4);
    return u;
}

// Keeps the low 16 bits of each value, so coordinates must fit in -32768 to 32767. For example
// (-4, 10) packs to 0x000AFFFC; the reader has to cast each half to int16_t to get -4 back.
CommandWord PackPair(int lo, int hi) { return (uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16); }

MaterialParamValue* InstanceParam(CommandWord instance, CommandWord id) {
    auto* inst = reinterpret_cast<MaterialInstance*>(instance);
    return inst ? inst->GetParam(uint32_t(id)) : nullptr;
}

// The deepest usable level is kStateStackLevels - 1. The depth rises even when entry is null, so
// the matching pop command still finds a level to remove.
void PushMatrixFromPool(MatrixStack& stack, const Float4* entry, uint32_t dirty, const char* name) {
    if (stack.depth + 1 >= kStateStackLevels)
        VK2_ERROR("%s: the matrix stack is full; its top is replaced", name);
    else
        ++stack.depth;
    // A matrix covers four consecutive pool entries, which the push recorders reserve with a
    // single AllocFloat4(4).
    if (entry) std::memcpy(&stack.Top().m[0][0], entry, sizeof(float) * 16);
    MarkGlobalParamsDirty(dirty);
}

// The base level is never removed: a pop at depth 0 only reports an error. The groups are marked
// dirty in both cases.
void PopMatrix(MatrixStack& stack, uint32_t dirty, const char* name) {
    if (stack.depth == 0)
        VK2_ERROR("%s: the matrix stack is empty", name);
    else
        --stack.depth;
    MarkGlobalParamsDirty(dirty);
}

// Parameter groups to recompute after a view or projection change. Group 1 is in both masks, so
// either change refreshes it.
constexpr uint32_t kViewDirty = (1u << 0) | (1u << 1) | (1u << 2);
constexpr uint32_t kProjDirty = (1u << 1) | (1u << 4) | (1u << 9);

// A screen rectangle {x, y, width, height} in pixels through the built-in
// rect2d instance: parameter 30 the rectangle, 29 the colour, 39 the
// texture (dropped again after the draw). Mode 0 draws with the blend mode
// in force, mode 7 (copy) without blending, any other mode pushes that
// blend code around the draw.
void DrawRect2DWithBuiltIns(Texture* texture, const float rect[4], const float colour[4], uint32_t mode,
                            bool untextured = false) {
    MaterialInstance* inst = RenderQueueRect2DInstance();
    const Geometry* quad = RenderQueueUnitQuad();
    if (!inst || !quad) return;
    if (MaterialParamValue* s = inst->GetParam(kParamUserParam1Float4)) SetMaterialParamFloat4(s, rect);
    if (MaterialParamValue* s = inst->GetParam(kParamUserParam0Float4)) SetMaterialParamFloat4(s, colour);
    MaterialParamValue* sampler = inst->GetParam(kParamDiffuseSampler);
    if (sampler) SetMaterialParamTexture(sampler, texture);
    bool pushed = mode != 0;
    if (pushed) PushRenderState(kSlotBlend, mode == kRect2DModeCopy ? 0 : int32_t(mode));
    // With untextured set, the mask selects the textured pin while the pin value passed is 0. The
    // override applies to this draw alone and leaves the pin word of the shared instance
    // untouched.
    uint32_t mask = untextured ? PinMask(kPinTextured) : 0;
    DrawGeometryImmediate(quad, inst, 0, 0, kPrimOwn, 0, mask);
    if (pushed) PopRenderState(kSlotBlend);
    if (sampler) SetMaterialParamTexture(sampler, nullptr);
}

// Runs one command against the current device and tracked state. Commands whose pool entry or
// parameter slot cannot be found are passed over, so one bad record does not stop the rest of the
// list. References are not dropped here; the caller does that afterwards.
void RunCommand(const RenderCommand& c) {
    plat::GpuDevice* device = GetDevice();
    TrackedStates& ts = GetTrackedStates();
    switch (c.opcode) {
        case kOpDrawGeometry:
            DrawGeometryImmediate(reinterpret_cast<const Geometry*>(c.a), reinterpret_cast<MaterialInstance*>(c.b),
                                  uint32_t(c.c), uint32_t(c.d), 5, 0, 0);
            break;
        case kOpDrawGeometryPins: {
            // Four arguments do not fit beside the two pointers, so the pool entry holds them as
            // integers: first, count, pin value, pin mask.
            const Float4* e = ExecutingFloat4(uint32_t(c.c));
            if (!e) break;
            DrawGeometryImmediate(reinterpret_cast<const Geometry*>(c.a), reinterpret_cast<MaterialInstance*>(c.b),
                                  PoolInt(e, 0), PoolInt(e, 1), 5, PoolInt(e, 2), PoolInt(e, 3));
            break;
        }
        case kOpSetTextureParam:
            // A parameter the instance holds no slot for is passed over.
            if (MaterialParamValue* slot = InstanceParam(c.a, c.b)) SetMaterialParamTexture(slot, AsTexture(c.c));
            break;
        case kOpSetTextureArrayParam:
            if (MaterialParamValue* slot = InstanceParam(c.a, c.b))
                SetMaterialParamTextureElement(slot, AsTexture(c.c), uint32_t(c.d));
            break;
        case kOpSetPin: {
            auto* inst = reinterpret_cast<MaterialInstance*>(c.a);
            if (!inst) break;
            uint32_t word = SetPin(uint32_t(c.c) & 0xFF, int(c.b), inst->pinWord);
            // Setting a pin to the value it already has leaves the stamp alone, so repeated
            // commands do not disturb the instance.
            if (word != inst->pinWord) {
                inst->pinWord = word;
                inst->stamp = 255;
            }
            break;
        }
        case kOpSetFloatParam:
            if (MaterialParamValue* slot = InstanceParam(c.a, c.b)) SetMaterialParamFloat(slot, BitsFloat(c.c));
            break;
        case kOpSetFloat4Param:
            if (MaterialParamValue* slot = InstanceParam(c.a, c.b))
                if (const Float4* e = ExecutingFloat4(uint32_t(c.c))) SetMaterialParamFloat4(slot, e->v);
            break;
        case kOpSetFloat4ArrayParam:
            if (MaterialParamValue* slot = InstanceParam(c.a, c.b)) {
                // A count of 0 needs no pool entry and hands the slot a null array of length 0.
                const Float4* e = c.d ? ExecutingFloat4(uint32_t(c.c)) : nullptr;
                // ExecutingFloat4 checks just the first index, so the end is tested too, in 64
                // bits to avoid wrapping. With index 10 and count 4, a pool count of 14 passes and
                // 13 is refused.
                if (c.d && (!e || uint64_t(c.c) + c.d > g_executingPool->count)) break;
                BorrowMaterialParamFloat4Array(slot, e ? e->v : nullptr, uint32_t(c.d));
            }
            break;
        case kOpPushState: PushRenderState(int(c.a), int32_t(c.b)); break;
        case kOpPopState: PopRenderState(int(c.a)); break;
        case kOpSetState:
            SetTrackedRenderState(int(c.a), int32_t(c.b));
            // Keeps the tracked copy in step with the value just set. The word is unsigned, so one
            // comparison is enough to bound the index.
            if (c.a < uint32_t(kTrackedSlots)) ts.current[c.a] = int32_t(c.b);
            break;
        case kOpPushViewMatrix:
            PushMatrixFromPool(ViewStack(), ExecutingFloat4(uint32_t(c.a)), kViewDirty, "PushViewMatrix");
            break;
        case kOpPopViewMatrix: PopMatrix(ViewStack(), kViewDirty, "PopViewMatrix"); break;
        case kOpPushProjMatrix:
            PushMatrixFromPool(ProjStack(), ExecutingFloat4(uint32_t(c.a)), kProjDirty, "PushProjMatrix");
            break;
        case kOpPopProjMatrix: PopMatrix(ProjStack(), kProjDirty, "PopProjMatrix"); break;
        case kOpCopyRenderTarget: CopyRenderTargetToTexture(AsTexture(c.a)); break;
        case kOpRenderToTexStart: RenderToTexStart(AsTexture(c.a), c.b != 0, c.c != 0); break;
        case kOpRenderToTexEnd: RenderToTexEnd(); break;
        case kOpCopyTexMap: {
            Texture* from = AsTexture(c.a);
            Texture* to = AsTexture(c.b);
            if (from && to) CopyTexMap(0, 0, to->texMap, from->texMap, 0);
            break;
        }
        case kOpScreenRect: {
            // Undoes PackPair. The int16_t casts restore the sign, so a corner left of or above
            // the screen keeps its negative coordinate.
            uint32_t p0 = uint32_t(c.b), p1 = uint32_t(c.c);
            float x0 = float(int16_t(p0 & 0xFFFF)), y0 = float(int16_t(p0 >> 16));
            float x1 = float(int16_t(p1 & 0xFFFF)), y1 = float(int16_t(p1 >> 16));
            // The corners may come in either order (the video gives bottom
            // left and top right): the picture is drawn upright between them.
            if (x1 < x0) std::swap(x0, x1);
            if (y1 < y0) std::swap(y0, y1);
            // Turns corners into origin and size: (0, 720) and (1280, 0) have been sorted to (0,
            // 0) and (1280, 720), giving {0, 0, 1280, 720}.
            const float rect[4] = {x0, y0, x1 - x0, y1 - y0};
            const float colour[4] = {1, 1, 1, BitsFloat(c.d)};
            DrawRect2DWithBuiltIns(AsTexture(c.a), rect, colour, 0);
            break;
        }
        case kOpTexturedRect2D:
        case kOpRect2D: {
            // Both opcodes keep the rectangle's pool index in c, but the other words differ: the
            // textured one has mode and flags in a, texture in b and colour in d; the plain one
            // has colour in b and mode in d.
            const Float4* e = ExecutingFloat4(uint32_t(c.c));
            if (!e) break;
            bool textured = c.opcode == kOpTexturedRect2D;
            // The scene is in the back buffer already.
            if (textured && (uint32_t(c.a) & kRect2DScenePresentation) && SceneDrawnIntoBackBuffer()) break;
            uint32_t argb = uint32_t(textured ? c.d : c.b);
            uint32_t mode = uint32_t(textured ? c.a : c.d) & 0xFF;
            // The colour is packed with alpha in the top byte and reordered to red, green, blue,
            // alpha: 0x80FF0000 becomes {1, 0, 0, 0.502}.
            float colour[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                               float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
            if (mode == kRect2DModeCopy) colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
            DrawRect2DWithBuiltIns(textured ? AsTexture(c.b) : nullptr, e->v, colour, mode, !textured);
            break;
        }
        case kOpBeginEvent: {
            if (!device) break;
            char name[128] = {};
            // The text is read when the command runs, so the caller's string must live until then.
            // At most 127 characters are taken, which leaves the terminator of the zeroed buffer
            // in place, and characters outside ASCII become '?'.
            if (auto* wide = reinterpret_cast<const char16_t*>(c.a))
                for (int i = 0; i < 127 && wide[i]; ++i) name[i] = wide[i] < 128 ? char(wide[i]) : '?';
            device->BeginEvent(uint32_t(c.b), name);
            break;
        }
        case kOpEndEvent:
            if (device) device->EndEvent();
            break;
        case kOpClear:
            if (device) DeviceLastResult() = device->Clear(uint32_t(c.a) & 7, uint32_t(c.b), 1.0f, 0);
            break;
        case kOpSetViewport:
            if (const Float4* e = ExecutingFloat4(uint32_t(c.a)))
                SetViewport({PoolInt(e, 0), PoolInt(e, 1), PoolInt(e, 2), PoolInt(e, 3)});
            break;
        default: break;  // 23; the debug records above 24 are drawn as lines after the command
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void InitRenderCommandLists() {
    // Existing storage is kept and only the counts restart. Texture references are not dropped
    // here; that is the work of ReleasePendingRenderCommands.
    EnsureLists();
    for (CommandList& l : g_lists) l.count = 0;
    for (Float4Pool& p : g_pools) p.count = 0;
    g_split = 0;
    g_executingPending = false;
}

void ShutdownRenderCommandLists() {
    // The recording list still owns its references. The executing list owns them only while
    // pending; once it has run, dropping them again would release each texture twice.
    DropAll(*g_recording);
    if (g_executingPending) DropAll(*g_executing);
    for (CommandList& l : g_lists) {
        std::free(l.items);
        l = CommandList{};
    }
    for (Float4Pool& p : g_pools) {
        std::free(p.items);
        p = Float4Pool{};
    }
    g_split = 0;
    g_executingPending = false;
}

// Refuses a capacity that does not exceed the recorded count, since that could cut off commands.
// Growth moves the storage, so pointers from LastRecordedCommand and RecordingCommands are stale
// afterwards.
void GrowRenderCommandList(uint32_t newCapacity) {
    EnsureLists();
    if (newCapacity <= g_recording->count) return;
    Reallocate(&g_recording->items, &g_recording->capacity, g_recording->count, newCapacity);
}

// Returns the index of the first reserved entry. If growth fails, fewer than n entries may be
// reserved, so callers test the last one with RecordingFloat4 before writing.
uint32_t AllocFloat4(uint32_t n) {
    EnsureLists();
    Float4Pool& p = *g_recordingPool;
    // Grows by half or to the exact need, whichever is larger. With capacity 1024 and count 1000,
    // a request for 100 grows the pool to 1536, while one for 2000 grows it to 3001.
    if (uint64_t(n) + p.count >= p.capacity) {
        // One request may be larger than the usual growth step.
        uint64_t wanted = std::max<uint64_t>(uint64_t(p.capacity) * 3 / 2, uint64_t(p.count) + n + 1);
        Reallocate(&p.items, &p.capacity, p.count, uint32_t(std::min<uint64_t>(wanted, 0x7FFFFFFF)));
    }
    uint32_t index = p.count;
    // Clamps to the space that exists, so count never passes capacity even when the growth failed.
    p.count += std::min(n, p.capacity - p.count);
    return index;
}

// The pointer is good only until the next AllocFloat4, which may move the pool. Null for an index
// that was not reserved.
Float4* RecordingFloat4(uint32_t index) {
    return index < g_recordingPool->count ? &g_recordingPool->items[index] : nullptr;
}

const Float4* ExecutingFloat4(uint32_t index) {
    return index < g_executingPool->count ? &g_executingPool->items[index] : nullptr;
}

void AppendRenderCommand(uint32_t opcode, CommandWord a, CommandWord b, CommandWord c, CommandWord d) {
    EnsureLists();
    CommandList& l = *g_recording;
    // Capacity grows by half, 512 to 768 for instance. The reference l stays valid because growth
    // replaces the fields inside the same CommandList.
    if (l.count == l.capacity) GrowRenderCommandList(l.capacity * 3 / 2);
    if (l.count == l.capacity) return;  // out of memory: reported by the growth
    l.items[l.count++] = {opcode, a, b, c, d};
}

void SwapRenderCommandLists() {
    EnsureLists();
    // The debug records become lines now, while their vertices are still
    // the recording frame's.
    std::vector<DebugLineRange>* ranges = g_executingRanges == &g_lineRanges[0] ? &g_lineRanges[1] : &g_lineRanges[0];
    // Writes into the set not used by the last execution and must run before the swap, while
    // g_recording still names the list that is about to be executed.
    BuildDebugLines(g_recording->items, g_recording->count, g_recordingPool->items, g_recordingPool->count, *ranges);
    g_executingRanges = ranges;
    std::swap(g_recording, g_executing);
    std::swap(g_recordingPool, g_executingPool);
    // The list taken over is emptied by count alone. Its references must be gone already, through
    // ExecuteRenderCommands or ReleasePendingRenderCommands, because nothing here drops them.
    g_recording->count = 0;
    g_recordingPool->count = 0;
    g_executingPending = true;
    // Has to follow BuildDebugLines, which still needs this frame's debug vertices.
    ResetDebugVertexBuffer();
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
}

// Runs the swapped list once, leaving the tracked states as it found them. The count stays
// readable through ExecutingCommandCount, but the references are gone after the run, so a second
// run needs another swap first.
void ExecuteRenderCommands() {
    EnsureLists();
    TrackedStates& ts = GetTrackedStates();
    int32_t kept[kTrackedSlots];
    // Remembers the top of each state stack, both as the starting point for this run and for the
    // restore at the end.
    for (int s = 0; s < kTrackedSlots; ++s) {
        kept[s] = TrackedTop(s);
        ts.current[s] = kept[s];
    }
    ts.overrideMask = 0;
    // Forgets the last technique, so the first draw of the list applies its states, shaders and
    // constants in full.
    ts.applied = nullptr;
    // Cleared before the loop because from here on each command's references are dropped one by
    // one below.
    g_executingPending = false;
    const CommandList& l = *g_executing;
    const std::vector<DebugLineRange>& ranges = *g_executingRanges;
    for (uint32_t i = 0; i < l.count; ++i) {
        RunCommand(l.items[i]);
        if (i < ranges.size() && ranges[i].count)
            DrawDebugLines(ranges[i]);
        // Comes after the command and its lines are drawn, since the command's reference may be
        // the last thing keeping the texture alive.
        DropReferences(l.items[i]);
    }
    // Puts back both the applied state and the stack top, so state commands in the list do not
    // leak into whatever draws next.
    for (int s = 0; s < kTrackedSlots; ++s) {
        ApplyTrackedRenderState(s, kept[s]);
        WriteTrackedTop(s, kept[s]);
    }
}

void ReleasePendingRenderCommands() {
    DropAll(*g_recording);
    g_recording->count = 0;
    g_recordingPool->count = 0;
    // A reset between the swap and the execution would otherwise keep the
    // references of the commands that never run.
    if (g_executingPending) DropAll(*g_executing);
    g_executingPending = false;
    // Emptied even if the list has already run, so a later ExecuteRenderCommands without a swap
    // finds nothing to do.
    g_executing->count = 0;
    g_split = 0;
}

void SetRenderCommandSplit() { g_split = g_recording->count; }
uint32_t RenderCommandSplit() { return g_split; }

// Brings the commands recorded since the split ahead of the earlier ones, keeping the order inside
// both groups. With split 3, A B C D E becomes D E A B C. The split is used up by the call.
void MoveLaterCommandsToFront() {
    uint32_t s = g_split, n = g_recording->count;
    g_split = 0;
    // Nothing moves when either group is empty. The split can also exceed the count, since a swap
    // empties the recording list without resetting the split.
    if (s == 0 || s == n || s > n) return;
    if (g_recording->capacity < n + s) GrowRenderCommandList(n + s);
    // Whole commands move, so texture references travel with them, and their pool indices stay
    // right because the pool itself is not reordered.
    std::rotate(g_recording->items, g_recording->items + s, g_recording->items + n);
}

// The pointer is valid until the next append, which may move the list.
RenderCommand* LastRecordedCommand() { return g_recording->count ? &g_recording->items[g_recording->count - 1] : nullptr; }
uint32_t RecordingCommandCount() { return g_recording->count; }
uint32_t RecordingCommandCapacity() { return g_recording->capacity; }
const RenderCommand* RecordingCommands() { return g_recording->items; }
uint32_t ExecutingCommandCount() { return g_executing->count; }
uint32_t RecordingFloat4Count() { return g_recordingPool->count; }
uint32_t RecordingFloat4Capacity() { return g_recordingPool->capacity; }

// ---------------------------------------------------------------------------
// Recorders

void CmdDrawGeometry(Geometry* geometry, MaterialInstance* instance, uint32_t first, uint32_t count) {
    // Only raw pointers are stored and no reference is taken, so geometry and instance must
    // outlive the execution of the command.
    AppendRenderCommand(kOpDrawGeometry, CommandWord(geometry), CommandWord(instance), first, count);
}

void CmdSetTextureParam(Texture* texture, MaterialInstance* instance, uint32_t paramId) {
    // The reference keeps the texture alive between recording and execution. DropReferences gives
    // it back after the run, or when the lists are released or shut down.
    AddTextureRef(texture);
    AppendRenderCommand(kOpSetTextureParam, CommandWord(instance), paramId, CommandWord(texture));
}

void CmdSetTextureArrayParam(Texture* texture, MaterialInstance* instance, uint32_t element) {
    AddTextureRef(texture);
    // The parameter is fixed for this recorder; the caller chooses just the array element, carried
    // in d.
    AppendRenderCommand(kOpSetTextureArrayParam, CommandWord(instance), kParamAmbOcclSampler, CommandWord(texture),
                        element);
}

void CmdSetPin(MaterialInstance* instance, uint32_t pin, uint32_t value) {
    AppendRenderCommand(kOpSetPin, CommandWord(instance), pin, value & 0xFF);
}

void CmdSetFloatParam(MaterialInstance* instance, uint32_t paramId, float value) {
    AppendRenderCommand(kOpSetFloatParam, CommandWord(instance), paramId, FloatBits(value));
}

void CmdSetFloat4Param(MaterialInstance* instance, uint32_t paramId, const float value[4]) {
    // The four floats are copied now, so the caller's array may change or vanish as soon as this
    // returns.
    uint32_t index = AllocFloat4(1);
    if (Float4* e = RecordingFloat4(index)) std::memcpy(e->v, value, sizeof(e->v));
    AppendRenderCommand(kOpSetFloat4Param, CommandWord(instance), paramId, index);
}

void CmdSetFloat4ArrayParam(MaterialInstance* instance, const float* source, uint32_t count) {
    uint32_t index = AllocFloat4(count);
    // Finding the last entry proves the whole range was reserved. Count is tested first because
    // index + count - 1 would point before the range when it is 0.
    if (count && source && RecordingFloat4(index + count - 1))
        std::memcpy(RecordingFloat4(index)->v, source, size_t(count) * sizeof(Float4));
    AppendRenderCommand(kOpSetFloat4ArrayParam, CommandWord(instance), kParamArrayParam, index, count);
}

// Going through uint32_t stores a negative code without sign extension: -1 is kept as 0xFFFFFFFF,
// and the executor's int32_t cast gives -1 again.
void CmdPushBlendMode(int32_t code) { AppendRenderCommand(kOpPushState, kSlotBlend, CommandWord(uint32_t(code))); }
void CmdPushDepthState(int32_t value) {
    AppendRenderCommand(kOpPushState, kSlotZbState, CommandWord(uint32_t(value)));
}
void CmdPushMsaaState(int32_t value) { AppendRenderCommand(kOpPushState, kSlotMsaa, CommandWord(uint32_t(value))); }
void CmdPopBlendMode() { AppendRenderCommand(kOpPopState, kSlotBlend); }
void CmdPopDepthState() { AppendRenderCommand(kOpPopState, kSlotZbState); }
void CmdPopMsaaState() { AppendRenderCommand(kOpPopState, kSlotMsaa); }

void CmdPushViewMatrix(const Matrix44& m) {
    uint32_t index = AllocFloat4(4);
    // Testing the fourth entry covers all four, so the 64-byte copy cannot run past the pool.
    if (RecordingFloat4(index + 3)) std::memcpy(RecordingFloat4(index), &m.m[0][0], sizeof(float) * 16);
    AppendRenderCommand(kOpPushViewMatrix, index);
}

void CmdPopViewMatrix() { AppendRenderCommand(kOpPopViewMatrix); }

void CmdPushProjMatrix(const Matrix44& m) {
    uint32_t index = AllocFloat4(4);
    if (RecordingFloat4(index + 3)) std::memcpy(RecordingFloat4(index), &m.m[0][0], sizeof(float) * 16);
    AppendRenderCommand(kOpPushProjMatrix, index);
}

void CmdPopProjMatrix() { AppendRenderCommand(kOpPopProjMatrix); }

void CmdCopyRenderTarget(Texture* texture) {
    // The copy must hold the scene whole, under the interface too.
    ForgetOpaqueScreenRects();
    AddTextureRef(texture);
    AppendRenderCommand(kOpCopyRenderTarget, CommandWord(texture));
}

void CmdRenderToTexStart(Texture* texture) {
    // What follows may draw into the texture, not over the scene.
    ForgetOpaqueScreenRects();
    AddTextureRef(texture);
    AppendRenderCommand(kOpRenderToTexStart, CommandWord(texture), 0, 0);
}

void CmdClear(uint32_t flags, uint32_t colour) { AppendRenderCommand(kOpClear, flags & 7, colour); }

void CmdDrawScreenRect(Texture* texture, int x0, int y0, int x1, int y1, float alpha) {
    AddTextureRef(texture);
    AppendRenderCommand(kOpScreenRect, CommandWord(texture), PackPair(x0, y0), PackPair(x1, y1), FloatBits(alpha));
}

// ---------------------------------------------------------------------------
// Drawing

void DrawGeometryImmediate(const Geometry* geometry, MaterialInstance* instance, uint32_t first, uint32_t count,
                           uint32_t primitiveCode, uint32_t pinValue, uint32_t pinMask) {
    if (!geometry || !instance || !instance->pattern) return;
    // Must come before the selected list is read, so that pin changes made by earlier commands can
    // count for this draw.
    instance->RefreshTechniques();
    uint16_t local[kMaxSelectedTechniques];
    const uint16_t* list = instance->selected;
    int selected = instance->selectedCount;
    // A pin override selects into the local array, leaving the instance's own selection as it is
    // for later draws.
    if (pinMask) {
        selected = instance->SelectTechniquesMasked(pinMask, pinValue, local);
        list = local;
    }
    // Done at draw time so that matrix and viewport commands which ran earlier in the list are
    // taken into account.
    UpdateGlobalShaderParams();
    MaterialPattern& pattern = *instance->pattern;
    TrackedStates& ts = GetTrackedStates();
    for (int t = 0; t < selected; ++t) {
        if (list[t] >= pattern.techniques.size()) continue;
        const Technique* tech = pattern.techniques[list[t]];
        if (!tech) continue;
        // Consecutive draws with one technique skip its states, shaders and constant parameters.
        // Code that changes these behind the tracker must clear ts.applied, or the next draw keeps
        // the wrong ones.
        if (tech != ts.applied) {
            ApplyTechniqueStates(tech);
            tech->ApplyShaders();
            ts.applied = tech;
            for (size_t j = 0; j < pattern.declarations.size() && j < size_t(kMaxPatternDeclarations); ++j)
                if (pattern.declarations[j].storage == kStorageConstant)
                    UploadMaterialParam(tech->bindings[j], pattern.declarations[j], 0);
        }
        // Uploaded for every draw, even when the technique is unchanged, because another instance
        // or material may supply different values.
        for (uint8_t j : pattern.perMaterial) {
            if (j >= pattern.declarations.size()) continue;
            const MaterialParamValue& decl = pattern.declarations[j];
            // Ids outside the common range share map entry 0, which keeps the lookup inside the
            // table.
            const PatternSlotMap& map = pattern.slotMap[decl.id < kCommonShaderParamCount ? decl.id : 0];
            const MaterialParamValue* value = nullptr;
            if (decl.storage == kStorageInstance) {
                if (map.instanceSlot < instance->slots.size()) value = &instance->slots[map.instanceSlot];
            } else if (instance->material && map.materialSlot < instance->material->slots.size()) {
                value = &instance->material->slots[map.materialSlot];
            }
            // A slot index beyond the instance's or material's slots, or a missing material,
            // yields no value and the upload is skipped.
            if (value) UploadMaterialParam(tech->bindings[j], *value, 0);
        }
        // One draw per selected technique, so an instance with two selected techniques draws the
        // same range twice.
        DrawGeometry(primitiveCode, geometry, first, count);
    }
}

}  // namespace vk2::rend
