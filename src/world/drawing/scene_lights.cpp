// The light table, linking light spheres into leaves and items, and the
// light-constant pool.
#include "world/drawing/scene_lights.h"

#include <cmath>
#include <vector>

#include "core/kernel/logger.h"
#include "render/model/model_materials.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "world/scene.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

// Light slots are handed out from two sources: freeStack holds the indices given back, and
// highWater is the first index never used since the last reset. An index below highWater is
// therefore either active or on the stack. The same index is what leaves and items store, so it
// must stay valid while they hold it.
struct LightTable {
    SceneLight lights[kMaxSceneLights];
    uint8_t freeStack[kMaxSceneLights] = {};
    uint32_t freeCount = 0;
    uint32_t highWater = 0;
    uint32_t inUse = 0;
};

LightTable& Table() {
    static LightTable table;
    return table;
}

// Shared by every pass over item lists. It is advanced before use, so the first stamp handed out
// is 1.
uint32_t g_queryStamp = 0;

// Blocks sit in chunks that never move, so a receiver may keep a plain pointer to its block. Free
// blocks are chained through their own next field, and inUse counts those taken and not yet
// returned.
struct ConstantsPool {
    std::vector<LightBlock*> chunks;
    LightBlock* free = nullptr;
    uint32_t inUse = 0;
};

ConstantsPool& Pool() {
    static ConstantsPool pool;
    return pool;
}

bool Finite(const SceneLightRecord& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.outerRadius);
}

Vec3 Centre(const SceneLightRecord& r) { return {r.x, r.y, r.z}; }

// The leaves the light's sphere reaches, written into the scene's result
// list: from its home node, or from the zone roots when fresh (or homeless).
uint32_t QueryLeaves(SceneLight& light, bool fresh, QuadTreeNode** hint) {
    SceneState& s = GetSceneState();
    if (hint) *hint = nullptr;
    const SceneLightRecord& r = light.record;
    if (!s.resultList || !Finite(r) || !(r.outerRadius >= 0.001f)) return 0;
    // The home node is only good for the sphere it was found with. A light that has moved or grown
    // may reach leaves outside that subtree, which is why Link asks for a fresh query.
    if (!fresh && light.homeNode)
        return QuadTreeNode::CollectLeavesBySphere(light.homeNode, Centre(r), r.outerRadius, s.resultList, hint);
    return Scene::QueryLeavesBySphere(Centre(r), r.outerRadius, s.resultList, hint);
}

// Drops the first match and closes the gap, keeping the order of the rest: removing 7 from {3, 7,
// 9} leaves {3, 9} with a count of 2. The changed mark is set only when something was removed.
bool ListRemove(LightIndexList& list, uint8_t index) {
    for (uint32_t i = 0; i < list.count && i < 4; ++i) {
        if (list.indices[i] != index) continue;
        for (uint32_t k = i; k + 1 < list.count; ++k) list.indices[k] = list.indices[k + 1];
        --list.count;
        list.changed = 1;
        return true;
    }
    return false;
}

// A list that already holds four lights refuses the fifth and keeps its changed mark as it was.
// Link ignores the result, so such a light still lights the leaf but not that item.
bool ListAppend(LightIndexList& list, uint8_t index) {
    if (list.count >= 4) return false;
    list.indices[list.count++] = index;
    list.changed = 1;
    return true;
}

// Calls f(item) once for every item with a light list in the leaves.
template <class F>
void ForEachLitItem(QuadTreeNode* const* leaves, uint32_t n, F&& f) {
    SceneState& s = GetSceneState();
    const uint32_t stamp = Scene::NextQueryStamp();
    for (uint32_t i = 0; i < n; ++i) {
        for (uint16_t link = leaves[i]->itemHead; link != kNoLink && link < s.leafLinks.Size();
             link = s.leafLinks[link].next) {
            const uint16_t index = s.leafLinks[link].item;
            if (index >= s.items.size()) continue;
            SceneItem& item = s.items[index];
            if (!item.lights || item.queryStamp == stamp) continue;
            item.queryStamp = stamp;
            f(item);
        }
    }
}

// Links a light into leaves first and items second. It expects the light to be active and not
// linked yet, since it appends without looking for an existing entry.
void Link(uint8_t index) {
    SceneLight& light = Table().lights[index];
    QuadTreeNode* hint = nullptr;
    const uint32_t n = QueryLeaves(light, true, &hint);
    light.homeNode = hint;
    QuadTreeNode** leaves = GetSceneState().resultList;
    for (uint32_t i = 0; i < n; ++i) {
        QuadTreeNode* leaf = leaves[i];
        // Linking is all or nothing. If the third leaf found is full, the light is taken out of
        // the first two again and no item is touched, though the light itself stays active in the
        // table.
        if (leaf->lightCount >= 4) {
            // A full leaf: the light is linked nowhere.
            for (uint32_t k = 0; k < i; ++k) QuadTreeNode::RemoveLight(leaves[k], index);
            return;
        }
        leaf->lightSlots[leaf->lightCount++] = index;
        leaf->lightsDirty = 1;
    }
    ForEachLitItem(leaves, n, [&](SceneItem& item) {
        if (LightReaches(light, item.bounds)) ListAppend(*item.lights, index);
    });
}

// Must run while the record still holds the sphere that was linked, because the leaves to clean
// are found by repeating that query. Leaves and items that do not hold the index are left
// unchanged, so it also works for a light that Link gave up on.
void Unlink(uint8_t index) {
    SceneLight& light = Table().lights[index];
    const uint32_t n = QueryLeaves(light, false, nullptr);
    QuadTreeNode** leaves = GetSceneState().resultList;
    for (uint32_t i = 0; i < n; ++i) QuadTreeNode::RemoveLight(leaves[i], index);
    ForEachLitItem(leaves, n, [&](SceneItem& item) { ListRemove(*item.lights, index); });
}

SceneLight* Active(uint32_t index) {
    if (index >= kMaxSceneLights) return nullptr;
    SceneLight& light = Table().lights[index];
    return light.active ? &light : nullptr;
}

// Copies only the fields whose bits are set and leaves the others alone. Flags of 12, for
// instance, take the outer radius (4) and the diffuse colour (8).
void CopyFields(SceneLightRecord& r, const LightDesc& d, uint32_t flags) {
    using namespace LightUpdateFlags;
    if (flags & kPosition) {
        r.x = d.position.x;
        r.y = d.position.y;
        r.z = d.position.z;
    }
    if (flags & kInnerRadius) r.innerRadius = d.innerRadius;
    if (flags & kOuterRadius) r.outerRadius = d.outerRadius;
    if (flags & kDiffuseColor) r.colour1 = d.diffuseColor;
    if (flags & kSpecularColor) r.colour2 = d.specularColor;
    if (flags & kIntensity) r.intensity = d.intensity;
}

}  // namespace

// Link depends on the active test here: a light must be marked active before it is linked, or no
// item would accept it.
bool LightReaches(const SceneLight& light, const BoundingBox& box) {
    const SceneLightRecord& r = light.record;
    return light.active && Finite(r) && r.outerRadius >= 0.001f && BoxOverlapsSphere(box, Centre(r), r.outerRadius);
}

void QuadTreeNode::RemoveLight(QuadTreeNode* leaf, uint8_t slot) {
    if (!leaf) return;
    // The count is capped at the four slots, so the loops below cannot read past the array
    // whatever the leaf holds.
    const uint32_t n = leaf->lightCount < 4 ? leaf->lightCount : 4;
    for (uint32_t i = 0; i < n; ++i) {
        if (leaf->lightSlots[i] != slot) continue;
        for (uint32_t k = i; k + 1 < n; ++k) leaf->lightSlots[k] = leaf->lightSlots[k + 1];
        leaf->lightCount = uint8_t(n - 1);
        leaf->lightsDirty = 1;
        return;
    }
}

// Brings the leaf's constant block and its instances' light pin into line with its light slots.
// The block is taken with the first light, refilled in place while any remain, and returned with
// the last, so an unlit leaf holds none.
void QuadTreeNode::UpdateLightConstants(QuadTreeNode* leaf) {
    if (!leaf) return;
    const uint32_t n = leaf->lightCount < 4 ? leaf->lightCount : 4;
    auto* block = static_cast<LightBlock*>(leaf->lightBlock);
    if (n > 0 && !block) {
        block = Scene::TakeLightConstants();
        leaf->lightBlock = block;
        // Instances are bound only when the block is taken; later refills reach them through the
        // same pointer.
        for (uint32_t k = 0; k < leaf->partCount; ++k)
            if (leaf->instances && leaf->instances[k]) BindLightBlock(leaf->instances[k], block);
    } else if (n == 0 && block) {
        Scene::ReturnLightConstants(block);
        leaf->lightBlock = block = nullptr;
    }
    if (block) {
        // Entries stay null for unused slots and for a slot whose light is no longer active.
        const SceneLightRecord* lights[4] = {};
        for (uint32_t j = 0; j < n; ++j) {
            const SceneLight* l = Scene::GetLight(leaf->lightSlots[j]);
            lights[j] = l ? &l->record : nullptr;
        }
        FillLightBlock(*block, lights, int(n), false);
    }
    for (uint32_t k = 0; k < leaf->partCount; ++k) {
        MaterialInstance* instance = leaf->instances ? leaf->instances[k] : nullptr;
        if (!instance) continue;
        const uint32_t word = SetPin(n, kPinLight, instance->pinWord);
        // The stamp is touched only when the pin word really differs, so an instance whose light
        // count stayed the same keeps its stamp.
        if (word != instance->pinWord) {
            instance->pinWord = word;
            instance->stamp = 255;
        }
    }
    leaf->lightsDirty = 0;
}

namespace Scene {

uint32_t NextQueryStamp() { return ++g_queryStamp; }

// Reuses the index freed last before opening a new one. The returned index is valid even when Link
// found no leaf or gave up on a full one.
uint8_t AddLight(const LightDesc& desc) {
    LightTable& t = Table();
    uint8_t index;
    if (t.freeCount > 0) {
        index = t.freeStack[--t.freeCount];
    } else if (t.highWater < kMaxSceneLights) {
        index = uint8_t(t.highWater++);
    } else {
        VK2_ERROR("Scene::AddLight: all %u lights are in use; the light is refused", kMaxSceneLights);
        return kNoLight;
    }
    SceneLight& light = t.lights[index];
    light.record = SceneLightRecord{};
    // 63 is the sum of the six update flags (1 + 2 + 4 + 8 + 16 + 32), so every field is taken.
    CopyFields(light.record, desc, 63);
    light.homeNode = nullptr;
    light.active = 1;
    ++t.inUse;
    Link(index);
    return index;
}

void UpdateLight(uint8_t index, const LightDesc& desc, uint32_t flags) {
    SceneLight* light = Active(index);
    if (!light) return;
    // Only position and outer radius change what the sphere reaches. Other fields leave the links
    // as they are and just mark the receivers.
    const bool relink = (flags & (LightUpdateFlags::kPosition | LightUpdateFlags::kOuterRadius)) != 0;
    // The order matters: unlink with the old sphere, then copy, then link with the new one.
    // Copying first would leave the index behind in leaves that only the old sphere reached.
    if (relink) Unlink(index);
    CopyFields(light->record, desc, flags);
    if (relink) {
        Link(index);
        return;
    }
    const uint32_t n = QueryLeaves(*light, false, nullptr);
    QuadTreeNode** leaves = GetSceneState().resultList;
    for (uint32_t i = 0; i < n; ++i) leaves[i]->lightsDirty = 1;
    ForEachLitItem(leaves, n, [](SceneItem& item) { item.lights->changed = 1; });
}

void RemoveLight(uint8_t index) {
    SceneLight* light = Active(index);
    if (!light) return;
    Unlink(index);
    light->active = 0;
    light->homeNode = nullptr;
    LightTable& t = Table();
    // The stack cannot overflow: an index is pushed only while its light is active, so no index is
    // on it twice.
    t.freeStack[t.freeCount++] = index;
    --t.inUse;
}

const SceneLight* GetLight(uint32_t index) { return Active(index); }

// An inactive index gives a default description, all zero, which cannot be told from a light with
// zero fields.
LightDesc GetLightDesc(uint8_t index) {
    LightDesc d;
    if (const SceneLight* l = Active(index)) {
        const SceneLightRecord& r = l->record;
        d.position = {r.x, r.y, r.z};
        d.innerRadius = r.innerRadius;
        d.outerRadius = r.outerRadius;
        d.diffuseColor = r.colour1;
        d.specularColor = r.colour2;
        d.intensity = r.intensity;
    }
    return d;
}

uint32_t CountLights() { return Table().inUse; }
uint32_t LightHighWater() { return Table().highWater; }

// The next query of each light then starts from the zone roots instead of following a pointer into
// a zone that has gone.
void ForgetLightHomes() {
    for (SceneLight& l : Table().lights) l.homeNode = nullptr;
}

// Only the table is replaced; index lists held by leaves and items are not touched here.
void ResetLights() { Table() = LightTable{}; }

// Grows the pool when the chain is empty, so the caller always gets a block. Its contents may be
// left from an earlier user; only next is cleared.
LightBlock* TakeLightConstants() {
    ConstantsPool& p = Pool();
    if (!p.free) GrowLightConstantsPool();
    LightBlock* block = p.free;
    p.free = block->next;
    block->next = nullptr;
    ++p.inUse;
    return block;
}

// The block goes to the head of the chain and is the next one handed out. Null is ignored, but a
// block must be returned only once, or the chain would loop.
void ReturnLightConstants(LightBlock* block) {
    if (!block) return;
    ConstantsPool& p = Pool();
    block->next = p.free;
    p.free = block;
    --p.inUse;
}

void GrowLightConstantsPool() {
    ConstantsPool& p = Pool();
    // Within the new chunk each block points to the following one, and block 511 points to
    // whatever was free before, so growing loses no free block.
    auto* chunk = new LightBlock[kLightBlocksPerGrowth]();
    for (uint32_t i = 0; i < kLightBlocksPerGrowth; ++i)
        chunk[i].next = i + 1 < kLightBlocksPerGrowth ? &chunk[i + 1] : p.free;
    p.free = chunk;
    p.chunks.push_back(chunk);
}

uint32_t LightConstantsPoolSize() { return uint32_t(Pool().chunks.size()) * kLightBlocksPerGrowth; }
uint32_t LightConstantsInUse() { return Pool().inUse; }

// Deletes the chunks whole, including blocks still taken, so no receiver may use its block pointer
// afterwards.
void FreeLightConstantsPool() {
    ConstantsPool& p = Pool();
    for (LightBlock* chunk : p.chunks) delete[] chunk;
    p.chunks.clear();
    p.free = nullptr;
    p.inUse = 0;
}

}  // namespace Scene

}  // namespace vk2::rend
