// Zones: the scene chunks of a zone's model file (quad trees and portals),
// the irradiance file, loading a zone file set and linking portals to zones.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "render/geometry/decal_source.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/model/model_manager.h"
#include "render/model/model_materials.h"
#include "render/model/render_model.h"
#include "world/irradiance.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::rend {

namespace {

// LoadZone acts on these two chunk types in a .mdl file and passes over entries of other types.
constexpr uint32_t kChunkQuadTree = 5;
constexpr uint32_t kChunkPortals = 6;
// This size leaves out the leading word that states it, so with 92 the first block of a quad-tree
// chunk starts at byte 96.
constexpr uint32_t kQuadTreeHeaderSize = 92;
constexpr uint32_t kInnerRecordSize = 64;
constexpr uint32_t kLeafRecordSize = 80;
constexpr uint32_t kPortalsVersion = 4;
constexpr uint32_t kIrradianceVersion = 3;
constexpr uint32_t kIrradianceHeaderSize = 52;

// The readers copy with memcpy because a pointer into the file image need not be aligned for the
// type. The bytes are taken in the machine's own order, and the caller must have checked that
// enough of them are there.
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t U16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Six floats, 24 bytes: the minimum corner first, then the maximum.
BoundingBox Box(const uint8_t* p) {
    float f[6];
    std::memcpy(f, p, sizeof f);
    return {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
}
// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8. It works in 64 bits so that a length near
// the 32-bit limit does not wrap to a small one.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// The blocks of a quad-tree chunk.
struct QuadTreeLayout {
    // These point into the chunk data and own nothing, so they are good only while the file image
    // is held. The two hull pointers stay null when their counts are zero.
    const uint8_t* hullPlanes = nullptr;
    const uint8_t* hullPoints = nullptr;
    const uint8_t* inner = nullptr;
    const uint8_t* leaves = nullptr;
    const uint8_t* parts = nullptr;
};

// Walks the blocks; false when a length does not match or a block passes
// the chunk end.
bool ReadLayout(const uint8_t* data, uint32_t size, uint32_t headerSize, uint32_t W, uint32_t N, uint32_t L,
                uint32_t R, uint32_t H, uint32_t Q, QuadTreeLayout* out) {
    // Positions are kept in 64 bits, so the sums of 32-bit sizes from the file below cannot wrap
    // and slip under the size test.
    uint64_t pos = 4 + uint64_t(headerSize);
    // Reads a block's length at pos; returns its data and moves past it.
    auto block = [&](bool checked, uint64_t expected, const uint8_t** where) {
        // The length word itself must lie inside the chunk before it is read.
        if (pos + 4 > size) return false;
        const uint64_t length = U32(data + pos);
        if (checked && length != expected) return false;
        if (pos + 4 + length > size) return false;
        if (where) *where = data + pos + 4;
        // The stored length leaves out the padding: a block of 6 bytes moves pos by 4 + 8 = 12.
        pos += 4 + Pad4(length);
        return true;
    };
    if (!block(true, uint64_t(W) * 4, nullptr)) return false;
    // The length of this block follows from none of the header's counts, so it is only tested
    // against the chunk end and then skipped.
    if (!block(false, 0, nullptr)) return false;
    // With a count of zero the hull blocks are absent altogether, length word included. Reading
    // one anyway would take the next block's length for it.
    if (H && !block(true, uint64_t(H) * 20, &out->hullPlanes)) return false;
    if (Q && !block(true, uint64_t(Q) * 12, &out->hullPoints)) return false;
    if (!block(true, uint64_t(N) * kInnerRecordSize, &out->inner)) return false;
    if (!block(true, uint64_t(L) * kLeafRecordSize, &out->leaves)) return false;
    if (!block(true, uint64_t(R) * 4, &out->parts)) return false;
    // The block test leaves out the padding, so the end position is tested once more with it.
    return pos <= size;
}

// Frees what LoadQuadTree made and puts the fields back to empty, so it also serves a zone whose
// loading stopped half way, and a second call finds nothing to free.
void FreeZoneArrays(SceneZone& zone) {
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    for (uint32_t i = 0; i < zone.nodeCount; ++i) {
        QuadTreeNode& n = zone.nodes[i];
        // The instances go back through the hook one by one before the array that lists them is
        // deleted. Entries are null where the part had no material or no hook was set at load
        // time.
        if (n.instances) {
            for (uint16_t k = 0; k < n.partCount; ++k)
                if (n.instances[k] && hooks.releaseInstance) hooks.releaseInstance(n.instances[k]);
        }
        delete[] n.instances;
        delete[] n.parts;
    }
    delete[] zone.nodes;
    zone.nodes = nullptr;
    zone.nodeCount = 0;
    // The leaves only point into this one array, so it is deleted here once and not per node. The
    // cast gives delete[] the type the array was made with.
    delete[] static_cast<DecalSource*>(zone.decalTargets);
    zone.decalTargets = nullptr;
    zone.decalTargetCount = 0;
    zone.innerCount = 0;
    // The root is the first element of the node array and has no storage of its own.
    zone.root = nullptr;
    delete[] zone.hullPlanes;
    zone.hullPlanes = nullptr;
    zone.hullPlaneCount = 0;
    delete[] zone.hullPoints;
    zone.hullPoints = nullptr;
    zone.hullPointCount = 0;
}

// Resetting the whole struct also clears the grid's sizes, so no count is left that speaks of the
// deleted arrays.
void FreeIrradiance(IrradianceGrid& grid) {
    delete[] grid.probes;
    delete[] grid.cells;
    grid = IrradianceGrid{};
}

// The material the model gives to a part (mesh), or null.
Material* PartMaterial(const RenderModel* model, uint16_t part) {
    // The path is part, mesh info, material slot, then the first skin's material table. Both
    // numbers come from file data, so each is held against its count before use.
    if (!model || part >= model->meshCount || !model->meshInfos || !model->skins) return nullptr;
    const uint16_t slot = model->meshInfos[part].materialSlot;
    if (slot >= model->materialCount || !model->skins[0].materials) return nullptr;
    return model->skins[0].materials[slot];
}

// Each leaf's run of decal targets: one per part whose mesh takes decals,
// with the part's diffuse texture (the batches of alpha decals part by it).
void BuildDecalTargets(SceneZone& zone) {
    const RenderModel* model = zone.model;
    uint32_t total = 0;
    // Both passes below must use this same test: the first sizes the array by it and the second
    // fills the array without a bounds check.
    auto takes = [model](uint16_t part) {
        return model && part < model->decalMeshes.size() && model->decalMeshes[part].source.vertexType != 0;
    };
    // Leaves sit behind the inner nodes in the array, so the loop starts at innerCount.
    for (uint32_t n = zone.innerCount; n < zone.nodeCount; ++n)
        for (uint16_t k = 0; k < zone.nodes[n].partCount; ++k) total += takes(zone.nodes[n].parts[k]) ? 1 : 0;
    // A failed allocation is not an error here. The zone then has no decal targets, and the loop
    // below gives each leaf a null run with count 0.
    DecalSource* targets = total ? new (std::nothrow) DecalSource[total] : nullptr;
    zone.decalTargets = targets;
    zone.decalTargetCount = targets ? total : 0;
    const uint32_t diffuseId = FindCommonShaderParam("DiffuseSampler", 14);
    uint32_t at = 0;
    for (uint32_t n = zone.innerCount; n < zone.nodeCount; ++n) {
        QuadTreeNode& leaf = zone.nodes[n];
        // The runs lie one after another in leaf order. If the leaves have 2, 0 and 3 targets,
        // they start at 0, 2 and 2; the empty leaf still gets a pointer, so readers must go by the
        // count.
        leaf.decalTargets = targets ? targets + at : nullptr;
        leaf.decalTargetCount = 0;
        if (!targets) continue;
        for (uint16_t k = 0; k < leaf.partCount; ++k) {
            const uint16_t part = leaf.parts[k];
            if (!takes(part)) continue;
            // A copy, so the texture set below belongs to this zone's target and the model's own
            // source is left as it was.
            DecalSource s = model->decalMeshes[part].source;
            if (Material* material = PartMaterial(model, part))
                if (const MaterialParamValue* slot = material->GetParam(diffuseId)) s.texture = MaterialParamTexture(*slot);
            targets[at++] = s;
            ++leaf.decalTargetCount;
        }
    }
}

}  // namespace

// Works in two stages: everything that the node links and part lists rely on is checked against
// the raw bytes first, then the arrays are made and filled. Leaves get ids counting up from
// *leafCounter, which moves on only on success. The zone's model must be set beforehand, as the
// part checks, instances and decal targets use it. After a false return the caller still owns the
// zone and has to destroy it.
bool SceneZone::LoadQuadTree(SceneZone& zone, const uint8_t* data, uint32_t size, const char* fileName,
                             uint16_t* leafCounter) {
    const char* name = fileName ? fileName : "";
    if (!data || size < 80) {
        VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
        return false;
    }
    const uint32_t headerSize = U32(data);
    // An unexpected header size is only logged; the size the file states is still used to find the
    // first block, and ReadLayout decides whether the chunk can be read.
    if (headerSize != kQuadTreeHeaderSize)
        VK2_ERROR("Wrong quad-tree header (may scene file '%s' format out of date?)", name);
    const uint32_t index = U32(data + 36);
    const uint32_t N = U32(data + 40), L = U32(data + 44), R = U32(data + 48), W = U32(data + 52);
    const uint32_t H = U32(data + 56), Q = U32(data + 60);

    QuadTreeLayout layout;
    // A tree without any node is refused because nodes[0] has to exist as the root.
    if (!ReadLayout(data, size, headerSize, W, N, L, R, H, Q, &layout) || uint64_t(N) + L == 0) {
        VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
        return false;
    }
    const uint16_t firstLeaf = leafCounter ? *leafCounter : 0;
    // Ids therefore stop at 0xFFFE, which leaves 0xFFFF free as the start value for the minimum in
    // ComputeLeafRanges.
    if (uint64_t(firstLeaf) + L > 0xFFFF) {
        VK2_ERROR("Quad tree of '%s' passes the %d leaf ids of a scene", name, 0xFFFF);
        return false;
    }

    // Child references and part counts are checked before anything is made.
    const uint64_t total = uint64_t(N) + L;
    // One mark per node. As no node may be named twice and the root not at all, what hangs below
    // the root is a true tree: no loops and one parent for each child.
    std::vector<uint8_t> named(total, 0);
    for (uint32_t i = 0; i < N; ++i) {
        const uint8_t* rec = layout.inner + uint64_t(i) * kInnerRecordSize;
        for (int k = 0; k < 4; ++k) {
            // A reference of 0 or more is an inner node, -1 ends the list, and -2 and below are
            // leaves counted from zero. With N = 3, -2 is leaf 0 at node 3 and -4 is leaf 2 at
            // node 5. The 64-bit type keeps the negation of the lowest 32-bit value in range.
            const int64_t ref = I32(rec + 48 + 4 * k);
            if (ref == -1) break;
            int64_t node;
            if (ref >= 0)
                node = ref < int64_t(N) ? ref : -1;
            else
                node = (-ref - 2) < int64_t(L) ? int64_t(N) + (-ref - 2) : -1;
            if (node <= 0 || named[size_t(node)]) {
                // Past the arrays, the root, or a node named twice.
                VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
                // Nothing has been written to the zone yet, so the refusals up to here leave it as
                // it came.
                return false;
            }
            named[size_t(node)] = 1;
        }
    }
    // The leaves take consecutive runs from one shared part list, so it is enough that the sum of
    // their counts fits in R.
    uint64_t partSum = 0;
    for (uint32_t j = 0; j < L; ++j) partSum += U16(layout.leaves + uint64_t(j) * kLeafRecordSize + 72);
    if (partSum > R) {
        VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
        return false;
    }
    const RenderModel* model = zone.model;
    // Without a model there is no mesh count to check against. PartMaterial and the decal test
    // then turn down each part as well, so the numbers are stored but index nothing.
    if (model) {
        for (uint32_t r = 0; r < R; ++r) {
            if ((U32(layout.parts + uint64_t(r) * 4) & 0xFFFF) >= model->meshCount) {
                VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
                return false;
            }
        }
    }

    zone.index = index;
    // The name field is 32 bytes and may fill them without a terminator, hence the bounded length.
    zone.name.AssignRange(reinterpret_cast<const char*>(data + 4),
                          reinterpret_cast<const char*>(data + 4) +
                              strnlen(reinterpret_cast<const char*>(data + 4), 32));
    std::memcpy(zone.headerWords, data + 64, sizeof zone.headerWords);
    // Inner nodes take places 0 to N-1 and leaves N to N+L-1. Child links, the leaf loops and
    // innerCount depend on this order.
    zone.nodeCount = uint32_t(total);
    zone.innerCount = N;
    zone.nodes = new (std::nothrow) QuadTreeNode[total];
    if (!zone.nodes) {
        zone.nodeCount = 0;
        VK2_ERROR("Quad tree chunk data of '%s' corrupted", name);
        return false;
    }

    if (H) {
        zone.hullPlanes = new HullPlane[H];
        for (uint32_t h = 0; h < H; ++h) {
            float f[4];
            // A record is 20 bytes: normal, distance and one further word. ContainsPoint takes the
            // side where normal · p - distance is not negative as the inside.
            std::memcpy(f, layout.hullPlanes + uint64_t(h) * 20, sizeof f);
            zone.hullPlanes[h].normal = {f[0], f[1], f[2]};
            zone.hullPlanes[h].distance = f[3];
            zone.hullPlanes[h].unused = U32(layout.hullPlanes + uint64_t(h) * 20 + 16);
        }
        zone.hullPlaneCount = H;
    }
    if (Q) {
        zone.hullPoints = new Vec3[Q];
        for (uint32_t q = 0; q < Q; ++q) {
            float f[3];
            std::memcpy(f, layout.hullPoints + uint64_t(q) * 12, sizeof f);
            zone.hullPoints[q] = {f[0], f[1], f[2]};
        }
        zone.hullPointCount = Q;
    }

    for (uint32_t i = 0; i < N; ++i) {
        const uint8_t* rec = layout.inner + uint64_t(i) * kInnerRecordSize;
        QuadTreeNode& node = zone.nodes[i];
        node.zone = &zone;
        node.contentBox = Box(rec);
        node.cellBox = Box(rec + 24);
        for (int k = 0; k < 4; ++k) {
            const int64_t ref = I32(rec + 48 + 4 * k);
            if (ref == -1) break;
            // The same decoding as in the check above, which has proved every reference in range,
            // so none is tested again.
            QuadTreeNode* child = ref >= 0 ? &zone.nodes[ref] : &zone.nodes[int64_t(N) + (-ref - 2)];
            child->parent = &node;
            // Children fill the list from the front without gaps, so childCount alone bounds the
            // walks over it.
            node.children[node.childCount++] = child;
        }
    }
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    // Runs on across all leaves: with part counts 2 and 3, the first leaf takes entries 0 and 1
    // and the second takes 2 to 4.
    uint32_t partPos = 0;
    for (uint32_t j = 0; j < L; ++j) {
        const uint8_t* rec = layout.leaves + uint64_t(j) * kLeafRecordSize;
        QuadTreeNode& leaf = zone.nodes[N + j];
        leaf.zone = &zone;
        leaf.isLeaf = true;
        leaf.contentBox = Box(rec);
        leaf.cellBox = Box(rec + 24);
        leaf.geometryBox = Box(rec + 48);
        leaf.leafId = uint16_t(firstLeaf + j);
        // A leaf is a range of one id, so inner nodes can merge leaves and subtrees alike.
        leaf.lastLeafId = leaf.leafId;
        const uint16_t parts = U16(rec + 72);
        if (parts) {
            leaf.parts = new uint16_t[parts];
            // The parentheses set the entries to null, which FreeZoneArrays needs to tell the
            // parts that never got an instance.
            leaf.instances = new MaterialInstance*[parts]();
            for (uint16_t k = 0; k < parts; ++k) {
                // Only the low 16 bits of an entry are the part number, just as in the range check
                // above.
                leaf.parts[k] = uint16_t(U32(layout.parts + uint64_t(partPos + k) * 4) & 0xFFFF);
                Material* material = PartMaterial(model, leaf.parts[k]);
                if (material && hooks.takeInstance) leaf.instances[k] = hooks.takeInstance(material);
            }
            leaf.partCount = leaf.partCapacity = parts;
            partPos += parts;
        }
    }
    // Needs the part lists of all leaves, so it cannot run inside the loop that fills them.
    BuildDecalTargets(zone);
    zone.root = &zone.nodes[0];
    ComputeLeafRanges(zone);
    // The point and box queries test against this box first, ahead of the hull planes.
    zone.box = zone.root->cellBox;
    if (leafCounter) *leafCounter = uint16_t(firstLeaf + L);
    return true;
}

// Gives every inner node the lowest and highest leaf id found below it, so a subtree can be named
// by two numbers. A node over leaves 4 and 5 and a subtree of 6 to 9 gets 4 to 9.
void SceneZone::ComputeLeafRanges(SceneZone& zone) {
    if (!zone.root) return;
    // Breadth-first order from the root, then children before parents.
    std::vector<QuadTreeNode*> order;
    order.reserve(zone.nodeCount);
    order.push_back(zone.root);
    // The list grows while it is walked. The size test ends the walk if child links ever form a
    // loop, where it would otherwise go on without end.
    for (size_t i = 0; i < order.size() && order.size() <= zone.nodeCount; ++i)
        for (uint32_t k = 0; k < order[i]->childCount; ++k) order.push_back(order[i]->children[k]);
    // Breadth-first order puts parents ahead of their children, so going backwards finds each
    // child's range finished before its parent reads it.
    for (size_t i = order.size(); i-- > 0;) {
        QuadTreeNode* n = order[i];
        if (n->isLeaf || n->childCount == 0) continue;
        uint16_t lo = 0xFFFF, hi = 0;
        for (uint32_t k = 0; k < n->childCount; ++k) {
            const QuadTreeNode* c = n->children[k];
            // An inner node without children has no range, and its default id would pull the
            // minimum down.
            if (!c->isLeaf && c->childCount == 0) continue;
            lo = std::min(lo, c->leafId);
            hi = std::max(hi, c->isLeaf ? c->leafId : c->lastLeafId);
        }
        // lo is still 0xFFFF when no child had a range; such a node gets 0 to 0.
        n->leafId = lo == 0xFFFF ? 0 : lo;
        n->lastLeafId = hi;
    }
}

// Reads one record: a 52-byte header, the probes, then 20-byte cells. Returns the bytes it takes
// up, or 0 when it does not fit in the data; a record is never shorter than its header, so 0 is
// free for that. A refused record still returns its length so that the caller can step to the next
// one. The zone keeps its former grid unless all checks pass.
uint32_t SceneZone::ReadIrradiance(SceneZone& zone, const uint8_t* data, uint32_t size, bool* refused) {
    if (refused) *refused = false;
    if (!data || size < kIrradianceHeaderSize) return 0;
    IrradianceGrid grid;
    float f[9];
    std::memcpy(f, data, sizeof f);
    grid.unused[0] = f[0];
    grid.unused[1] = f[1];
    grid.unused[2] = f[2];
    grid.invCellSize = {f[3], f[4], f[5]};
    grid.origin = {f[6], f[7], f[8]};
    grid.nx = U32(data + 36);
    grid.ny = U32(data + 40);
    grid.nz = U32(data + 44);
    grid.probeCount = U32(data + 48);
    // Three 32-bit counts multiply to as much as 96 bits, which would wrap in 64 and pass the size
    // test with a small number.
    const unsigned __int128 cells = (unsigned __int128)grid.nx * grid.ny * grid.nz;
    const unsigned __int128 bytes =
        kIrradianceHeaderSize + (unsigned __int128)grid.probeCount * sizeof(IrradianceProbe) + cells * 20;
    if (bytes > size) return 0;
    const uint8_t* cellData = data + kIrradianceHeaderSize + uint64_t(grid.probeCount) * sizeof(IrradianceProbe);
    // Once the byte test has passed, the cell count is bounded by the data size, so narrowing it
    // to 64 bits loses nothing.
    for (uint64_t c = 0; c < uint64_t(cells); ++c) {
        IrradianceCell cell;
        std::memcpy(&cell, cellData + c * 20, 20);
        // Only the corners marked as used have to name a real probe; the others may hold any value
        // and are not looked at.
        const uint32_t used = IrradianceUsedCorners(cell.flags);
        for (int k = 0; k < 8; ++k) {
            if ((used >> k) & 1u && cell.corners[k] >= grid.probeCount) {
                if (refused) *refused = true;
                return uint32_t(bytes);
            }
        }
    }
    if (grid.probeCount) {
        grid.probes = new IrradianceProbe[grid.probeCount];
        std::memcpy(grid.probes, data + kIrradianceHeaderSize, size_t(grid.probeCount) * sizeof(IrradianceProbe));
    }
    if (cells) {
        grid.cells = new IrradianceCell[size_t(cells)];
        std::memcpy(grid.cells, cellData, size_t(cells) * 20);
    }
    // The old arrays go only now, with the new ones complete. The zone then owns the new ones
    // until FreeIrradiance deletes them.
    FreeIrradiance(zone.irradiance);
    zone.irradiance = grid;
    return uint32_t(bytes);
}

namespace Scene {

// The arrays go before the model reference, because the material instances in them were taken from
// that model's materials.
void DestroyZone(SceneZone* zone) {
    if (!zone) return;
    FreeZoneArrays(*zone);
    FreeIrradiance(zone->irradiance);
    if (zone->model) ReleaseModelReference(zone->model);
    zone->model = nullptr;
    delete zone;
}

int FindZoneSlot(uint32_t index) {
    SceneState& s = GetSceneState();
    if (!s.loadedIndices.Test(index)) return -1;
    // The rank of the index among the loaded ones is a first guess at the slot, right when the
    // slots are sorted by index. It is confirmed before use, and the scan below finds the zone in
    // any other order.
    const uint32_t slot = s.loadedIndices.Rank(index);
    if (slot < s.zoneCount && s.zones[slot].index == index) return int(slot);
    for (uint16_t i = 0; i < s.zoneCount; ++i)
        if (s.zones[i].index == index) return i;
    return -1;
}

// Appends the chunk's portals to the scene's array. Layout: version, portal count P, byte size of
// the headers, P headers of 16 bytes, byte size of the vertices, then the vertices. For P = 2 the
// headers take 12 to 43, the vertex size is at 44 and the vertices start at 48. All checks come
// before the array is touched, so a refused chunk leaves the scene's portals as they were.
bool LoadPortals(const uint8_t* data, uint32_t size, const char* fileName) {
    const char* name = fileName ? fileName : "";
    SceneState& s = GetSceneState();
    if (!data || size < 12 || U32(data) != kPortalsVersion) {
        VK2_ERROR("Wrong portals-chunk header (may scene file '%s' format out of date?)", name);
        return false;
    }
    const uint32_t P = U32(data + 4);
    const uint64_t headers = uint64_t(P) * 16;
    if (U32(data + 8) != headers || 16 + headers > size) {
        VK2_ERROR("Portals chunk data of '%s' corrupted", name);
        return false;
    }
    const uint64_t V = U32(data + 12 + headers);
    if (headers + V + 16 > size) {
        VK2_ERROR("Portals chunk data of '%s' corrupted", name);
        return false;
    }
    uint64_t vertexBytes = 0;
    for (uint32_t i = 0; i < P; ++i) {
        const uint32_t count = U32(data + 12 + uint64_t(i) * 16);
        // A polygon has room for a fixed number of points. The portal walks also size their
        // direction arrays by this limit.
        if (count > Polygon::kMaxPoints) {
            VK2_ERROR("Portal %u of '%s' has %u vertices; a portal holds at most %u, the chunk is refused", i,
                      name, count, Polygon::kMaxPoints);
            return false;
        }
        vertexBytes += uint64_t(count) * 12;
    }
    // The headers may ask for less than the vertex block holds, never for more, so the copy below
    // stays inside it.
    if (vertexBytes > V) {
        VK2_ERROR("Portals chunk data of '%s' corrupted", name);
        return false;
    }
    if (P == 0) return true;
    ScenePortal* grown = new (std::nothrow) ScenePortal[s.portalCount + uint64_t(P)];
    if (!grown) {
        VK2_ERROR("Portals chunk data of '%s' corrupted", name);
        return false;
    }
    for (uint32_t i = 0; i < s.portalCount; ++i) grown[i] = s.portals[i];
    const uint8_t* vertices = data + 16 + headers;
    for (uint32_t i = 0; i < P; ++i) {
        const uint8_t* h = data + 12 + uint64_t(i) * 16;
        ScenePortal& p = grown[s.portalCount + i];
        p.vertexCount = U32(h);
        // Still zone indices as the file numbers them; LinkPortals turns both into slots once the
        // zones are in place.
        p.zone = U32(h + 4);
        p.otherZone = U32(h + 8);
        p.occluder = h[12];
        std::memcpy(p.extra, h + 13, 3);
        p.polygon.count = 0;
        for (uint32_t v = 0; v < p.vertexCount; ++v) {
            float f[3];
            std::memcpy(f, vertices + uint64_t(v) * 12, sizeof f);
            p.polygon.AddPoint({f[0], f[1], f[2]});
        }
        // The plane needs all points added, and the radius is measured from the centroid. The
        // reach tests read these stored values in place of the points.
        p.polygon.ComputePlane();
        p.centroid = p.polygon.GetCentroid();
        p.radius = p.polygon.GetRadius(p.centroid);
        vertices += uint64_t(p.vertexCount) * 12;
    }
    // The old array is let go only after its portals are copied over.
    delete[] s.portals;
    s.portals = grown;
    s.portalCount += P;
    return true;
}

// Run after the zones are loaded and in their final slots. On entry the portals must still carry
// file indices, on return they carry slots. The sorted array is then cut into one run of portals
// and one of occluders per zone slot.
void LinkPortals() {
    SceneState& s = GetSceneState();
    // Portals into zones that are not loaded go (the last one moves in).
    for (uint32_t i = 0; i < s.portalCount;) {
        const ScenePortal& p = s.portals[i];
        if (!s.loadedIndices.Test(p.zone) || !s.loadedIndices.Test(p.otherZone)) {
            // The index stays where it is, since the portal just moved in has not been tested yet.
            s.portals[i] = s.portals[--s.portalCount];
            continue;
        }
        ++i;
    }
    for (uint32_t i = 0; i < s.portalCount; ++i) {
        ScenePortal& p = s.portals[i];
        // A zone that is not found would become 0xFFFFFFFF, which lies past zoneCount; the code
        // that uses these fields tests for that.
        p.zone = uint32_t(FindZoneSlot(p.zone));
        p.otherZone = uint32_t(FindZoneSlot(p.otherZone));
    }
    // Sorting by slot and then by kind makes each zone's portals one run with its occluders right
    // behind. Equal entries keep their order.
    std::stable_sort(s.portals, s.portals + s.portalCount, [](const ScenePortal& a, const ScenePortal& b) {
        if (a.zone != b.zone) return a.zone < b.zone;
        return (a.occluder != 0) < (b.occluder != 0);
    });
    for (uint16_t z = 0; z < s.zoneCount; ++z) {
        ZoneSlot& slot = s.zones[z];
        // Slots without portals are not visited by the loop below, so they are cleared here or
        // they would keep earlier pointers.
        slot.portals = slot.occluders = nullptr;
        slot.portalCount = slot.occluderCount = 0;
    }
    uint32_t occluders = 0;
    for (uint32_t i = 0; i < s.portalCount;) {
        const uint32_t zone = s.portals[i].zone;
        const bool occluder = s.portals[i].occluder != 0;
        // j ends one past the run of equal zone and kind. Entries 0P 0P 0O 1P give the runs 0-1, 2
        // and 3.
        uint32_t j = i;
        while (j < s.portalCount && s.portals[j].zone == zone && (s.portals[j].occluder != 0) == occluder) ++j;
        if (zone < s.zoneCount) {
            ZoneSlot& slot = s.zones[zone];
            if (occluder) {
                // The slots point into the scene's array, so it must not be moved or sorted again
                // while they are in use.
                slot.occluders = &s.portals[i];
                slot.occluderCount = j - i;
                occluders += j - i;
            } else {
                slot.portals = &s.portals[i];
                slot.portalCount = j - i;
            }
        }
        i = j;
    }
    delete[] s.occluderBuffer;
    s.occluderBuffer = nullptr;
    s.occluderCapacity = 0;
    if (occluders) {
        // Half as many again plus five: 4 occluders give room for 11. The last entry is marked
        // with count -1 while the others start zeroed.
        s.occluderCapacity = uint32_t(double(occluders) * 1.5 + 5.0);
        s.occluderBuffer = new OccluderPolygon[s.occluderCapacity]();
        s.occluderBuffer[s.occluderCapacity - 1].count = -1;
    }
}

// Each record is a zone index followed by the data for ReadIrradiance. The zones must already be
// in the scene's slot table, as the index is looked up there.
void ReadIrradianceFile(const uint8_t* bytes, uint32_t imageSize, const char* fileName) {
    SceneState& s = GetSceneState();
    const char* name = fileName ? fileName : "";
    if (!bytes || imageSize < 8 || U32(bytes) != kIrradianceVersion) return;
    const uint32_t records = U32(bytes + 4);
    uint64_t pos = 8;
    for (uint32_t r = 0; r < records; ++r) {
        if (pos + 4 > imageSize) {
            VK2_ERROR("Irradiance file '%s' ends inside record %u", name, r);
            return;
        }
        const int slot = FindZoneSlot(U32(bytes + pos));
        // A record for a zone that is not loaded ends the reading without a message, and the
        // records behind it are not read.
        if (slot < 0) return;
        bool refused = false;
        const uint32_t used =
            SceneZone::ReadIrradiance(*s.zones[slot].zone, bytes + pos + 4, uint32_t(imageSize - pos - 4), &refused);
        if (!used) {
            VK2_ERROR("Irradiance file '%s' ends inside record %u", name, r);
            return;
        }
        // A refused record is skipped by its length and the zone keeps the grid it had; reading
        // goes on.
        if (refused) VK2_ERROR("Irradiance record %u of '%s' names a probe past its probe count; refused", r, name);
        pos += 4 + uint64_t(used);
    }
}

// Loads the landscape, model, zones with portals, and irradiance that share one path, in that
// order. Bad zones are dropped one by one without failing the load. Portals are only collected
// here; LinkPortals has to run afterwards.
bool LoadZone(const char* path) {
    SceneState& s = GetSceneState();
    const char* p = path ? path : "";
    // One landscape at a time: the last file set loaded owns it, and a set
    // without one leaves the level without a landscape.
    {
        Landscape* landscape = Landscape::Create();
        const PathString land = AppendSuffix(p, ".land");
        if (!landscape->Load(land.CStr())) Landscape::Destroy();
    }
    // Without a landscape the zone needs its model.
    ModelManager* manager = GetModelManager();
    RenderModel* model = manager ? manager->GetModel(p) : nullptr;
    if (!model) return false;
    // A default model stands for a missing one, which is acceptable only when there is a landscape
    // to show.
    if (manager->WasDefaultModelUsed() && !GetLandscape()) return false;
    // This function's own hold on the model, given back on every path below. Each zone and the
    // scene's model list take further ones.
    ++model->refCount;

    const PathString mdl = AppendSuffix(p, ".mdl");
    void* image = nullptr;
    uint32_t imageSize = 0;
    if (!FileServer::LoadFile(mdl.CStr(), &image, &imageSize)) {
        ReleaseModelReference(model);
        // A landscape alone loads without zones.
        if (GetLandscape()) return true;
        VK2_ERROR("Input file '%s' missing", p);
        return false;
    }
    ChunkFile file;
    if (ChunkFile::Open(mdl.CStr(), &file, image, imageSize) != 0) {
        VK2_ERROR("Input file '%s' not correct chunk file", p);
        ReleaseTempBuffer(image);
        ReleaseModelReference(model);
        return false;
    }

    // New zones wait here so that the slot table is grown once, after all chunks are read.
    std::vector<ZoneSlot> accepted;
    uint16_t leafCounter = s.leafTotal;
    const uint32_t entries = file.GetEntryCount();
    for (uint32_t e = 0; e < entries; ++e) {
        const ChunkEntry entry = file.GetEntry(e);
        const uint8_t* data = file.GetChunkData(e);
        if (entry.typeId == kChunkQuadTree) {
            SceneZone* zone = new SceneZone();
            zone->model = model;
            ++model->refCount;
            // A copy, so a zone that is turned down after its ids were given does not use them up.
            uint16_t counter = leafCounter;
            if (!SceneZone::LoadQuadTree(*zone, data, entry.size, mdl.CStr(), &counter)) {
                DestroyZone(zone);
                continue;
            }
            if (zone->index > kMaxZoneIndex) {
                VK2_ERROR("Zone with index %d incompatible. Maximum number of allowed index is %d",
                          int(zone->index), int(kMaxZoneIndex));
                DestroyZone(zone);
                continue;
            }
            // The waiting zones count towards the limit too. Past it the loop ends, so later
            // chunks of the file, portals included, are not read.
            if (s.zoneCount + accepted.size() >= size_t(kMaxSceneZones)) {
                VK2_FATAL("Too complex scene. Cant load all zones. Maximum number of scene zones is %d",
                          kMaxSceneZones);
                DestroyZone(zone);
                break;
            }
            if (s.loadedIndices.Test(zone->index)) {
                VK2_ERROR("Zone with index %d already exist", int(zone->index));
                DestroyZone(zone);
                continue;
            }
            leafCounter = counter;
            s.leafTotal = counter;
            accepted.push_back({zone, zone->index, 0, nullptr, 0, nullptr, 0});
            // Set at once, so a second zone with the same index in this very file is refused as
            // well.
            s.loadedIndices.Set(zone->index);
        } else if (entry.typeId == kChunkPortals) {
            LoadPortals(data, entry.size, mdl.CStr());
        }
    }
    if (!accepted.empty()) {
        ++model->refCount;
        s.zoneModels.push_back(model);
        ZoneSlot* grown = new ZoneSlot[s.zoneCount + accepted.size()];
        for (uint16_t i = 0; i < s.zoneCount; ++i) grown[i] = s.zones[i];
        // New zones go behind the present ones, so the slots already handed out stay valid.
        for (size_t i = 0; i < accepted.size(); ++i) grown[s.zoneCount + i] = accepted[i];
        delete[] s.zones;
        s.zones = grown;
        s.zoneCount = uint16_t(s.zoneCount + accepted.size());
    }
    // The image pointer is used again for the irradiance file, so the first buffer has to go back
    // before that.
    ReleaseTempBuffer(image);

    const PathString ird = AppendSuffix(p, ".ird");
    if (FileServer::FileExists(ird.CStr()) && FileServer::LoadFile(ird.CStr(), &image, &imageSize)) {
        // Comes after the slot table has grown, as otherwise the new zones would not be found.
        ReadIrradianceFile(static_cast<const uint8_t*>(image), imageSize, ird.CStr());
        ReleaseTempBuffer(image);
    }
    ReleaseModelReference(model);
    return true;
}

}  // namespace Scene

}  // namespace vk2::rend
