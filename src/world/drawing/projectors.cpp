// The frame's projector list and the projector pass.
#include "world/drawing/projectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "render/camera/camera.h"
#include "render/model/render_entity.h"
#include "render/texture/texture_ref.h"
#include "world/drawing/frame_scratch.h"
#include "world/drawing/scene_lights.h"
#include "world/scene.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

// The list fills through AddProjector and lasts until it is cleared, while the sets are rebuilt by
// each pass. The work arrays are refilled for every reached zone and are members so that their
// capacity is kept. litItems and itemMasks run in parallel: entry i of one belongs to entry i of
// the other.
struct ProjectorState {
    std::vector<Projector> list;
    ProjectorCounters counters;
    std::vector<ProjectorSet> sets;
    // Work arrays of the pass.
    std::vector<uint32_t> leafMasks;
    std::vector<QuadTreeNode*> litLeaves;
    std::vector<uint16_t> litItems;
    std::vector<uint32_t> itemMasks;
    std::vector<uint32_t> combos;
};

ProjectorState& P() {
    static ProjectorState state;
    return state;
}

bool Finite(float v) { return std::isfinite(v); }

// The view mask counts only when the node was stamped this frame; an older stamp means the mask is
// left over from an earlier frame.
bool Visible0(const QuadTreeNode* n) {
    return n->frameStamp == GetSceneState().frameCounter && (n->viewMask & 1u);
}

// Marks the leaves below node that projector j reaches.
void Walk(QuadTreeNode* node, Frustum& frustum, uint32_t bit, uint32_t firstLeaf) {
    if (!node || !Visible0(node)) return;
    // Classifying a box can narrow the plane mask for the nodes below it. The mask is put back
    // before returning, or the next sibling would be tested against too few planes.
    const uint32_t saved = frustum.planeMask;
    if (frustum.ClassifyBoxNarrow(node->contentBox) != kBoxOutside) {
        if (node->isLeaf) {
            ProjectorState& p = P();
            // Leaf ids of a zone are made relative to its first leaf: with firstLeaf 40, leaf 43
            // uses entry 3. An id below firstLeaf wraps to a huge unsigned value and fails the
            // size check.
            const uint32_t k = uint32_t(node->leafId) - firstLeaf;
            if (k < p.leafMasks.size()) {
                // The leaf is listed only when its mask is still zero, so several projectors
                // reaching it add bits but no second entry.
                if (!p.leafMasks[k]) p.litLeaves.push_back(node);
                p.leafMasks[k] |= bit;
            }
        } else {
            for (uint32_t c = 0; c < node->childCount; ++c) Walk(node->children[c], frustum, bit, firstLeaf);
        }
    }
    frustum.planeMask = saved;
}

// The set of the mask from the frame scratch; null when it has no room.
bool BuildSet(uint32_t mask, const std::vector<uint16_t>& visibleToList, ProjectorSet* out) {
    ProjectorState& p = P();
    uint32_t k = 0;
    // Counts the set bits, as m &= m - 1 clears the lowest one each time: mask 13 (binary 1101)
    // goes to 12, 8 and 0, giving k = 3.
    for (uint32_t m = mask; m; m &= m - 1) ++k;
    auto* textures = static_cast<Texture**>(Scene::AllocFrameScratch(uint32_t(k * sizeof(Texture*))));
    auto* blocks = static_cast<float*>(Scene::AllocFrameScratch(k * 64));
    auto* colours = static_cast<float*>(Scene::AllocFrameScratch(k * 16));
    if (!textures || !blocks || !colours) return false;
    uint32_t i = 0;
    // Bit j names a visible projector, while i packs the chosen ones without gaps. Mask 5 writes
    // projector bit 0 to entry 0 and bit 2 to entry 1.
    for (uint32_t j = 0; j < 32; ++j) {
        if (!((mask >> j) & 1u)) continue;
        const Projector& pr = p.list[visibleToList[j]];
        textures[i] = pr.texture;
        // Each block is 16 floats: the 12 of texMatrix, then the 4 of projParams from float 12 on.
        std::memcpy(blocks + 16 * i, pr.texMatrix, 48);
        std::memcpy(blocks + 16 * i + 12, pr.projParams, 16);
        // The packed colour has alpha in its top byte and is stored as red, green, blue, alpha
        // from 0 to 1. For example, 0xFF8000FF gives about (0.5, 0, 1, 1).
        colours[4 * i + 0] = float((pr.color >> 16) & 255) / 255.0f;
        colours[4 * i + 1] = float((pr.color >> 8) & 255) / 255.0f;
        colours[4 * i + 2] = float(pr.color & 255) / 255.0f;
        colours[4 * i + 3] = float(pr.color >> 24) / 255.0f;
        ++i;
    }
    *out = {mask, k, textures, blocks, colours};
    return true;
}

}  // namespace

namespace Scene {

int32_t AddProjector(Texture* texture, const Matrix44& transform, const Vec3& apex, float fov, float aspect,
                     float nearDist, float farDist, uint32_t color) {
    bool finite = Finite(fov) && Finite(aspect) && Finite(nearDist) && Finite(farDist);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) finite = finite && Finite(transform.m[r][c]);
    for (int a = 0; a < 3; ++a) finite = finite && Finite(apex[a]);
    // Both ends of the fov range are refused because the half-angle tangent is 0 at one and grows
    // without bound at the other. Requiring far above near keeps the divisions by their difference
    // valid.
    if (!finite || !(fov > 0.0f && fov < 3.14159265f) || !(aspect > 0.0f) || !(nearDist >= 0.0f) ||
        !(farDist > nearDist))
        return -1;
    Projector pr;
    pr.tanHalfFov = std::tan(fov * 0.5f);
    pr.aspect = aspect;
    pr.nearDist = nearDist;
    pr.farDist = farDist;
    pr.texture = texture;
    // Taken only after the checks have passed, so a refused projector leaves no reference behind.
    // ClearProjectors gives it back.
    if (texture) AddTextureRef(texture);
    pr.color = color;
    const Vec3 right = transform.GetRow(0), up = transform.GetRow(1), forward = transform.GetRow(2);
    pr.nearCenter = apex + forward * nearDist;
    const Vec3 farCenter = apex + forward * farDist;
    const float fx = farDist * pr.tanHalfFov * aspect, fy = farDist * pr.tanHalfFov;
    const float nx = nearDist * pr.tanHalfFov * aspect, ny = nearDist * pr.tanHalfFov;
    static constexpr float kSigns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Starts inside out, so the first corner sets both the minimum and the maximum.
    BoundingBox box{{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    auto extend = [&](const Vec3& p) {
        for (int a = 0; a < 3; ++a) {
            box.min[a] = std::min(box.min[a], p[a]);
            box.max[a] = std::max(box.max[a], p[a]);
        }
    };
    for (int i = 0; i < 4; ++i) {
        const Vec3 farCorner = farCenter + right * (kSigns[i][0] * fx) + up * (kSigns[i][1] * fy);
        // Far corners are kept relative to nearCenter, the point passed along with them to the
        // portal query.
        pr.farCornerOffsets[i] = farCorner - pr.nearCenter;
        extend(farCorner);
        // With nearDist 0 the four near corners all fall on the apex, which the box then still
        // includes.
        extend(pr.nearCenter + right * (kSigns[i][0] * nx) + up * (kSigns[i][1] * ny));
    }
    pr.bounds = box;
    pr.frustum.SetPerspective(apex, Matrix44::Transpose(transform), fov, aspect, nearDist, farDist);
    Matrix44 placed = transform;
    placed.SetTranslation(apex);
    placed.m[3][3] = 1.0f;
    // Transposing lets the three copied rows carry the apex in their fourth column; the constant
    // last row is left out.
    const Matrix44 t = Matrix44::Transpose(placed);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) pr.texMatrix[4 * r + c] = t.m[r][c];
    // Scales a sideways offset divided by depth to the range -0.5 to 0.5. With tanHalfFov 1 and
    // aspect 2 the factor is 0.25, and the edge at depth 10 is 20 units out: 20 / 10 * 0.25 = 0.5.
    pr.projParams[0] = 0.5f / pr.tanHalfFov / aspect;
    pr.projParams[1] = 0.5f / pr.tanHalfFov;
    // The last two values map depth to 0 at near and 1 at far. For near 2 and far 10 they are
    // 0.125 and -0.25, so depth 6 gives 0.5.
    pr.projParams[2] = 1.0f / (farDist - nearDist);
    pr.projParams[3] = -nearDist / (farDist - nearDist);
    P().list.push_back(pr);
    // The index holds until the list is next cleared, and is the numbering that ownProjector is
    // compared with.
    return int32_t(P().list.size()) - 1;
}

void ClearProjectors() {
    ProjectorState& p = P();
    for (Projector& pr : p.list)
        if (pr.texture) ReleaseTexture(pr.texture);
    p.list.clear();
}

void ResetProjectors() {
    ClearProjectors();
    P().counters = {};
    P().sets.clear();
}

const std::vector<Projector>& GetProjectors() { return P().list; }
const ProjectorCounters& GetProjectorCounters() { return P().counters; }
const std::vector<ProjectorSet>& GetProjectorSets() { return P().sets; }

void ApplyProjectors() {
    ProjectorState& p = P();
    // Dropped before the early return, so a pass that is switched off or has no projectors leaves
    // no sets from the last one.
    p.sets.clear();
    if (!cvars::g_drawProjectors.GetInt() || p.list.empty()) return;
    SceneState& s = GetSceneState();
    p.counters = {uint32_t(p.list.size()), 0, 0, 0};
    uint32_t visibleZones = 0;
    // Zones are tracked as bits of a 32-bit mask, hence the limit of 32 here and in the loop
    // below.
    for (uint16_t i = 0; i < s.zoneCount && i < 32; ++i)
        if (s.zones[i].zone->root && Visible0(s.zones[i].zone->root)) visibleZones |= 1u << i;

    Camera* camera = s.currentCamera ? s.currentCamera : &s.ownCamera;
    std::vector<uint16_t> visibleToList;
    uint32_t reachedZones = 0;
    // A projector's place in visibleToList becomes its bit in every mask, so the loop stops at 32
    // visible ones; later ones in the list are left out of this pass.
    for (size_t i = 0; i < p.list.size() && visibleToList.size() < kMaxVisibleProjectors; ++i) {
        Projector& pr = p.list[i];
        // A dirty camera has its frustum rebuilt before the first box is tested against it.
        if (camera->dirty) {
            camera->dirty = 0;
            camera->UpdateFrustum();
        }
        if (camera->frustum.ClassifyBox(pr.bounds) == kBoxOutside) continue;
        uint32_t set = 0;
        ReachBoxThroughPortals(pr.bounds, pr.nearCenter, &set, pr.farCornerOffsets);
        ReachBoxOpenZones(pr.bounds, &set);
        // Both queries add to one zone mask, which is then cut to zones with a visible root. A
        // projector that reaches only unseen zones takes up no bit.
        set &= visibleZones;
        if (!set) continue;
        visibleToList.push_back(uint16_t(i));
        reachedZones |= set;
    }
    p.counters.visible = uint32_t(visibleToList.size());
    if (visibleToList.empty()) return;
    // One stamp serves the whole pass, so an item linked from several leaves, even in different
    // zones, is handled once.
    const uint32_t stamp = NextQueryStamp();
    const uint32_t visibleCount = uint32_t(visibleToList.size());

    for (uint16_t zi = 0; zi < s.zoneCount && zi < 32; ++zi) {
        if (!((reachedZones >> zi) & 1u)) continue;
        QuadTreeNode* root = s.zones[zi].zone->root;
        if (!root) continue;
        const uint32_t firstLeaf = root->leafId;
        // A root that is itself a leaf gives a range of one.
        const uint32_t lastLeaf = root->isLeaf ? root->leafId : root->lastLeafId;
        p.leafMasks.assign(lastLeaf >= firstLeaf ? lastLeaf - firstLeaf + 1 : 0, 0u);
        p.litLeaves.clear();
        p.litItems.clear();
        p.itemMasks.clear();
        for (uint32_t j = 0; j < visibleCount; ++j) {
            Frustum& f = p.list[visibleToList[j]].frustum;
            const uint32_t saved = f.planeMask;
            Walk(root, f, 1u << j, firstLeaf);
            f.planeMask = saved;
        }
        for (QuadTreeNode* leaf : p.litLeaves) {
            for (uint16_t link = leaf->itemHead; link != kNoLink && link < s.leafLinks.Size();
                 link = s.leafLinks[link].next) {
                const uint16_t index = s.leafLinks[link].item;
                if (index >= s.items.size()) continue;
                SceneItem& item = s.items[index];
                if (!item.renderEntity || item.frameStamp != s.frameCounter || !(item.visibility & 0xFu) ||
                    item.queryStamp == stamp)
                    continue;
                item.queryStamp = stamp;
                // The item is tested against every visible projector instead of taking its leaf's
                // mask, since its own bounds may meet fewer or others.
                uint32_t mask = 0;
                for (uint32_t j = 0; j < visibleCount; ++j)
                    if (p.list[visibleToList[j]].frustum.ClassifyBox(item.bounds) != kBoxOutside) mask |= 1u << j;
                if (item.ownProjector >= 0) {
                    // ownProjector is a list index, not a bit, so it is looked up through
                    // visibleToList. If entries 0 and 3 are visible, own projector 3 is bit 1 and
                    // mask 3 becomes 1.
                    for (uint32_t j = 0; j < visibleCount; ++j)
                        if (visibleToList[j] == uint16_t(item.ownProjector)) mask &= ~(1u << j);
                }
                item.ownProjector = -1;
                if (mask) {
                    p.litItems.push_back(index);
                    p.itemMasks.push_back(mask);
                }
            }
        }
        p.counters.leaves += uint32_t(p.litLeaves.size());
        p.counters.items += uint32_t(p.litItems.size());

        // The zone's distinct combinations, each with one set.
        p.combos.assign(p.leafMasks.begin(), p.leafMasks.end());
        p.combos.insert(p.combos.end(), p.itemMasks.begin(), p.itemMasks.end());
        // Sorting puts equal masks side by side for unique and any zero in front for removal: 0,
        // 5, 0, 1, 5 ends as 1, 5. The ascending order is also what the binary search in find
        // relies on.
        std::sort(p.combos.begin(), p.combos.end());
        p.combos.erase(std::unique(p.combos.begin(), p.combos.end()), p.combos.end());
        if (!p.combos.empty() && p.combos.front() == 0) p.combos.erase(p.combos.begin());
        const size_t firstSet = p.sets.size();
        for (uint32_t mask : p.combos) {
            ProjectorSet set;
            // A set without scratch room stays empty: its receivers are skipped.
            if (!BuildSet(mask, visibleToList, &set)) set = {mask, 0, nullptr, nullptr, nullptr};
            p.sets.push_back(set);
        }
        auto find = [&](uint32_t mask) -> const ProjectorSet* {
            // The search starts at this zone's first set, because the order holds only within one
            // zone. The pointer returned stays valid as no set is added until the next zone.
            auto begin = p.sets.begin() + std::ptrdiff_t(firstSet);
            auto it = std::lower_bound(begin, p.sets.end(), mask,
                                       [](const ProjectorSet& a, uint32_t m) { return a.mask < m; });
            return it != p.sets.end() && it->mask == mask && it->count ? &*it : nullptr;
        };
        for (QuadTreeNode* leaf : p.litLeaves) {
            if (const ProjectorSet* set = find(p.leafMasks[leaf->leafId - firstLeaf]))
                QuadTreeNode::SetProjectorParams(leaf, set->count, set->textures, set->blocks, set->colours,
                                                 s.frameCounter);
        }
        // Receivers with the same mask share one set's arrays, which lie in the frame scratch and
        // so must not be used after its rewind.
        for (size_t i = 0; i < p.litItems.size(); ++i) {
            const ProjectorSet* set = find(p.itemMasks[i]);
            if (!set) continue;
            ProjectedLights lights;
            lights.count = int(set->count);
            lights.samplers = set->textures;
            lights.matrices = set->blocks;
            lights.colours = set->colours;
            s.items[p.litItems[i]].renderEntity->SetProjectedLights(lights);
        }
    }
}

}  // namespace Scene

}  // namespace vk2::rend
