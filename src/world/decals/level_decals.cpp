/*
 * Reads the decal files of a level's folders and builds their records as persistent decals. Each
 * record that passes the checks goes straight to placement, which turns it into an oriented box,
 * finds the leaves that box touches and builds parts on them until the part limit is reached.
 * Every touched leaf needs a receiver id, made on demand and cached in the leaf. The decal system
 * and the scene's leaves must exist before loading starts.
 */
#include "world/decals/level_decals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "world/decals/decal_builders.h"
#include "world/scene.h"
#include "world/scene_types.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copied byte by byte because an offset in a file image need not be aligned for a float.
Vec3 ReadVec(const uint8_t* p)
{
    Vec3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Coordinates, axis components and sizes beyond the builders' bound are
// refused with the non-finite ones: the placement's products and the
// clipper's sums of such values run over to infinity, and from there to NaN.
bool InRange(float f) { return std::isfinite(f) && std::fabs(f) <= kDecalMaxValue; }
bool InRange(const Vec3& v) { return InRange(v.x) && InRange(v.y) && InRange(v.z); }

// Guards the placement maths: both axes get normalised there and U is made perpendicular to the
// direction, which needs two non-zero vectors that are not parallel.
bool Valid(const LevelDecalRecord& r)
{
    if (!Finite(r.centre) || !Finite(r.direction) || !Finite(r.uAxis))
        return false;
    if (!InRange(r.centre) || !InRange(r.direction) || !InRange(r.uAxis))
        return false;
    for (float f : {r.sizeV, r.sizeDirection, r.sizeU, r.alpha})
        if (!InRange(f))
            return false;
    if (!(r.sizeV > 0) || !(r.sizeDirection > 0) || !(r.sizeU > 0))
        return false;
    const float dl = r.direction.LengthSq(), ul = r.uAxis.LengthSq();
    // Squared lengths, so an axis must be longer than about 1e-6.
    if (!(dl > 1e-12f) || !(ul > 1e-12f))
        return false;
    const float c = r.direction.Dot(r.uAxis);
    // Compares the squared cosine without normalising: the axes must be more than about 0.57
    // degrees away from parallel. Squaring makes opposite directions fail as well.
    return c * c < 0.9999f * dl * ul;
}

}  // namespace

// The cached slot is reused only while it is a valid receiver index; a negative or too large one
// is replaced by a new receiver. At most 4 of the leaf's lights are taken, as they stand at that
// moment.
uint32_t LeafDecalReceiver(DecalsSystem* decals, QuadTreeNode* leaf)
{
    if (leaf->decalSlot < 0 || uint32_t(leaf->decalSlot) >= decals->ReceiverCount()) {
        LightIndexList lights;
        lights.count = std::min<uint8_t>(leaf->lightCount, 4);
        for (uint32_t i = 0; i < lights.count; ++i) lights.indices[i] = leaf->lightSlots[i];
        leaf->decalSlot = int32_t(decals->AddReceiver(lights));
    }
    return uint32_t(leaf->decalSlot);
}

void MakeLevelDecalPlacement(const LevelDecalRecord& r, const DecalDescription* d, DecalPlacement* out)
{
    // Must be unit length before the next step, which subtracts U's part along it. With direction
    // (0,-1,0) and uAxis (1,-1,0) the dot product is 1 and U becomes (1,0,0).
    const Vec3 dir = r.direction.GetNormalized();
    // U made perpendicular to the direction, so that the box stays a box.
    const Vec3 u = (r.uAxis - dir * dir.Dot(r.uAxis)).GetNormalized();
    MakeDecalBox(u, dir, r.centre, {r.sizeU / 2, r.sizeV / 2, r.sizeDirection / 2}, out, d);
    out->alpha1 = r.alpha;
    out->alpha0 = r.alpha;
}

bool ReadLevelDecalFile(const uint8_t* bytes, uint32_t size, const char* fileName, const char* folder,
                        void (*place)(const LevelDecalRecord&, void*), void* user)
{
    uint32_t signature = 0, count = 0;
    if (size >= 4)
        std::memcpy(&signature, bytes, 4);
    if (size < 8 || signature != kLevelDecalSignature) {
        VK2_ERROR("Неверная сигнатура файла деколов %s", folder);
        return false;
    }
    std::memcpy(&count, bytes + 4, 4);
    const uint32_t whole = (size - 8) / kLevelDecalRecordSize;
    // The stored count is not relied on beyond the bytes present: a 200-byte file claiming 5
    // records has (200 - 8) / 88 = 2 whole ones, so 2 are read.
    count = std::min(count, whole);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + 8 + size_t(i) * kLevelDecalRecordSize;
        LevelDecalRecord r;
        // The name field takes 32 bytes, but its last byte is replaced by a terminator, so a full
        // field still ends.
        std::memcpy(r.name, p, 31);
        r.name[31] = 0;
        r.centre = ReadVec(p + 32);
        r.direction = ReadVec(p + 44);
        r.uAxis = ReadVec(p + 56);
        r.sizeV = ReadFloat(p + 68);
        r.sizeDirection = ReadFloat(p + 72);
        r.sizeU = ReadFloat(p + 76);
        r.alpha = ReadFloat(p + 80);
        std::memcpy(&r.flags, p + 84, 4);
        if (!Valid(r)) {
            VK2_ERROR("Scene: level decal record %u of '%s' is broken (non-finite or out-of-range field, size <= 0 or bad axes); "
                      "it is skipped",
                      i, fileName);
            continue;
        }
        // The record is a local of this loop; a callback that wants to keep it must copy it.
        place(r, user);
    }
    return true;
}

// Returns how many handles were written, at most kMaxLevelDecalParts; entries after that are left
// untouched. The record is not checked here, so a caller that bypasses the file reader must pass
// sound axes and sizes.
uint32_t Scene::PlaceLevelDecal(const LevelDecalRecord& record, DecalHandle handles[kMaxLevelDecalParts])
{
    DecalsSystem* decals = GetDecalsSystem();
    if (!decals)
        return 0;
    const DecalDescription* d = decals->FindDescription(record.name);
    if (!d)
        return 0;
    DecalPlacement p;
    MakeLevelDecalPlacement(record, d, &p);
    const Vec3 v = p.direction.Cross(p.uAxis);
    // Starts inside out, so the first corner sets all six limits. The loops then visit the 8
    // corners of the oriented box to get its axis-aligned bounds for the leaf query.
    BoundingBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (float a : {-1.0f, 1.0f})
        for (float b : {-1.0f, 1.0f})
            for (float c : {-1.0f, 1.0f}) {
                const Vec3 q = p.centre + p.uAxis * (a * p.halfSize.x) + v * (b * p.halfSize.y) +
                               p.direction * (c * p.halfSize.z);
                for (int k = 0; k < 3; ++k) {
                    box.min[k] = std::min(box.min[k], q[k]);
                    box.max[k] = std::max(box.max[k], q[k]);
                }
            }
    SceneState& s = GetSceneState();
    if (!s.resultList)
        return 0;
    const uint32_t leafCount = QueryLeavesByBox(box, s.resultList);
    // Copied because the scene's result list is shared with other queries; the loop does not
    // depend on it staying unchanged while parts are built.
    std::vector<QuadTreeNode*> leaves(s.resultList, s.resultList + leafCount);
    uint32_t placed = 0;
    for (QuadTreeNode* leaf : leaves) {
        if (placed >= kMaxLevelDecalParts)
            break;
        const uint32_t receiver = LeafDecalReceiver(decals, leaf);
        // A flat decal needs no targets: it gives one part per leaf, clipped to the leaf's content
        // box. A zero handle means nothing was built and uses up no part.
        if (record.flags & 1) {
            const BoundingBox& b = leaf->contentBox;
            const float clip[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
            if (DecalHandle h = decals->BuildPersistentBoxDecal(receiver, p, clip))
                handles[placed++] = h;
            continue;
        }
        const auto* targets = static_cast<const DecalSource*>(leaf->decalTargets);
        if (!targets)
            continue;
        uint32_t first = 0;
        // The sector's target is the last of its leaf's run, so a leaf with 4 targets starts at
        // index 3 and skips the meshes. Leaves without a sector still start at 0.
        if ((record.flags & 2) && leaf->landscapeSector && leaf->decalTargetCount > 0)
            first = leaf->decalTargetCount - 1;
        for (uint32_t t = first; t < leaf->decalTargetCount && placed < kMaxLevelDecalParts; ++t)
            if (DecalHandle h = decals->BuildPersistentDecal(receiver, p, targets[t], true))
                handles[placed++] = h;
    }
    return placed;
}

void Scene::LoadLevelDecals()
{
    if (!GetDecalsSystem())
        return;
    SceneState& s = GetSceneState();
    for (uint32_t i = 0; i < s.decalFolderCount; ++i) {
        PathString path = s.decalFolders[i];
        PathAppendCStr(path, "decals.dat");
        void* image = nullptr;
        uint32_t size = 0;
        // A folder without a readable file is passed over, while a wrong signature further down
        // ends the whole loop.
        if (!FileServer::FileExists(path.CStr()) || !FileServer::LoadFile(path.CStr(), &image, &size))
            continue;
        const bool ok = ReadLevelDecalFile(
            static_cast<const uint8_t*>(image), size, path.CStr(), s.decalFolders[i].CStr(),
            [](const LevelDecalRecord& r, void*) {
                // The handles are dropped after placement, so decals loaded this way cannot be
                // removed one by one through them.
                DecalHandle scratch[kMaxLevelDecalParts];
                PlaceLevelDecal(r, scratch);
            },
            nullptr);
        ReleaseTempBuffer(image);
        if (!ok)
            break;
    }
}

}  // namespace vk2::rend
