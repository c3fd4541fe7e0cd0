// The arena's landscape and building (see arena_geometry.h).
#include "arena_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/collision_writer.h"
#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "world/landscape/land_writer.h"
#include "world/zone_writer.h"

namespace arenagen {
namespace {

namespace w = vk2::rend::writer;
namespace zw = vk2::rend::zone_writer;
using vk2::Vec3;

constexpr uint32_t kCols = kLandCells + 1;

using levelkit::Argb;
using levelkit::MeshBuilder;
using levelkit::Noise;
using levelkit::Smooth;
using levelkit::SurfaceTexture;
using levelkit::Texture;

bool InsideBuilding(float x, float z) {
    return x > kBuildingX0 && x < kBuildingX1 && z > kBuildingZ0 && z < kBuildingZ1;
}

// The parts of the building, each a box with its material slot.
enum Slot : uint32_t { kWallSlot = 0, kFloorSlot = 1, kCeilingSlot = 2, kBarrierSlot = 3 };
struct Part {
    Box box;
    uint32_t slot;
    int room;  // 0..2; -1 for the yard's barriers
};

// A wall between (x0, z0) and (x1, z1) along one axis, with a doorway of
// kDoorWidth centred at `door` along it (none when door is NaN).
void AddWall(std::vector<Part>& parts, int room, bool alongX, float fixed, float from, float to, float door) {
    const float h = kWall * 0.5f;
    auto piece = [&](float a, float b, float y0, float y1) {
        if (b - a < 0.01f) return;
        Box box = alongX ? Box{{a, y0, fixed - h}, {b, y1, fixed + h}} : Box{{fixed - h, y0, a}, {fixed + h, y1, b}};
        parts.push_back({box, kWallSlot, room});
    };
    if (std::isnan(door)) {
        piece(from, to, 0.0f, kRoomHeight);
        return;
    }
    const float d0 = door - kDoorWidth * 0.5f, d1 = door + kDoorWidth * 0.5f;
    piece(from, d0, 0.0f, kRoomHeight);
    piece(d1, to, 0.0f, kRoomHeight);
    piece(d0, d1, kDoorHeight, kRoomHeight);  // the lintel
}

std::vector<Part> BuildingParts() {
    std::vector<Part> parts;
    const float none = std::nanf("");
    const float h = kWall * 0.5f;
    for (int k = 0; k < 3; ++k) {
        const float x0 = RoomX0(k), x1 = x0 + 12.0f;
        parts.push_back({{{x0, -kSlab, kBuildingZ0}, {x1, 0.0f, kBuildingZ1}}, kFloorSlot, k});
        parts.push_back({{{x0, kRoomHeight, kBuildingZ0}, {x1, kRoomHeight + kSlab, kBuildingZ1}}, kCeilingSlot, k});
        // South and north walls (the yard's doorway in room 1's south wall).
        AddWall(parts, k, true, kBuildingZ0, x0 - (k == 0 ? h : 0.0f), x1 + (k == 2 ? h : 0.0f),
                k == 0 ? kEntranceX : none);
        AddWall(parts, k, true, kBuildingZ1, x0 - (k == 0 ? h : 0.0f), x1 + (k == 2 ? h : 0.0f), none);
    }
    // The end walls and the two inner walls with their doorways.
    AddWall(parts, 0, false, kBuildingX0, kBuildingZ0 + h, kBuildingZ1 - h, none);
    AddWall(parts, 2, false, kBuildingX1, kBuildingZ0 + h, kBuildingZ1 - h, none);
    AddWall(parts, 0, false, RoomX0(1), kBuildingZ0 + h, kBuildingZ1 - h, kInnerDoorZ);
    AddWall(parts, 1, false, RoomX0(2), kBuildingZ0 + h, kBuildingZ1 - h, kInnerDoorZ);
    for (const Box& b : Barriers()) parts.push_back({b, kBarrierSlot, -1});
    return parts;
}

// The part of a box on one side of x = 0 (west: x < 0); false when none.
bool ClipX(const Box& in, bool west, Box& out) {
    out = in;
    if (west) out.max.x = std::min(out.max.x, 0.0f);
    else out.min.x = std::max(out.min.x, 0.0f);
    return out.max.x - out.min.x > 0.001f;
}

vk2::BoundingBox Bounds(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {{x0, y0, z0}, {x1, y1, z1}};
}

// A portal's corners: a rectangle in the plane x = fixed (alongX false) or
// z = fixed (alongX true), wound so that its normal points along `facing`
// on the fixed axis.
std::vector<Vec3> DoorwayRect(bool alongX, float fixed, float centre, float facing) {
    const float a = centre - kDoorWidth * 0.5f, b = centre + kDoorWidth * 0.5f;
    std::vector<Vec3> p;
    if (alongX) p = {{a, 0, fixed}, {a, kDoorHeight, fixed}, {b, kDoorHeight, fixed}, {b, 0, fixed}};
    else p = {{fixed, 0, a}, {fixed, kDoorHeight, a}, {fixed, kDoorHeight, b}, {fixed, 0, b}};
    const Vec3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
    const float along = alongX ? n.z : n.x;
    if (along * facing < 0.0f) std::swap(p[1], p[3]);
    return p;
}

constexpr uint32_t kYardZone = 1;
inline uint32_t RoomZone(int k) { return 2 + uint32_t(k); }

std::vector<uint8_t> ZoneModelFile() {
    const std::vector<Part> parts = BuildingParts();
    w::Model model;
    model.materialCount = 4;
    // Meshes: the yard's west and east halves of the whole building seen
    // from outside (every part; 4 slots each), then each room's own parts.
    std::vector<uint32_t> westParts, eastParts;
    for (int half = 0; half < 2; ++half)
        for (uint32_t slot = 0; slot < 4; ++slot) {
            MeshBuilder m(slot);
            for (const Part& p : parts) {
                Box clipped;
                if (p.slot == slot && ClipX(p.box, half == 0, clipped)) m.AddBox(clipped);
            }
            if (m.mesh.vertexCount == 0) continue;
            (half == 0 ? westParts : eastParts).push_back(uint32_t(model.meshes.size()));
            model.meshes.push_back(m.Take());
        }
    std::vector<std::vector<uint32_t>> roomParts(3);
    for (int k = 0; k < 3; ++k)
        for (uint32_t slot = 0; slot < 3; ++slot) {
            MeshBuilder m(slot);
            for (const Part& p : parts)
                if (p.room == k && p.slot == slot) m.AddBox(p.box);
            // The walls a room shares with its neighbour are listed under
            // the lower room: draw them from both sides.
            if (slot == kWallSlot)
                for (const Part& p : parts)
                    if (p.slot == kWallSlot && p.room == k - 1 && p.box.min.x > RoomX0(k) - kWall &&
                        p.box.max.x < RoomX0(k) + kWall)
                        m.AddBox(p.box);
            roomParts[size_t(k)].push_back(uint32_t(model.meshes.size()));
            model.meshes.push_back(m.Take());
        }

    std::vector<zw::Chunk> chunks;
    // The yard: an open zone, one leaf per landscape sector (a sector
    // takes a leaf of its own), four to an inner node per quarter.
    {
        zw::Zone yard;
        yard.name = "yard";
        yard.index = kYardZone;
        const float top = 60.0f, bottom = -20.0f;
        const vk2::BoundingBox all = Bounds(-kLandHalf, bottom, -kLandHalf, kLandHalf, top, kLandHalf);
        yard.inner.push_back({all, all, {}});
        const float sector = kSectorCells * kCell;
        for (int q = 0; q < 4; ++q) {
            const float qx = (q & 1) ? 0.0f : -kLandHalf, qz = (q & 2) ? 0.0f : -kLandHalf;
            const vk2::BoundingBox quarter = Bounds(qx, bottom, qz, qx + kLandHalf, top, qz + kLandHalf);
            zw::Inner node{quarter, quarter, {}};
            for (int k = 0; k < 4; ++k) {
                const float x0 = qx + ((k & 1) ? sector : 0.0f), z0 = qz + ((k & 2) ? sector : 0.0f);
                zw::Leaf leaf{Bounds(x0, bottom, z0, x0 + sector, top, z0 + sector), {}};
                // The building and the barriers stand in the sectors north
                // of the origin on either side of x = 0.
                if (z0 == 0.0f && x0 == -sector) leaf.parts = westParts;
                if (z0 == 0.0f && x0 == 0.0f) leaf.parts = eastParts;
                node.refs.push_back(-2 - int32_t(yard.leaves.size()));
                yard.leaves.push_back(leaf);
            }
            yard.inner[0].refs.push_back(int32_t(yard.inner.size()));
            yard.inner.push_back(node);
        }
        chunks.push_back({zw::kQuadTreeChunk, zw::BuildQuadTreeChunk(yard)});
    }
    // The rooms: hull zones of one leaf each.
    for (int k = 0; k < 3; ++k) {
        const float x0 = RoomX0(k), x1 = x0 + 12.0f;
        const vk2::BoundingBox b = Bounds(x0, -kSlab, kBuildingZ0, x1, kRoomHeight + kSlab, kBuildingZ1);
        zw::Zone room;
        room.name = "room" + std::to_string(k + 1);
        room.index = RoomZone(k);
        room.inner.push_back({b, b, {-2}});
        room.leaves.push_back({b, roomParts[size_t(k)]});
        for (int a = 0; a < 3; ++a) {
            Vec3 n;
            n[a] = 1.0f;
            room.hull.push_back({n, b.min[a], 0});
            room.hull.push_back({-n, -b.max[a], 0});
        }
        chunks.push_back({zw::kQuadTreeChunk, zw::BuildQuadTreeChunk(room)});
    }
    // Portals, both ways each, their normals facing their own zone.
    std::vector<zw::Portal> portals = {
        {kYardZone, RoomZone(0), DoorwayRect(true, kBuildingZ0, kEntranceX, -1.0f)},
        {RoomZone(0), kYardZone, DoorwayRect(true, kBuildingZ0, kEntranceX, +1.0f)},
        {RoomZone(0), RoomZone(1), DoorwayRect(false, RoomX0(1), kInnerDoorZ, -1.0f)},
        {RoomZone(1), RoomZone(0), DoorwayRect(false, RoomX0(1), kInnerDoorZ, +1.0f)},
        {RoomZone(1), RoomZone(2), DoorwayRect(false, RoomX0(2), kInnerDoorZ, -1.0f)},
        {RoomZone(2), RoomZone(1), DoorwayRect(false, RoomX0(2), kInnerDoorZ, +1.0f)},
    };
    chunks.push_back({zw::kPortalsChunk, zw::BuildPortalChunk(portals)});
    return zw::BuildZoneModelFile(model, chunks);
}

// The collision model: one static box body per part.
std::vector<uint8_t> ZonePhysicsFile() {
    vk2::CollisionWriter image;
    int n = 0;
    for (const Part& p : BuildingParts()) {
        const Vec3 half = (p.box.max - p.box.min) * 0.5f;
        const Vec3 centre = (p.box.max + p.box.min) * 0.5f;
        // A static body stands where its own frame puts it (its shape's
        // frame is not read), so the box's centre is the body's.
        vk2::CollisionWriter::Body body;
        body.name = "part" + std::to_string(n);
        body.first = n;
        body.count = 1;
        body.transform[9] = centre.x;
        body.transform[10] = centre.y;
        body.transform[11] = centre.z;
        image.bodies.push_back(body);
        vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(half.x, half.y, half.z);
        box.name = body.name;
        box.material = "Default";
        image.shapes.push_back(box);
        ++n;
    }
    return vk2::BuildModelPhysicsFile(image.Build());
}

std::string SkinFile() {
    std::string out = "materials\n{\n";
    for (const char* t : {"arena_wall", "arena_floor", "arena_ceiling", "arena_barrier"}) {
        out += "\tmaterial \"chess/static\"\n\t{\n";
        out += std::string("\t\tparam DiffuseSampler { sampler { texture \"textures/arena/") + t + "\" } }\n";
        out += "\t}\n";
    }
    out += "}\n";
    return out;
}

}  // namespace

float Terrain::At(float x, float z) const { return levelkit::GridHeightAt(heights, kLandCells, kCell, x, z); }

Terrain BuildTerrain(Random& r) {
    Terrain t;
    t.heights.assign(size_t(kCols) * kCols, 0.0f);
    Noise coarse(r, 16), fine(r, 16);
    for (uint32_t row = 0; row < kCols; ++row)
        for (uint32_t c = 0; c < kCols; ++c) {
            const float x = float(c) * kCell - kLandHalf, z = float(row) * kCell - kLandHalf;
            // Distance outside the flat yard.
            const float dx = std::max({kYardX0 - x, x - kYardX1, 0.0f});
            const float dz = std::max({kYardZ0 - z, z - kYardZ1, 0.0f});
            const float out = std::sqrt(dx * dx + dz * dz);
            const float hills = 0.7f * coarse.At(x / 20.0f, z / 20.0f) + 0.3f * fine.At(x / 7.0f, z / 7.0f);
            float h = Smooth(out / 16.0f) * (3.0f + 9.0f * hills);
            if (InsideBuilding(x, z)) h = -0.3f;
            t.heights[size_t(row) * kCols + c] = h;
        }
    return t;
}

bool AddLandscape(Files& files, const Terrain& terrain, Random& r) {
    namespace land = vk2::rend::land;
    land::LandFile f;
    f.width = f.height = kLandCells;
    f.cellSize = kCell;
    f.description = "levels/work/arena/surfaces.txt";
    f.heights = terrain.heights;
    // Surfaces: 0 grass, 1 gravel (the yard's flat middle), 2 rock (slopes
    // over 25 degrees); neighbours in that order blend straight.
    f.surfaces.assign(f.heights.size(), 0);
    for (uint32_t row = 0; row < kCols; ++row)
        for (uint32_t c = 0; c < kCols; ++c) {
            auto H = [&](int64_t cc, int64_t rr) {
                cc = std::clamp<int64_t>(cc, 0, kLandCells);
                rr = std::clamp<int64_t>(rr, 0, kLandCells);
                return f.heights[size_t(rr) * kCols + size_t(cc)];
            };
            const float gx = (H(c + 1, row) - H(int64_t(c) - 1, row)) / (2 * kCell);
            const float gz = (H(c, row + 1) - H(c, int64_t(row) - 1)) / (2 * kCell);
            const float slope = std::atan(std::sqrt(gx * gx + gz * gz)) * 57.29578f;
            const float x = float(c) * kCell - kLandHalf, z = float(row) * kCell - kLandHalf;
            uint8_t s = 0;
            if (x > -24.0f && x < 24.0f && z > -40.0f && z < kBuildingZ0) s = 1;
            if (slope > 25.0f) s = 2;
            f.surfaces[size_t(row) * kCols + c] = s;
        }
    levelkit::AddSectorLayers(f, 3);
    land::Complete(f);
    files["levels/work/arena.land"] = land::BuildLandFile(f);
    files["levels/work/arena/surfaces.txt"] =
        Text("// The arena's landscape surfaces.\n"
             "surface grass { material Grass diffuse textures/arena/grass tailing 40 mud_color 90 70 40 }\n"
             "surface gravel { material Sand diffuse textures/arena/gravel tailing 32 mud_color 150 140 120 }\n"
             "surface rock { material Rock diffuse textures/arena/rock tailing 24 effects_color 120 120 120 }\n");

    // The building's shadow on the yard north of it is left out; its floor
    // covers the patch under it.
    levelkit::AddLandMaps(files, "levels/work/", kLandCells, kCell, [&](float x, float z) { return terrain.At(x, z); },
                          12.0f);
    files["textures/arena/grass.dds"] = SurfaceTexture(r, 0.33f, 0.5f, 0.22f, 0.4f);
    files["textures/arena/gravel.dds"] = SurfaceTexture(r, 0.62f, 0.58f, 0.5f, 0.5f);
    files["textures/arena/rock.dds"] = SurfaceTexture(r, 0.45f, 0.43f, 0.42f, 0.6f);
    return !files["levels/work/arena.land"].empty();
}

bool AddBuilding(Files& files, Random& r) {
    const std::vector<uint8_t> zone = ZoneModelFile();
    if (zone.empty()) return false;
    files["levels/work/arena.mdl"] = zone;
    files["levels/work/arena.mdf"] = Text(SkinFile());
    files["levels/work/arena.mdp"] = ZonePhysicsFile();
    files["textures/arena/arena_wall.dds"] = SurfaceTexture(r, 0.55f, 0.52f, 0.48f, 0.25f);
    files["textures/arena/arena_floor.dds"] = SurfaceTexture(r, 0.42f, 0.4f, 0.38f, 0.2f, true);
    files["textures/arena/arena_ceiling.dds"] = SurfaceTexture(r, 0.35f, 0.35f, 0.37f, 0.15f);
    files["textures/arena/arena_barrier.dds"] = SurfaceTexture(r, 0.6f, 0.6f, 0.55f, 0.3f, true);
    return true;
}

}  // namespace arenagen
