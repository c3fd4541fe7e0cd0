// Scene items: the item table with its free stack, linking item boxes into
// the leaves they overlap, and the per-view visibility flags.
#include "world/scene_item.h"

#include <cstring>

#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "render/model/render_entity.h"
#include "world/drawing/scene_lights.h"
#include "world/irradiance.h"
#include "world/scene.h"
#include "world/scene_visibility.h"
#include "world/zone_queries.h"

namespace vk2::rend::Scene {

namespace {

// The last index given out is 0xFFFE, so each one fits in 16 bits.
constexpr uint32_t kMaxItems = 0xFFFF;
// Has static storage because GetItemImageOffset returns a pointer to it.
const float kZeroOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Gives null for reserved, freed and out-of-table indices, which is how FreeItem and SetItemBounds
// ignore them. The pointer goes into a vector, so it must not be kept across an AllocItem, which
// may move the table.
SceneItem* LiveItem(uint16_t index) {
    SceneState& s = GetSceneState();
    if (index < kReservedItems || index >= s.items.size()) return nullptr;
    SceneItem& item = s.items[index];
    return item.notLive ? nullptr : &item;
}

// The link fields are overwritten without freeing anything, so the record must be unlinked
// already; FreeItem sees to that before an index can be reused.
void ResetRecord(SceneItem& item) {
    item.renderEntity = nullptr;
    item.lights = nullptr;
    item.homeNode = nullptr;
    item.shadowCaster = 0;
    item.notLive = 0;
    item.queryStamp = 0;
    item.maxViewDistSq = kLargestFloat;
    item.firstLink = kNoLink;
    item.linkCount = 0;
    item.bounds = SceneItem{}.bounds;
    // A reused record was seen by nobody yet, whatever its last owner was.
    item.frameStamp = 0;
    // The stamp alone is not enough: frameCounter also starts at 0, so only the empty mask keeps a
    // fresh record unseen in that frame.
    item.visibility = 0;
}

// Later entries move down, so the order is kept: taking 5 from {2, 5, 9} leaves {2, 9}. The
// changed mark is set only when the index was found.
bool RemoveFromList(LightIndexList& list, uint8_t index) {
    for (uint32_t i = 0; i < list.count && i < 4; ++i) {
        if (list.indices[i] != index) continue;
        for (uint32_t k = i; k + 1 < list.count; ++k) list.indices[k] = list.indices[k + 1];
        --list.count;
        list.changed = 1;
        return true;
    }
    return false;
}

// A full list drops the new index without setting the changed mark.
void AppendToList(LightIndexList& list, uint8_t index) {
    if (list.count >= 4) return;
    list.indices[list.count++] = index;
    list.changed = 1;
}

}  // namespace

// The old list against the lights of the item's leaves whose spheres reach
// its box: leavers go first, then newcomers, both in ascending order.
void RefreshItemLights(SceneItem& item) {
    if (!item.lights) return;
    LightIndexList& list = *item.lights;
    SceneState& s = GetSceneState();
    // Both lists become 32-bit masks with one bit per light slot, which makes the differences
    // simple bit operations and merges a light that several leaves share.
    uint32_t old = 0;
    for (uint32_t i = 0; i < list.count && i < 4; ++i)
        if (list.indices[i] < 32) old |= 1u << list.indices[i];
    uint32_t candidates = 0;
    uint16_t link = item.firstLink;
    // The walk ends at the link count as well as at the end of the chain, so a wrong chain can't
    // keep it running.
    for (uint32_t k = 0; k < item.linkCount && link != kNoLink && link < s.itemLinks.Size(); ++k) {
        const QuadTreeNode* leaf = s.itemLinks[link].leaf;
        if (leaf)
            for (uint32_t j = 0; j < leaf->lightCount && j < 4; ++j)
                if (leaf->lightSlots[j] < 32) candidates |= 1u << leaf->lightSlots[j];
        link = s.itemLinks[link].next;
    }
    // A leaf's light may be gone or may miss this particular box, so the candidates are narrowed
    // here to lights that reach the item.
    for (uint32_t i = 0; i < LightHighWater(); ++i) {
        if (!((candidates >> i) & 1u)) continue;
        const SceneLight* l = GetLight(i);
        if (!l || !LightReaches(*l, item.bounds)) candidates &= ~(1u << i);
    }
    // With the list {1, 4} and candidates {4, 6} the masks are 0x12 and 0x50: 0x02 leaves and 0x40
    // joins, giving {4, 6}. Removal goes first to make room among the four places. A light that
    // stays is not touched, so an unchanged list is not marked.
    for (uint32_t i = 0; i < 32; ++i)
        if (((old & ~candidates) >> i) & 1u) RemoveFromList(list, uint8_t(i));
    for (uint32_t i = 0; i < 32 && list.count < 4; ++i)
        if (((candidates & ~old) >> i) & 1u) AppendToList(list, uint8_t(i));
}

// Unlike LiveItem this also returns reserved and freed records. The pointer lasts only until the
// table grows or is reset.
SceneItem* GetItem(uint16_t index) {
    SceneState& s = GetSceneState();
    return index < s.items.size() ? &s.items[index] : nullptr;
}

uint32_t GetItemTableSize() { return uint32_t(GetSceneState().items.size()); }

// Reserved items need no special case, because ResetItems marks them as not live.
uint32_t CountLiveItems() {
    uint32_t n = 0;
    for (const SceneItem& item : GetSceneState().items) n += item.notLive ? 0 : 1;
    return n;
}

uint16_t AllocItem(uint8_t kind, bool hidden) {
    // Hidden wins over the kind. Kinds 1 to 4 share reserved records; kind 0 and kinds above 4 get
    // a record of their own.
    if (hidden) return 4;
    switch (kind) {
        case 0: break;
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 0;
        default: break;
    }
    SceneState& s = GetSceneState();
    uint16_t index;
    if (!s.freeItems.empty()) {
        // The index freed last is reused first, so an owner must not use an index after freeing
        // it: it may soon belong to another item.
        index = s.freeItems.back();
        s.freeItems.pop_back();
    } else {
        if (s.items.size() >= kMaxItems) {
            VK2_ERROR("Scene::AllocItem: the item table is full (%u items); item 0 given", kMaxItems);
            return 0;
        }
        index = uint16_t(s.items.size());
        SceneItem zeroed;
        zeroed.ownProjector = 0;
        s.items.push_back(zeroed);
    }
    ResetRecord(s.items[index]);
    return index;
}

void FreeItem(uint16_t index) {
    SceneItem* item = LiveItem(index);
    // A second free of the same index stops here, which keeps it from entering the free stack
    // twice and being given to two owners.
    if (!item) return;
    UnlinkItem(index);
    item->notLive = 1;
    GetSceneState().freeItems.push_back(index);
}

// Each link of the item's chain names a leaf and the node that stands for the item in that leaf's
// list. The walk takes the nodes out of the leaves, then the chain is freed whole. An item without
// links is only reset, so a repeated call does no harm.
void UnlinkItem(uint16_t index) {
    SceneState& s = GetSceneState();
    if (index >= s.items.size()) return;
    SceneItem& item = s.items[index];
    uint16_t link = item.firstLink;
    // The guard bounds the walk by the pool size, so a chain that loops back on itself still ends.
    for (uint32_t guard = 0; link != kNoLink && link < s.itemLinks.Size() && guard <= s.itemLinks.Size(); ++guard) {
        ItemLeafLink& l = s.itemLinks[link];
        if (l.leaf && l.leafNode != kNoLink && l.leafNode < s.leafLinks.Size()) {
            // The head moves on before the node is freed, while its next link can still be read.
            if (l.leaf->itemHead == l.leafNode) l.leaf->itemHead = s.leafLinks[l.leafNode].next;
            s.leafLinks.Free(l.leafNode);
        }
        l.leafNode = kNoLink;
        l.leaf = nullptr;
        if (l.next == link) break;
        link = l.next;
    }
    if (item.firstLink != kNoLink) s.itemLinks.FreeChain(item.firstLink);
    item.firstLink = kNoLink;
    item.linkCount = 0;
    item.homeNode = nullptr;
}

// Links the item into the leaves found below one node and returns how many. New links go after
// chainTail, so a caller can run several trees into one chain. The leaves are gathered in the
// shared resultList, which the next search overwrites.
uint32_t LinkItemUnderNode(uint16_t index, uint16_t* chainTail, QuadTreeNode** homeOut, QuadTreeNode* node) {
    SceneState& s = GetSceneState();
    if (homeOut) *homeOut = nullptr;
    if (!node || !s.resultList || index >= s.items.size()) return 0;
    const uint32_t found =
        QuadTreeNode::CollectLeavesByCellBox(node, s.items[index].bounds, s.resultList, homeOut);
    for (uint32_t i = 0; i < found; ++i) {
        QuadTreeNode* leaf = s.resultList[i];
        const uint16_t link = s.itemLinks.Alloc();
        if (link == kNoLink) {
            VK2_ERROR("Scene: the item link pool is full; item %u is linked into %u of %u leaves", index, i, found);
            // At this point i is the number of leaves already linked; those links stay in place
            // and the caller stores that count.
            return i;
        }
        const uint16_t leafLink = s.leafLinks.Alloc();
        if (leafLink == kNoLink) {
            // The two links are needed as a pair, so the item link just taken goes back when its
            // partner can't be had.
            s.itemLinks.FreeChain(link);
            VK2_ERROR("Scene: the leaf link pool is full; item %u is linked into %u of %u leaves", index, i, found);
            return i;
        }
        s.itemLinks.LinkAfter(link, *chainTail);
        *chainTail = link;
        LeafItemLink& li = s.leafLinks[leafLink];
        li.item = index;
        // At the front of the leaf's list.
        li.previous = kNoLink;
        li.next = leaf->itemHead;
        // Front insertion changes just the old head, whose backward link must now lead to the new
        // node.
        if (leaf->itemHead != kNoLink) s.leafLinks[leaf->itemHead].previous = leafLink;
        leaf->itemHead = leafLink;
        ItemLeafLink& il = s.itemLinks[link];
        il.leaf = leaf;
        il.leafNode = leafLink;
    }
    return found;
}

uint32_t LinkItemInZones(uint16_t index, uint32_t zoneMask, uint16_t* firstLinkOut, QuadTreeNode** homeOut) {
    SceneState& s = GetSceneState();
    uint16_t tail = kNoLink;
    uint32_t total = 0, homes = 0;
    QuadTreeNode* home = nullptr;
    for (uint32_t slot = 0; slot < uint32_t(kMaxSceneZones) && slot < s.zoneCount; ++slot) {
        // Bits of the mask are table slots, not zone indices: 0x5 visits slots 0 and 2.
        if (!((zoneMask >> slot) & 1u)) continue;
        QuadTreeNode* h = nullptr;
        total += LinkItemUnderNode(index, &tail, &h, s.zones[slot].zone->root);
        if (h) {
            ++homes;
            home = h;
        }
    }
    if (firstLinkOut) *firstLinkOut = s.itemLinks.FindHead(tail);
    // A home node is kept only when a single zone supplied one. SetItemBounds climbs from it
    // within one tree, which could not cover an item that lies in two zones.
    if (homeOut) *homeOut = homes == 1 ? home : nullptr;
    return total;
}

// The item must be unlinked first, since its first link is overwritten here. Zones are sought from
// the reference point; if that yields no leaf, the open zones reached by the box are tried. A
// result of 0 leaves the item in no leaf.
uint32_t RelinkItem(const Vec3& referencePoint, uint16_t index) {
    SceneState& s = GetSceneState();
    SceneItem& item = s.items[index];
    uint32_t set = 0;
    ReachBox(item.bounds, referencePoint, &set);
    uint32_t n = LinkItemInZones(index, set, &item.firstLink, &item.homeNode);
    item.linkCount = uint16_t(n);
    if (n == 0) {
        set = 0;
        ReachBoxOpenZones(item.bounds, &set);
        n = LinkItemInZones(index, set, &item.firstLink, &item.homeNode);
        item.linkCount = uint16_t(n);
    }
    return n;
}

// Tries the cheapest update first: keep the single leaf, then relink below an ancestor of the home
// node, then search the zones again. The first two need a home node and a box that crosses no
// portal of its zone.
void SetItemBounds(const BoundingBox& bounds, uint16_t index, const Vec3& referencePoint) {
    SceneItem* item = LiveItem(index);
    if (!item) return;
    SceneState& s = GetSceneState();
    item->bounds = bounds;
    auto lightsAndIrradiance = [&] {
        if (item->lights) {
            UpdateItemIrradiance(*item);
            RefreshItemLights(*item);
        }
    };
    if (item->homeNode) {
        bool crosses = false;
        const SceneZone* zone = item->homeNode->zone;
        const int slot = zone ? FindZoneSlot(zone->index) : -1;
        if (slot >= 0) {
            const ZoneSlot& z = s.zones[slot];
            // The portal's plane and its bounding sphere must both answer for the box to count as
            // crossing; it may then reach into the next zone, which a search of this tree alone
            // would miss.
            for (uint32_t i = 0; i < z.portalCount && !crosses; ++i) {
                const ScenePortal& p = z.portals[i];
                crosses = ClassifyBoxPlane(bounds, p.polygon) != 0 && BoxOverlapsSphere(bounds, p.centroid, p.radius);
            }
        }
        if (!crosses) {
            if (item->linkCount == 1 && item->firstLink != kNoLink) {
                const QuadTreeNode* leaf = s.itemLinks[item->firstLink].leaf;
                // The box still fits in its only leaf, so the links stay valid and just the
                // lighting is brought up to date.
                if (leaf && BoxContains(leaf->cellBox, bounds)) {
                    if (item->lights) {
                        UpdateItemIrradiance(*item);
                        if (leaf->lightCount) RefreshItemLights(*item);
                    }
                    return;
                }
            }
            // Climbs to the lowest ancestor that holds the whole box. The node is picked before
            // UnlinkItem, which clears homeNode. If not even the root holds the box, the full
            // search below takes over.
            QuadTreeNode* node = item->homeNode;
            while (node && !BoxContains(node->cellBox, bounds)) node = node->parent;
            if (node) {
                UnlinkItem(index);
                uint16_t tail = kNoLink;
                QuadTreeNode* home = nullptr;
                const uint32_t n = LinkItemUnderNode(index, &tail, &home, node);
                if (n) {
                    item->firstLink = s.itemLinks.FindHead(tail);
                    item->homeNode = home;
                    item->linkCount = uint16_t(n);
                    lightsAndIrradiance();
                    return;
                }
                if (tail != kNoLink) UnlinkItem(index);
            }
        }
    }
    UnlinkItem(index);
    RelinkItem(referencePoint, index);
    lightsAndIrradiance();
}

bool IsItemVisible(uint16_t index, uint32_t viewBits) {
    SceneState& s = GetSceneState();
    if (index >= s.items.size()) return false;
    const SceneItem& item = s.items[index];
    if (item.notLive && index >= kReservedItems) return false;
    // The stamp makes flags expire by themselves: once frameCounter moves on, an old mask no
    // longer counts and needs no clearing.
    return item.frameStamp == s.frameCounter && (item.visibility & viewBits) != 0;
}

const float* GetItemImageOffset(uint32_t view, uint16_t index) {
    SceneState& s = GetSceneState();
    if (view != 0 || index >= s.items.size()) return kZeroOffset;
    // The low four bits are the images of view 0. A mask of 0110 has one trailing zero and selects
    // image 1. An empty mask is turned away before the count, as it has no lowest bit.
    const uint32_t bits = s.items[index].visibility & 0xFu;
    if (!bits || s.items[index].frameStamp != s.frameCounter) return kZeroOffset;
    return s.workingViews.imageOffsets[CountTrailingZeros(bits)];
}

void SetItemVisible(uint16_t index, uint32_t bits) {
    SceneState& s = GetSceneState();
    if (index >= s.items.size()) return;
    SceneItem& item = s.items[index];
    const Vec3 centre = (item.bounds.min + item.bounds.max) * 0.5f;
    // Compares squared distances, which avoids a root; an item exactly at its limit is not
    // flagged.
    if ((centre - TraversalCameraPosition()).LengthSq() >= item.maxViewDistSq) return;
    // The first flag of a frame replaces the old mask and later ones add to it: 0x1 and then 0x10
    // in one frame give 0x11.
    if (item.frameStamp == s.frameCounter)
        item.visibility |= bits;
    else
        item.visibility = bits;
    item.frameStamp = s.frameCounter;
}

void SetCubemapOrigin(const Vec3& point) {
    SceneState& s = GetSceneState();
    s.cubemapOrigin = point;
    // This stamp is the kernel clock's frame count, not the scene's frameCounter that items use,
    // so the two must not be compared.
    s.cubemapStamp = GetKernelClock().frameCount;
}

void UpdateItemIrradiance(SceneItem& item) {
    if (!item.renderEntity) return;
    SceneState& s = GetSceneState();
    const Vec3 centre = (item.bounds.min + item.bounds.max) * 0.5f;
    const int slot = LocateZone(centre);
    // With the centre in no zone there is nothing to sample, and the entity keeps its present
    // irradiance.
    if (slot < 0) return;
    IrradianceProbe sample;
    if (!SceneZone::SampleIrradiance(*s.zones[slot].zone, centre, &sample)) {
        // Outside the grid only the blend time moves: the entity blends
        // toward what it holds.
        std::memcpy(&sample, item.renderEntity->Irradiance(), sizeof sample);
    }
    item.renderEntity->BlendIrradiance(&sample.v[0][0]);
}

// Both pools are emptied without visiting the leaves, so no leaf should still list an item when
// this is called.
void ResetItems() {
    SceneState& s = GetSceneState();
    s.items.clear();
    s.freeItems.clear();
    s.itemLinks.Reset();
    s.leafLinks.Reset();
    for (int i = 0; i < kReservedItems; ++i) {
        SceneItem item;
        item.ownProjector = 0;
        item.notLive = 1;
        s.items.push_back(item);
    }
    // By the layout of 4 v + i, item 1 has view 0, item 2 view 1 and item 3 both, each through
    // image 0. Items 0 and 4 keep an empty mask.
    static constexpr uint32_t kMasks[3] = {0x01, 0x10, 0x11};
    for (int i = 1; i <= 3; ++i) {
        SceneItem& item = s.items[i];
        item.bounds = {{0, 0, 0}, {0, 0, 0}};
        // A squared distance, so the limit is 1e8 units.
        item.maxViewDistSq = 1e16f;
        item.visibility = kMasks[i - 1];
        item.frameStamp = s.frameCounter;
    }
}

void ShutdownItems() {
    SceneState& s = GetSceneState();
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<SceneItem>().swap(s.items);
    std::vector<uint16_t>().swap(s.freeItems);
    s.itemLinks.Clear();
    s.leafLinks.Clear();
}

// Items linked last come first, as LinkItemUnderNode inserts at the front. Those beyond room are
// left out, and a null leaf gives 0.
uint32_t GetLeafItems(const QuadTreeNode* leaf, uint16_t* out, uint32_t room) {
    SceneState& s = GetSceneState();
    uint32_t n = 0;
    for (uint16_t link = leaf ? leaf->itemHead : kNoLink; link != kNoLink && link < s.leafLinks.Size() && n < room;
         link = s.leafLinks[link].next)
        out[n++] = s.leafLinks[link].item;
    return n;
}

}  // namespace vk2::rend::Scene
