/*
 * Builds decal geometry, stores it in batches of vertex blocks and hands it to a sink as draw
 * records once a frame. Lasting decals are built in m_scratch and copied by CommitDecal into the
 * last block of their batch, where receivers own slots through bit masks. Frame decals are queued,
 * built together and drawn once. Draw drives this: it builds what was queued, retires expired
 * slots, emits lit and projected draws for visible receivers, then the frame decals, and finally
 * advances m_frameCounter, against which the receivers' visibility and projector marks are
 * compared.
 */
#include "world/decals/decals_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

constexpr uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Adds up four bits at a time through the table: 0xF1 gives 1 + 4 = 5.
uint32_t CountBits(uint32_t v)
{
    uint32_t n = 0;
    for (; v; v >>= 4) n += kBitCount[v & 15];
    return n;
}

// The pointer serves only as an identity to compare in batch keys; a missing source or texture
// gives null, which is a valid key value.
const void* SourceTexMap(const DecalSource* source)
{
    return source && source->texture ? static_cast<const void*>(source->texture->texMap) : nullptr;
}

}  // namespace

// Splits a mask into stretches of set bits, each stored as {length, first bit}, and returns their
// number. Mask 0b1101 gives {1, 0} and {2, 2}. An empty mask gives 0, and alternating bits give
// the maximum of 16 runs, so the caller's array must have room for that.
uint32_t MaskToRuns(uint32_t mask, uint8_t runs[][2])
{
    if (mask == 0xFFFFFFFFu) {
        runs[0][0] = 32;
        runs[0][1] = 0;
        return 1;
    }
    uint32_t n = 0;
    uint32_t bit = 0;
    // The bound is tested before the shift, since shifting a 32-bit value by 32 is undefined.
    while (bit < 32 && (mask >> bit) != 0) {
        while (!((mask >> bit) & 1)) ++bit;
        const uint32_t first = bit;
        while (bit < 32 && ((mask >> bit) & 1)) ++bit;
        if (n > 0 && runs[n - 1][1] + runs[n - 1][0] == first) {
            runs[n - 1][0] = uint8_t(runs[n - 1][0] + (bit - first));
        } else {
            runs[n][0] = uint8_t(bit - first);
            runs[n][1] = uint8_t(first);
            ++n;
        }
    }
    return n;
}

// Adds strength to one colour channel of the vertices near a point, fading with the squared
// distance. With strength 1, a vertex at half the radius gets (1 - 0.25) * 255, rounded to 191; a
// negative strength lowers the channel. The radius test is written so that NaN is refused too.
void PaintSourceVertices(const DecalSource& source, const Vec3& point, uint32_t channel, float radius,
                         const uint8_t* src, uint8_t* dst, float strength)
{
    if (!source.vertices || !source.indices || !source.colourIndices || !source.centres || !src || !dst ||
        channel > 3 || !(radius > 0.0f) || !std::isfinite(strength))
        return;
    const uint32_t stride = source.vertexType == kDecalSourceXNpApTn ? 24 : 20;
    const float reach = radius + source.radius;
    const float r2 = radius * radius;
    const uint8_t* base = static_cast<const uint8_t*>(source.vertices);
    for (uint32_t t = 0; t < source.triangleCount; ++t) {
        const Vec3 c{source.centres[3 * t], source.centres[3 * t + 1], source.centres[3 * t + 2]};
        // Skips a triangle by its centre alone. This holds as long as source.radius is at least
        // the distance from a centre to its corners.
        if ((c - point).LengthSq() > reach * reach)
            continue;
        for (int k = 0; k < 3; ++k) {
            Vec3 p;
            std::memcpy(&p, base + size_t(source.indices[3 * t + k]) * stride, 12);
            // Capped at 1, so corners outside the radius add nothing even when their triangle is
            // reached.
            const float f = std::min(1.0f, (point - p).LengthSq() / r2);
            const long add = std::lround((1.0f - f) * strength * 255.0f);
            const size_t at = 4 * size_t(source.colourIndices[3 * t + k]) + channel;
            // The sum starts from src, not dst, so with separate buffers a vertex shared by
            // several triangles gets the same result each time instead of piling up.
            dst[at] = uint8_t(std::clamp<long>(long(src[at]) + add, 0, 255));
        }
    }
}

DecalsSystem::DecalsSystem()
{
    m_scratch.resize(kDecalScratchVertices);
    m_frameVertices.resize(kDecalScratchVertices);
    m_pending.reserve(kMaxPendingDecals);
    m_frame.reserve(kMaxFrameDecals);
    // m_allBlocks owns every block for the system's lifetime; m_spare and the batch chains hold
    // plain pointers into it.
    for (uint32_t i = 0; i < kDecalInitialBlocks; ++i) {
        m_allBlocks.push_back(std::make_unique<Block>());
        m_spare.push_back(m_allBlocks.back().get());
    }
    m_blockCount = kDecalInitialBlocks;
}

DecalsSystem::~DecalsSystem() { RemoveAllDecals(); }

DecalPlacement* DecalsSystem::NextPlacement()
{
    // Hands out slots 0 to 127 in turn and then stays on the last one, so from the 129th call on,
    // the same placement is returned again. Draw sets the counter back to 0, after which earlier
    // placements are overwritten.
    DecalPlacement* p = &m_ring[m_ringCounter];
    m_ringCounter = m_ringCounter < 126 ? m_ringCounter + 1 : 127;
    return p;
}

// The returned id is the index in m_receivers. It stays valid until RemoveAllDecals empties the
// list, after which receivers must be added again.
uint32_t DecalsSystem::AddReceiver(const LightIndexList& lights)
{
    DecalReceiver r;
    r.lights = lights;
    m_receivers.push_back(r);
    return uint32_t(m_receivers.size() - 1);
}

bool DecalsSystem::QueuePendingRequest(uint32_t receiverId, const DecalPlacement& placement,
                                       const DecalSource* sources, uint32_t count)
{
    if (m_pending.size() >= kMaxPendingDecals || !sources || count == 0)
        return false;
    // Only the pointer to the sources is kept, so the array must stay alive until the Draw that
    // processes the request.
    m_pending.push_back({receiverId, placement, sources, count});
    return true;
}

uint32_t DecalsSystem::QueueFrameDecalParts(const DecalSource* sources, const DecalPlacement& placement,
                                            uint32_t count)
{
    if (!sources)
        return 0;
    // Takes as many parts as still fit and reports that number. The subtraction can't wrap,
    // because both frame queue methods keep m_frame within the limit. Each request points into the
    // caller's array, which must last until the frame decals are built.
    const uint32_t n = std::min<uint32_t>(count, kMaxFrameDecals - uint32_t(m_frame.size()));
    for (uint32_t i = 0; i < n; ++i) m_frame.push_back({placement, &sources[i], false, {}});
    return n;
}

bool DecalsSystem::QueueFrameBoxDecal(const DecalPlacement& placement, const float box[6])
{
    if (m_frame.size() >= kMaxFrameDecals)
        return false;
    FrameRequest r{placement, nullptr, true, {}};
    std::memcpy(r.box, box, sizeof r.box);
    m_frame.push_back(r);
    return true;
}

bool DecalsSystem::ViolenceRefused(const DecalPlacement& placement) const
{
    // Asked by the two persistent builders only; frame decals don't pass through this check.
    return placement.description && placement.description->violence && cvars::lowViolence.GetInt() != 0;
}

void DecalsSystem::BatchOverflow()
{
    if (!m_batchOverflowLogged)
        VK2_ERROR("DecalsSystem: more than %u decal batches; further decal materials are refused", kMaxDecalBatches);
    m_batchOverflowLogged = true;
}

// Returns the index of the batch for this description group, source and lifetime kind, or -1
// without a description or when the table is full. m_keys and m_batches grow together, so one
// index serves both, and it stays valid because batches are dropped only by RemoveAllDecals.
int DecalsSystem::FindOrCreateBatch(const DecalDescription* d, const DecalSource* source, bool immediate)
{
    if (!d)
        return -1;
    const uint8_t imm = immediate ? 1 : 0;
    const void* texMap = SourceTexMap(source);
    const uint8_t materialByte = source ? source->materialByte : 0;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const BatchKey& k = m_keys[i];
        if (k.group != d->group || k.immediate != imm)
            continue;
        // Alpha decals also need the same source texture and material byte; the other blends share
        // one batch per group and kind whatever the source is.
        if (d->blend != kDecalBlendAlpha || (k.texMap == texMap && k.materialByte == materialByte))
            return int(i);
    }
    if (m_keys.size() >= kMaxDecalBatches) {
        BatchOverflow();
        return -1;
    }
    m_keys.push_back({texMap, materialByte, d->group, imm, d});
    m_batches.push_back({});
    return int(m_keys.size() - 1);
}

DecalsSystem::Block* DecalsSystem::AllocBlock()
{
    Block* b;
    if (!m_spare.empty()) {
        b = m_spare.back();
        m_spare.pop_back();
    } else {
        m_allBlocks.push_back(std::make_unique<Block>());
        b = m_allBlocks.back().get();
        ++m_blockCount;
    }
    // A fresh id each time: a stale handle never matches the block's new decals.
    if (m_nextBlockId == 0)
        m_nextBlockId = 1;
    b->id = m_nextBlockId++;
    b->owners.clear();
    b->count = 0;
    b->next = nullptr;
    // Spare blocks are reused, so the times of earlier decals have to be wiped or the new ones
    // could expire early.
    for (float& t : b->spawnTime) t = kDecalNoExpiry;
    return b;
}

// Doesn't touch the chain: the caller must have read next before this call, since it is nulled
// here, and must have taken the block out of its batch.
void DecalsSystem::FreeBlock(Block* block)
{
    block->owners.clear();
    block->count = 0;
    block->next = nullptr;
    m_spare.push_back(block);
}

// prev must be the block's direct predecessor, or null for the first one. Moving batch.last back
// matters because CommitDecal appends through it.
void DecalsSystem::UnlinkBlock(Batch& batch, Block* prev, Block* block)
{
    if (prev)
        prev->next = block->next;
    else
        batch.first = block->next;
    if (batch.last == block)
        batch.last = prev;
    FreeBlock(block);
}

DecalHandle DecalsSystem::CommitDecal(const DecalPlacement& placement, uint32_t n, uint32_t receiverId,
                                      const DecalSource* source, bool immediate)
{
    // A block holds 96 vertices: a larger decal keeps its first 96.
    n = std::min(n, kDecalBlockVertices);
    const int b = FindOrCreateBatch(placement.description, source, immediate);
    if (b < 0)
        return 0;
    // Counted before the mean is updated, hence count - 1 below: a mean of 30 after one decal
    // becomes 30 * 1 / 2 + 60 / 2 = 45 after a second one with 60 vertices.
    ++m_stats.persistentBuilt;
    const float count = float(m_stats.persistentBuilt);
    m_stats.meanVertices = m_stats.meanVertices * (count - 1.0f) / count + float(n) / count;
    Batch& batch = m_batches[size_t(b)];
    Block* block = batch.last;
    // Starts out as full, so that a batch with no block, or a last block with no slot left, falls
    // into the allocation below.
    uint32_t e = kDecalBlockVertices;
    // A linked block has at least one slot, since each new block gets its first decal in this same
    // call; indexing count - 1 relies on that. Removed slots don't lower count, so their space
    // isn't refilled while the block stays linked.
    if (block && block->count < kDecalBlockSlots)
        e = uint32_t(block->slots[block->count - 1].first) + block->slots[block->count - 1].count;
    // Only the last block is tried. If its last slot starts at 60 with 30 vertices, e is 90; a
    // decal of 9 would end at 99, beyond 96, and opens a new block.
    if (e + n > kDecalBlockVertices) {
        block = AllocBlock();
        if (batch.last)
            batch.last->next = block;
        else
            batch.first = block;
        batch.last = block;
        e = 0;
    }
    std::memcpy(&block->vertices[e], m_scratch.data(), n * sizeof(DecalVertex));
    OwnerSet* owner = nullptr;
    for (OwnerSet& o : block->owners)
        if (o.receiverId == receiverId)
            owner = &o;
    if (!owner) {
        // Inserting can move the vector's elements, so the pointer is taken afterwards.
        block->owners.insert(block->owners.begin(), OwnerSet{receiverId, 0});
        owner = &block->owners.front();
    }
    owner->mask |= 1u << block->count;
    block->slots[block->count] = {uint16_t(e), uint16_t(n)};
    ++block->count;
    if (!immediate) {
        // The last slot's time doubles as the time of the newest decal in the block, which lets
        // Draw retire a whole block with one comparison. Immediate decals keep kDecalNoExpiry;
        // since the flag is part of the batch key, both kinds never share a block.
        block->spawnTime[block->count - 1] = m_gameTime;
        block->spawnTime[kDecalBlockSlots - 1] = m_gameTime;
    }
    // Batch index in bits 0 to 7, slot from bit 8, block id from bit 16: batch 3, slot 2, id 5
    // gives 0x00050203. RemoveDecal unpacks the same layout.
    return uint32_t(b) | (uint32_t(block->count - 1) << 8) | (uint32_t(block->id) << 16);
}

// Builds into m_scratch, from where CommitDecal copies the result. Returns 0 when the decal is
// refused, has no description, produces no vertices or finds no batch; a landscape source without
// a sector counts as producing none.
DecalHandle DecalsSystem::BuildPersistentDecal(uint32_t receiverId, const DecalPlacement& placement,
                                               const DecalSource& source, bool immediate)
{
    if (ViolenceRefused(placement) || !placement.description)
        return 0;
    DecalWriter w{m_scratch.data(), 0, kDecalScratchVertices, m_gameTime};
    uint32_t n;
    if (source.isLandscape)
        n = source.landscapeSector
                ? BuildLandscapeDecal(&w, placement, *static_cast<const LandscapeDecalSector*>(source.landscapeSector),
                                      immediate)
                : 0;
    else
        n = BuildMeshDecal(&w, placement, source, immediate);
    if (n == 0)
        return 0;
    return CommitDecal(placement, n, receiverId, &source, immediate);
}

DecalHandle DecalsSystem::BuildPersistentBoxDecal(uint32_t receiverId, const DecalPlacement& placement,
                                                  const float box[6])
{
    if (ViolenceRefused(placement) || !placement.description)
        return 0;
    DecalWriter w{m_scratch.data(), 0, kDecalScratchVertices, m_gameTime};
    const uint32_t n = BuildBoxDecal(&w, placement, box, true);
    if (n == 0)
        return 0;
    // Box decals have no source and are committed as immediate, so they stay until removed by
    // handle or with all others.
    return CommitDecal(placement, n, receiverId, nullptr, true);
}

// Clears the slot's bit in the owner masks and leaves the vertices where they are, as drawing
// follows the masks. A stale handle finds no block with its id and does nothing. The block goes
// back to the spares once no owner holds a slot.
void DecalsSystem::RemoveDecal(DecalHandle handle)
{
    if (handle == 0)
        return;
    const uint32_t b = handle & 255;
    const uint16_t id = uint16_t(handle >> 16);
    const uint32_t slot = (handle >> 8) & 31;
    if (b >= m_batches.size() || slot >= kDecalBlockSlots)
        return;
    Batch& batch = m_batches[b];
    Block* prev = nullptr;
    for (Block* block = batch.first; block; prev = block, block = block->next) {
        if (block->id != id)
            continue;
        for (OwnerSet& o : block->owners) o.mask &= ~(1u << slot);
        std::erase_if(block->owners, [](const OwnerSet& o) { return o.mask == 0; });
        if (block->owners.empty())
            UnlinkBlock(batch, prev, block);
        return;
    }
}

// Blocks return to the spare list rather than to the heap. Handles and receiver ids given out
// earlier no longer refer to anything.
void DecalsSystem::RemoveAllDecals()
{
    for (Batch& batch : m_batches) {
        for (Block* block = batch.first; block;) {
            // Read first, because FreeBlock nulls the link.
            Block* next = block->next;
            FreeBlock(block);
            block = next;
        }
    }
    m_batches.clear();
    m_keys.clear();
    m_receivers.clear();
    m_frameEntries.clear();
    m_pending.clear();
    m_frame.clear();
    m_frameRunCount = 0;
    m_frameVertexCount = 0;
    m_batchOverflowLogged = false;
}

// CommitDecal gives each slot to exactly one owner, so adding up the owners' bits counts no decal
// twice. Expired decals still count until Draw has retired them.
uint32_t DecalsSystem::CountLiveDecals() const
{
    uint32_t n = 0;
    for (const Batch& batch : m_batches)
        for (const Block* block = batch.first; block; block = block->next)
            for (const OwnerSet& o : block->owners) n += CountBits(o.mask);
    return n;
}

uint32_t DecalsSystem::BlocksInBatches() const
{
    uint32_t n = 0;
    for (const Batch& batch : m_batches)
        for (const Block* block = batch.first; block; block = block->next) ++n;
    return n;
}

void DecalsSystem::ProcessPendingRequests()
{
    m_stats.maxPendingRequests = std::max<uint32_t>(m_stats.maxPendingRequests, uint32_t(m_pending.size()));
    // The handles are dropped here, so these decals can't be removed one by one; they are built as
    // not immediate and leave by expiry.
    for (const PendingRequest& r : m_pending)
        for (uint32_t i = 0; i < r.count; ++i) BuildPersistentDecal(r.receiverId, r.placement, r.sources[i], false);
    m_pending.clear();
}

// Gives each request a batch, sorts by batch and builds in that order, so that each batch ends up
// with one contiguous vertex range and one draw. Requests for batches 2, 0, 2 are built as 0, 2, 2
// and give two runs.
void DecalsSystem::BuildFrameDecals()
{
    m_frameRunCount = 0;
    m_frameVertexCount = 0;
    m_stats.maxFrameRequests = std::max<uint32_t>(m_stats.maxFrameRequests, uint32_t(m_frame.size()));
    if (m_frame.empty())
        return;
    struct Pair {
        int batch;
        uint32_t index;
    };
    Pair pairs[kMaxFrameDecals];
    uint32_t pairCount = 0;
    for (uint32_t i = 0; i < m_frame.size(); ++i) {
        const int b = FindOrCreateBatch(m_frame[i].placement.description, m_frame[i].source, false);
        if (b >= 0)
            pairs[pairCount++] = {b, i};
    }
    // The stable sort keeps the queue order within a batch, and with it the order in which
    // overlapping decals are drawn.
    std::stable_sort(pairs, pairs + pairCount, [](const Pair& a, const Pair& b) { return a.batch < b.batch; });
    if (m_frameEntries.size() < m_batches.size())
        m_frameEntries.resize(m_batches.size());
    DecalWriter w{m_scratch.data(), 0, kDecalScratchVertices, m_gameTime};
    int previous = -1;
    // Starts a decal only while more than 256 vertices are free; the remaining requests are
    // dropped for this frame, as they are when the run table is full.
    for (uint32_t i = 0; i < pairCount && w.count + 256 < w.capacity; ++i) {
        const FrameRequest& r = m_frame[pairs[i].index];
        const int b = pairs[i].batch;
        if (b != previous) {
            if (m_frameRunCount == kMaxFrameDecalBatches)
                break;
            m_frameRuns[m_frameRunCount++] = uint8_t(b);
            m_frameEntries[size_t(b)].first = w.count;
            previous = b;
        }
        if (r.hasBox)
            BuildBoxDecal(&w, r.placement, r.box, false);
        else if (r.source && r.source->isLandscape && r.source->landscapeSector)
            BuildLandscapeDecal(&w, r.placement, *static_cast<const LandscapeDecalSector*>(r.source->landscapeSector),
                                false);
        else if (r.source)
            BuildMeshDecal(&w, r.placement, *r.source, false);
        // Recomputed after every request, so the range grows with the run and is right even if the
        // loop stops early.
        m_frameEntries[size_t(b)].count = w.count - m_frameEntries[size_t(b)].first;
    }
    // Copied out because the persistent builders write to m_scratch again.
    if (w.count)
        std::memcpy(m_frameVertices.data(), m_scratch.data(), w.count * sizeof(DecalVertex));
    m_frameVertexCount = w.count;
    m_frame.clear();
}

namespace {

// A block's draw groups: the owners with the same pass bits and the same
// light or projector set draw together.
struct DrawGroups {
    struct Group {
        uint32_t slots, passBits;
        uint8_t set;
    };
    Group groups[16];
    uint32_t count = 0;

    // Adds an owner's slots to its group; false when that would take a
    // seventeenth group.
    bool Add(uint32_t passBits, uint32_t set, uint32_t slots)
    {
        uint32_t g = 0;
        while (g < count && !(groups[g].passBits == passBits && groups[g].set == set)) ++g;
        if (g == count) {
            if (count == 16)
                return false;
            groups[count++] = {0, passBits, uint8_t(set)};
        }
        // Merging slots of different receivers lets neighbours draw together: masks 0b0011 and
        // 0b0100 become 0b0111, a single run.
        groups[g].slots |= slots;
        return true;
    }
};

}  // namespace

// Groups the block's visible owners by their lights and pass bits, writes the light sets into one
// scratch allocation and queues the slots of each group. At most 8 light sets and 16 groups fit;
// the owners after the one that exceeds a limit aren't drawn in this pass.
void DecalsSystem::DrawLit(const DecalSceneView& scene, DecalDrawSink* sink, uint32_t batch, Block* block)
{
    struct LightSet {
        uint32_t mask;
        uint8_t count;
    };
    LightSet sets[8];
    DrawGroups draws;
    uint32_t setCount = 0, largest = 0;
    for (const OwnerSet& o : block->owners) {
        const DecalReceiver* r = o.receiverId < m_receivers.size() ? &m_receivers[o.receiverId] : nullptr;
        if (!r || r->visibleFrame != m_frameCounter)
            continue;
        // A mask makes the order and repetition of indices irrelevant: 3, 3, 5 and 5, 3 both give
        // 0x28 with a count of 2, and so share a set.
        uint32_t mask = 0;
        for (uint32_t i = 0; i < std::min<uint32_t>(r->lights.count, 4); ++i)
            if (r->lights.indices[i] < 32)
                mask |= 1u << r->lights.indices[i];
        const uint8_t count = uint8_t(CountBits(mask));
        uint32_t s = 0;
        while (s < setCount && !(sets[s].mask == mask && sets[s].count == count)) ++s;
        if (s == setCount) {
            if (setCount == 8)
                break;
            sets[setCount++] = {mask, count};
            largest = std::max<uint32_t>(largest, count);
        }
        if (!draws.Add(r->passBits, s, o.mask))
            break;
    }
    if (draws.count == 0)
        return;
    DecalLightParams params;
    const uint32_t maxLights = std::min<uint32_t>(largest, 4);
    // With no lights at all nothing is allocated, and the default params go out with the records.
    if (setCount * maxLights != 0) {
        // Two lights share one attenuation value, so this is maxLights / 2 rounded up: 3 gives 2.
        // Two sets of 3 lights then take 2 * 3 * 2 + 2 * 2 = 16 values.
        const uint32_t half = (maxLights - 1) / 2 + 1;
        const uint32_t bytes = (setCount * maxLights * 2 + setCount * half) * sizeof(DecalFloat4);
        auto* mem = scene.allocScratch ? static_cast<DecalFloat4*>(scene.allocScratch(bytes)) : nullptr;
        if (!mem)
            return;  // no scratch this frame: the block is skipped
        // Rows are as wide as the largest set; zeroing leaves the unused places of smaller sets
        // without colour.
        std::memset(static_cast<void*>(mem), 0, bytes);
        DecalFloat4* pos = mem;
        DecalFloat4* col = mem + setCount * maxLights;
        DecalFloat4* att = col + setCount * maxLights;
        for (uint32_t s = 0; s < setCount; ++s) {
            uint32_t k = 0;
            for (uint32_t i = 0; i < 32 && k < 4 && k < maxLights; ++i) {
                if (!((sets[s].mask >> i) & 1))
                    continue;
                Vec3 p;
                float inner = 0, outer = 0, intensity = 0;
                uint32_t c = 0;
                if (scene.light)
                    scene.light(i, &p, &inner, &outer, &c, &intensity);
                const uint32_t at = s * maxLights + k;
                pos[at] = {p.x, p.y, p.z, 0.0f};
                col[at] = {float((c >> 16) & 255) / 255.0f * intensity, float((c >> 8) & 255) / 255.0f * intensity,
                           float(c & 255) / 255.0f * intensity, float((c >> 24) & 255) / 255.0f * intensity};
                // m and b form a ramp over distance, d * m + b, that is 0 at inner and 1 at outer:
                // inner 2 and outer 6 give 0.25 and -0.5. The lower bound avoids dividing by zero
                // when both are equal.
                const float m = 1.0f / std::max(outer - inner, 0.001f);
                const float b = -inner * m;
                DecalFloat4& a = att[s * half + k / 2];
                // Lights 0 and 1 share the first value, 2 and 3 the second. The outer pair, 0 and
                // 3, uses x and w; the inner pair, 1 and 2, uses y and z.
                if (k == 0 || k == 3) {
                    a.x = m;
                    a.w = b;
                } else {
                    a.y = m;
                    a.z = b;
                }
                ++k;
            }
        }
        params = {pos, col, att, setCount, maxLights, half};
    }
    for (uint32_t g = 0; g < draws.count; ++g) {
        const LightSet& set = sets[draws.groups[g].set];
        DecalDrawRecord rec;
        // The light count sits in bits 9 to 11, so 3 lights give 0x600. Without lights the mask is
        // 0 too.
        rec.key = set.count ? (std::min<uint32_t>(set.count, 4) & 7) << 9 : 0;
        rec.keyMask = set.count ? 0xE00 : 0;
        rec.setIndex = draws.groups[g].set;
        rec.lights = params;
        QueueRuns(sink, batch, block, draws.groups[g].slots, draws.groups[g].passBits, rec, true);
    }
}

// Turns a slot mask into vertex ranges. CommitDecal packs slots back to back, so a run of slots is
// one range: slots at 0 with 30 and at 30 with 12 vertices become first 0, count 42.
void DecalsSystem::QueueRuns(DecalDrawSink* sink, uint32_t batch, const Block* block, uint32_t slots,
                             uint32_t passBits, DecalDrawRecord rec, bool countSlots)
{
    uint8_t runs[32][2];
    const uint32_t runCount = MaskToRuns(slots & ((1u << block->count) - 1), runs);
    rec.blockId = block->id;
    rec.batch = batch;
    rec.vertices = block->vertices.data();
    for (uint32_t r = 0; r < runCount; ++r) {
        const uint32_t len = runs[r][0], first = runs[r][1];
        const Slot& a = block->slots[first];
        const Slot& z = block->slots[first + len - 1];
        rec.first = a.first;
        rec.count = uint32_t(z.first) + z.count - a.first;
        // Each set pass bit sends its own record, with four passes to a group: bit 6 is group 1,
        // pass 2.
        for (uint32_t bit = 0; bit < 8; ++bit) {
            if (!((passBits >> bit) & 1))
                continue;
            rec.passGroup = bit / 4;
            rec.pass = bit % 4;
            if (sink)
                sink->DrawDecals(rec);
        }
        // Counted per run, not per pass. DrawProjected passes false so that slots already counted
        // by DrawLit aren't added again.
        if (countSlots)
            m_stats.slotsDrawn += len;
    }
    m_stats.draws += runCount;
}

// Takes the projectors for the current frame only, because the frame stamp is out of date after
// the next completed Draw. Any missing argument or a zero set id clears them all. The arrays are
// kept by pointer and read in DrawProjected, so they must live until then.
void DecalsSystem::SetReceiverProjectors(uint32_t id, uint32_t count, Texture* const* textures, const float* blocks,
                                         const float* colours, uint32_t setId)
{
    DecalReceiver* r = Receiver(id);
    if (!r)
        return;
    const bool usable = count && textures && blocks && colours && setId;
    r->projCount = usable ? std::min<uint32_t>(count, 3) : 0;
    r->projSamplers = usable ? textures : nullptr;
    r->projMatrices = usable ? blocks : nullptr;
    r->projColours = usable ? colours : nullptr;
    r->projSetId = usable ? setId : 0;
    r->projFrame = m_frameCounter;
}

void DecalsSystem::DrawProjected(const DecalSceneView& scene, DecalDrawSink* sink, uint32_t batch, Block* block)
{
    const DecalReceiver* sets[4];
    DrawGroups draws;
    uint32_t setCount = 0;
    for (const OwnerSet& o : block->owners) {
        const DecalReceiver* r = o.receiverId < m_receivers.size() ? &m_receivers[o.receiverId] : nullptr;
        if (!r || r->visibleFrame != m_frameCounter || r->projFrame != m_frameCounter || r->projSetId == 0 ||
            r->projCount == 0)
            continue;
        // One set per projector set of the frame: its arrays are shared by
        // every receiver it lights (the set id alone is the frame's).
        uint32_t s = 0;
        while (s < setCount && !(sets[s]->projSetId == r->projSetId && sets[s]->projMatrices == r->projMatrices))
            ++s;
        if (s == setCount) {
            if (setCount == 4)
                break;
            sets[setCount++] = r;
        }
        if (!draws.Add(r->passBits, s, o.mask))
            break;
    }
    if (draws.count == 0)
        return;
    // Each set has room for 3 projectors: 64 bytes of matrix, 16 of colour and a texture pointer
    // for each. The pointers start at setCount * 240 bytes, a multiple of 8, which keeps them
    // aligned within the scratch.
    const uint32_t matrixBytes = setCount * 3 * 64, colourBytes = setCount * 3 * 16;
    const uint32_t samplerBytes = setCount * 3 * uint32_t(sizeof(Texture*));
    auto* mem = scene.allocScratch ? static_cast<uint8_t*>(scene.allocScratch(matrixBytes + colourBytes + samplerBytes))
                                   : nullptr;
    if (!mem)
        return;  // no scratch this frame: the block's projected draws are skipped
    // Sets with fewer than 3 projectors leave zeros and null textures in the rest of their row.
    std::memset(mem, 0, matrixBytes + colourBytes + samplerBytes);
    auto* matrices = reinterpret_cast<float*>(mem);
    auto* colours = reinterpret_cast<float*>(mem + matrixBytes);
    auto* samplers = reinterpret_cast<Texture**>(mem + matrixBytes + colourBytes);
    for (uint32_t s = 0; s < setCount; ++s) {
        const uint32_t n = sets[s]->projCount;
        std::memcpy(matrices + s * 48, sets[s]->projMatrices, n * 64);
        std::memcpy(colours + s * 12, sets[s]->projColours, n * 16);
        std::memcpy(samplers + s * 3, sets[s]->projSamplers, n * sizeof(Texture*));
    }
    for (uint32_t g = 0; g < draws.count; ++g) {
        DecalDrawRecord rec;
        // The projector count goes into bits 29 and 30: 2 gives 0x40000000.
        rec.key = (sets[draws.groups[g].set]->projCount & 3) << 29;
        rec.keyMask = 0x60000000u;
        rec.setIndex = draws.groups[g].set;
        rec.projectors = {matrices, colours, samplers, setCount};
        QueueRuns(sink, batch, block, draws.groups[g].slots, draws.groups[g].passBits, rec, false);
    }
}

// With drawing switched off it returns before anything else: queued requests stay queued, nothing
// expires and the frame counter stands still. A null sink skips only the sink calls; building and
// expiry still run.
void DecalsSystem::Draw(const DecalSceneView& scene, DecalDrawSink* sink)
{
    if (cvars::g_drawDecals.GetInt() == 0)
        return;
    ProcessPendingRequests();
    BuildFrameDecals();
    m_stats.slotsDrawn = 0;
    m_stats.draws = 0;
    m_ringCounter = 0;
    const float now = m_gameTime;
    for (uint32_t bi = 0; bi < m_batches.size(); ++bi) {
        Batch& batch = m_batches[bi];
        Block* prev = nullptr;
        for (Block* block = batch.first; block;) {
            Block* next = block->next;
            // The newest timed decal of the block has expired, so all of them have. prev stays as
            // it is, since the block after this one now follows it.
            if (block->spawnTime[kDecalBlockSlots - 1] <= now - kDecalLifetime) {
                UnlinkBlock(batch, prev, block);
                block = next;
                continue;
            }
            int k = -1;
            // Slots are filled in time order, so the highest expired slot means that all below it
            // are expired too. The last slot is left out because its time speaks for the block.
            for (int s = int(kDecalBlockSlots) - 2; s >= 0; --s)
                if (block->spawnTime[s] <= now - kDecalLifetime) {
                    k = s;
                    break;
                }
            if (k >= 0) {
                // For k = 2 this is 0xFF & ~7 = 0xF8, which keeps slots 3 to 7.
                const uint32_t keep = 0xFFu & ~((2u << k) - 1);
                for (OwnerSet& o : block->owners) o.mask &= keep;
                std::erase_if(block->owners, [](const OwnerSet& o) { return o.mask == 0; });
                // Wiped so that the next frames don't find the same slots again.
                for (int s = 0; s <= k; ++s) block->spawnTime[s] = kDecalNoExpiry;
            }
            if (block->owners.empty()) {
                UnlinkBlock(batch, prev, block);
                block = next;
                continue;
            }
            DrawLit(scene, sink, bi, block);
            DrawProjected(scene, sink, bi, block);
            prev = block;
            block = next;
        }
    }
    // Frame decals, in description-group order.
    struct Pair {
        uint16_t group;
        uint8_t batch;
    };
    Pair pairs[kMaxFrameDecalBatches];
    // Reads the group from the key at the same index, so m_keys mustn't be cleared between
    // building and drawing the frame decals.
    for (uint32_t i = 0; i < m_frameRunCount; ++i) pairs[i] = {m_keys[m_frameRuns[i]].group, m_frameRuns[i]};
    std::stable_sort(pairs, pairs + m_frameRunCount, [](const Pair& a, const Pair& b) { return a.group < b.group; });
    for (uint32_t i = 0; i < m_frameRunCount; ++i) {
        const FrameEntry& e = m_frameEntries[pairs[i].batch];
        if (e.count == 0)
            continue;
        // The light, key and pass fields keep their defaults, as frame decals belong to no
        // receiver.
        DecalDrawRecord rec;
        rec.batch = pairs[i].batch;
        rec.vertices = m_frameVertices.data();
        rec.first = e.first;
        rec.count = e.count;
        if (sink)
            sink->DrawDecals(rec);
    }
    // Moves past this frame's visibility and projector marks, so receivers have to be marked again
    // before the next Draw.
    ++m_frameCounter;
}

namespace {
DecalsSystem* g_decals = nullptr;
}

DecalsSystem* GetDecalsSystem() { return g_decals; }

// Loads the descriptions only when the system is first created; later calls return the same one.
// After DestroyDecalsSystem a new call starts afresh.
DecalsSystem* CreateDecalsSystem()
{
    if (!g_decals) {
        g_decals = new DecalsSystem;
        g_decals->Descriptions().LoadFile("GameData\\decals.dat", true);
        VK2_INFO("DecalsSystem: %u decal descriptions", g_decals->DescriptionCount());
    }
    return g_decals;
}

void DestroyDecalsSystem()
{
    // Deleting null does nothing, so this may be called without a system or twice in a row.
    delete g_decals;
    g_decals = nullptr;
}

}  // namespace vk2::rend
