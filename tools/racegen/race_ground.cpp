// The race's ground (see race_ground.h).
#include "race_ground.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "physics/collision_writer.h"
#include "world/landscape/land_writer.h"
#include "world/zone_writer.h"

namespace racegen {
namespace {

namespace w = vk2::rend::writer;
namespace zw = vk2::rend::zone_writer;
using levelkit::Argb;
using levelkit::Files;
using levelkit::MeshBuilder;
using levelkit::SurfaceTexture;
using levelkit::Text;
using levelkit::Texture;
using vk2::Vec3;

// Corner points per side, one more than the cells: 256 cells need 257 points. Heights and surfaces
// are both indexed row * kCols + col.
constexpr uint32_t kCols = kLandCells + 1;
// 256 / 32 gives 8. The quad tree halves this number down to 1, so it must stay a power of two or
// sectors would drop out of the tree.
constexpr uint32_t kSectors = kLandCells / kSectorCells;
// The height range given to the sectors' boxes. It is fixed, not measured from the parts, so it
// has to be widened if the course grows beyond it.
constexpr float kBottom = -30.0f, kTop = 90.0f;
constexpr const char* kZone = "levels/work/race/track";

// Material slots of the zone's model.
enum Slot : uint32_t { kConcreteSlot = 0, kWaterSlot = 1, kMetalSlot = 2, kSlots = 3 };

// Measures against every segment of the closed line, with Wrap joining the last sample to the
// first. That is about 375 segments a call (1500 / 4), which is why AddLandscape rules out distant
// points first.
float RoadDistance(const Course& c, float x, float z) {
    float best = 1e30f;
    for (int i = 0; i < c.Count(); ++i) {
        const Vec3 a = Level(c.centre[size_t(i)]), b = Level(c.centre[size_t(c.Wrap(i + 1))]);
        const Vec3 d = b - a, q{x, 0, z};
        // The clamp keeps the closest point on the segment: 6 units along a 4 unit segment gives
        // 1.5, cut to 1, its far end. The division needs neighbouring samples to differ in x or z.
        const float t = std::clamp((q - a).Dot(d) / d.Dot(d), 0.0f, 1.0f);
        best = std::min(best, (q - (a + d * t)).Length());
    }
    return best;
}

// The block's eight corners' faces as quads (its local x across, z along).
void AddBlock(MeshBuilder& m, const Block& b) {
    // The same left as Course::Left: a block along +z has its across axis on +x.
    const Vec3 t = b.along, l{t.z, 0.0f, -t.x}, up{0, 1, 0};
    auto P = [&](float sx, float sy, float sz) {
        return b.centre + l * (sx * b.halfWidth) + up * (sy * b.halfHeight) + t * (sz * b.halfLength);
    };
    m.Quad({P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1)}, up);
    m.Quad({P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1)}, up * -1.0f);
    m.Quad({P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1)}, l);
    m.Quad({P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1)}, l * -1.0f);
    m.Quad({P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1)}, t);
    m.Quad({P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1)}, t * -1.0f);
}

// The water's face: a rectangle over the lake at the water's level.
void AddWater(MeshBuilder& m, const Course& c) {
    // Spans 24 units along the road and 90 across it, 2.5 below the deck. SceneXml sizes the
    // lake_water clip volume from the same constants, with its top at this level, so the visible
    // water and the volume must change together.
    const Vec3 b = c.centre[size_t(c.bridge)], t = c.tangent[size_t(c.bridge)], l = c.Left(c.bridge);
    const Vec3 o{b.x, c.DeckTop() - kWaterBelowDeck, b.z};
    auto P = [&](float su, float sv) { return o + t * (su * kLakeAlong) + l * (sv * kLakeAcross); };
    m.Quad({P(-1, -1), P(1, -1), P(1, 1), P(-1, 1)}, {0, 1, 0});
}

// The sector (column, row) a point lies in.
uint32_t SectorOf(const Vec3& p) {
    const float sector = kSectorCells * kCell;
    // A sector is 128 units wide: v = 0 gives 512 / 128 = 4, and v = 600 gives 8, held to 7. The
    // max comes before the cast because converting a negative float to unsigned is undefined.
    const auto k = [&](float v) { return std::min(kSectors - 1, uint32_t(std::max(0.0f, (v + kLandHalf) / sector))); };
    return k(p.z) * kSectors + k(p.x);
}

// The box over span x span sectors from (col, row): SectorsBox(4, 0, 2) covers x from 0 to 256 and
// z from -512 to -256.
vk2::BoundingBox SectorsBox(uint32_t col, uint32_t row, uint32_t span) {
    const float sector = kSectorCells * kCell;
    const float x0 = float(col) * sector - kLandHalf, z0 = float(row) * sector - kLandHalf;
    return {{x0, kBottom, z0}, {x0 + sector * float(span), kTop, z0 + sector * float(span)}};
}

std::vector<uint8_t> ZoneModelFile(const Course& c) {
    const std::vector<Block> blocks = c.Blocks();
    w::Model model;
    // SkinFile writes one material per slot in the same order, so a new slot needs an entry there
    // too.
    model.materialCount = kSlots;
    // Each sector's parts, a mesh per slot.
    std::vector<std::vector<uint32_t>> parts(kSectors * kSectors);
    const Vec3 lake = c.centre[size_t(c.bridge)];
    for (uint32_t s = 0; s < kSectors * kSectors; ++s)
        for (uint32_t slot = 0; slot < kSlots; ++slot) {
            MeshBuilder m(slot);
            // A block is not split at sector borders: it goes whole to the sector holding its
            // centre, so it lands in one mesh only.
            for (const Block& b : blocks)
                if (b.slot == slot && SectorOf(b.centre) == s) AddBlock(m, b);
            if (slot == kWaterSlot && SectorOf(lake) == s) AddWater(m, c);
            if (m.mesh.vertexCount == 0) continue;
            // The index is taken before the push, while the size still equals the new mesh's
            // place.
            parts[s].push_back(uint32_t(model.meshes.size()));
            model.meshes.push_back(m.Take());
        }
    // The open zone's quad tree: the root over four quarters, each over
    // four groups of four sectors, each sector a leaf.
    zw::Zone zone;
    zone.name = "track";
    zone.index = 1;
    // Returns a reference to the node it made: an inner node's index as it is, a leaf's as -2 -
    // index, so leaf 0 is -2 and leaf 5 is -7. It is a std::function because the lambda calls
    // itself.
    std::function<int32_t(uint32_t, uint32_t, uint32_t)> node = [&](uint32_t col, uint32_t row, uint32_t span) {
        const vk2::BoundingBox box = SectorsBox(col, row, span);
        if (span == 1) {
            zone.leaves.push_back({box, parts[row * kSectors + col]});
            return -2 - int32_t(zone.leaves.size() - 1);
        }
        const int32_t at = int32_t(zone.inner.size());
        // Pushed before its children, so a parent's index is lower than theirs and the root is
        // inner node 0.
        zone.inner.push_back({box, box, {}});
        const uint32_t half = span / 2;
        for (uint32_t k = 0; k < 4; ++k) {
            // Bit 0 of k picks the column half and bit 1 the row half: from the root, k = 2 gives
            // node(0, 4, 4).
            const int32_t ref = node(col + ((k & 1) ? half : 0), row + ((k & 2) ? half : 0), half);
            // Looked up again by index: the recursive call may have grown zone.inner and moved its
            // elements, so a reference kept across it would dangle.
            zone.inner[size_t(at)].refs.push_back(ref);
        }
        return at;
    };
    node(0, 0, kSectors);
    return zw::BuildZoneModelFile(model, {{zw::kQuadTreeChunk, zw::BuildQuadTreeChunk(zone)}});
}

// The collision model: one static box body per block, placed by its body's
// frame (columns: across, up, along).
std::vector<uint8_t> ZonePhysicsFile(const Course& c) {
    vk2::CollisionWriter image;
    int n = 0;
    for (const Block& b : c.Blocks()) {
        vk2::CollisionWriter::Body body;
        body.name = "block" + std::to_string(n);
        // n numbers the bodies and also the shapes. This holds because each pass pushes exactly
        // one of both.
        body.first = n;
        body.count = 1;
        const Vec3 t = b.along, l{t.z, 0.0f, -t.x};
        // The first nine values are the turn written row by row, the last three the position. A
        // block along +z gets the identity turn. Box takes its half extents in the matching order:
        // across, up, along.
        const float frame[12] = {l.x, 0, t.x, 0, 1, 0, l.z, 0, t.z, b.centre.x, b.centre.y, b.centre.z};
        std::copy(frame, frame + 12, body.transform);
        image.bodies.push_back(body);
        vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(b.halfWidth, b.halfHeight, b.halfLength);
        box.name = body.name;
        // Blocks use only the concrete and metal slots. The water is no Block, so it gets no
        // collision body.
        box.material = b.slot == kMetalSlot ? "Metal" : "Concrete";
        image.shapes.push_back(box);
        ++n;
    }
    return vk2::BuildModelPhysicsFile(image.Build());
}

std::string SkinFile() {
    std::string out = "materials\n{\n";
    for (const char* t : {"race_concrete", "race_water", "race_metal"}) {
        out += "\tmaterial \"chess/static\"\n\t{\n";
        out += std::string("\t\tparam DiffuseSampler { sampler { texture \"textures/race/") + t + "\" } }\n";
        out += "\t}\n";
    }
    out += "}\n";
    return out;
}

}  // namespace

// The order of the tests decides overlaps: the road and its dirt verge win over the lake, so they
// run on under the bridge, and the lake wins over the grass verge.
uint8_t SurfaceAt(const Course& c, float x, float z) {
    const float d = RoadDistance(c, x, z);
    if (d <= kRoadHalf + 0.5f) return kRoad;
    if (d <= kDirtEdge) return kDirtVerge;
    const Vec3 rel = Vec3{x, 0, z} - Level(c.centre[size_t(c.bridge)]);
    const float u = rel.Dot(c.tangent[size_t(c.bridge)]) / kLakeAlong, v = rel.Dot(c.Left(c.bridge)) / kLakeAcross;
    // Compares squares, so the dirt reaches about 1.05 times the half axes: 12.6 units along and
    // 47 across, a little past the hollow that BuildCourse digs.
    if (u * u + v * v < 1.1f) return kDirtVerge;
    if (d <= kGrassEdge) return kGrassVerge;
    return kGrass;
}

bool AddLandscape(Files& files, const Course& c, Random& r) {
    namespace land = vk2::rend::land;
    land::LandFile f;
    f.width = f.height = kLandCells;
    f.cellSize = kCell;
    // Must name the surfaces file stored below.
    f.description = "levels/work/race/surfaces.txt";
    f.heights = c.heights;
    f.surfaces.assign(f.heights.size(), kGrass);
    for (uint32_t row = 0; row < kCols; ++row)
        for (uint32_t col = 0; col < kCols; ++col) {
            const float x = float(col) * kCell - kLandHalf, z = float(row) * kCell - kLandHalf;
            // Far from the road every point is grass: skip the search.
            const float rough = std::fabs(std::hypot(x, z) - 240.0f);
            // Keeps the ring between 120 and 360 units from the origin. BuildCourse's waves add up
            // to at most 0.19 of the radius, so the line stays within about 185 to 285, which
            // leaves room for the verges and the lake. Stronger waves or a longer road need a new
            // ring.
            if (rough > 120.0f) continue;
            f.surfaces[size_t(row) * kCols + col] = SurfaceAt(c, x, z);
        }
    // Neighbouring surfaces are numbered next to each other.
    levelkit::AddSectorLayers(f, 4);
    land::Complete(f);
    files["levels/work/race/track.land"] = land::BuildLandFile(f);
    // The surfaces are listed in the order of the Surface enum, whose values f.surfaces holds.
    files["levels/work/race/surfaces.txt"] = Text(
        "// The race's landscape surfaces: the grass, the verges (grass throws dust,\n"
        "// dirt muddies a car) and the road.\n"
        "surface grass { material Grass diffuse textures/race/grass tailing 40 mud_color 90 70 40 }\n"
        "surface verge_grass { material Dust diffuse textures/race/verge_grass tailing 24 effects_color 196 178 140 }\n"
        "surface verge_dirt { material Mud diffuse textures/race/verge_dirt tailing 24 mud_color 92 70 48 }\n"
        "surface road { material Concrete diffuse textures/race/road tailing 16 effects_color 120 120 120 }\n");

    levelkit::AddLandMaps(files, "levels/work/race/", kLandCells, kCell,
                          [&](float x, float z) { return c.GroundAt(x, z); }, 26.0f);
    files["textures/race/grass.dds"] = SurfaceTexture(r, 0.3f, 0.48f, 0.2f, 0.4f);
    files["textures/race/verge_grass.dds"] = SurfaceTexture(r, 0.5f, 0.52f, 0.3f, 0.5f);
    files["textures/race/verge_dirt.dds"] = SurfaceTexture(r, 0.4f, 0.3f, 0.2f, 0.5f);
    files["textures/race/road.dds"] = SurfaceTexture(r, 0.3f, 0.3f, 0.31f, 0.25f);
    // An empty land file means failure, but the other entries are already in files by then.
    return !files["levels/work/race/track.land"].empty();
}

bool AddTrackZone(Files& files, const Course& c, Random& r) {
    const std::vector<uint8_t> zone = ZoneModelFile(c);
    // Leaves before anything is added, so a failed zone puts none of its files into the set.
    if (zone.empty()) return false;
    const std::string base = kZone;
    files[base + ".mdl"] = zone;
    files[base + ".mdf"] = Text(SkinFile());
    files[base + ".mdp"] = ZonePhysicsFile(c);
    files["textures/race/race_concrete.dds"] = SurfaceTexture(r, 0.6f, 0.6f, 0.57f, 0.25f, true);
    files["textures/race/race_water.dds"] = SurfaceTexture(r, 0.15f, 0.3f, 0.45f, 0.15f);
    files["textures/race/race_metal.dds"] = SurfaceTexture(r, 0.5f, 0.52f, 0.55f, 0.2f);
    return true;
}

}  // namespace racegen
