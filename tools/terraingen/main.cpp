// terraingen: writes the test level "levels/test/meadow" from a seed:
//   terraingen <output folder> [--seed N] [--size CELLS]
// The same seed and size give the same bytes. The level is a fractal
// landscape ("meadow.land", cells of 2, heights about -6..24 with a valley
// below 0) with the surfaces grass, sand (below 0.5) and rock (slopes over
// 30 degrees), numbered in that order so that the common borders (grass and
// sand, sand and rock) blend straight, its light and colour maps and surface textures, a zone model
// ("meadow.mdl") whose one open zone has a leaf per sector, the level
// description ("meadow.map"), and the grass ("meadow/grass.dat" with its
// description): alpha-tested tufts and blended flowers standing on the
// drawn surface, with their instanced models and the placeholder model
// "models/misc/default_grass".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/chunk_file.h"
#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_format.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "world/grass/grass_writer.h"
#include "world/landscape/land_writer.h"
#include "level_kit.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::rend::land::LandFile;

namespace {

// World units per cell. HeightAt passes this constant to the sampler while the file carries
// f.cellSize, so main sets the latter from it and the two must stay equal.
constexpr float kCell = 2.0f;
// The copy number is stored in one byte per vertex and the indices have 16 bits, so this can't
// pass 256 without widening the byte.
constexpr uint32_t kBladeCopies = 64;
constexpr uint32_t kTuftsPerSector = 180;
constexpr uint32_t kFlowersPerSector = 60;

using levelkit::Argb;
using levelkit::Random;
using levelkit::SurfaceTexture;
using levelkit::Texture;

// Set by Save and not cleared again: a failed write doesn't stop the run, but main then returns 1.
bool g_failed = false;

template <typename Bytes>
void Save(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    if (!w::WriteFile(path.string(), bytes)) {
        std::fprintf(stderr, "terraingen: cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

// Takes world coordinates with the origin at the middle of the map, as WriteMaps and the grass
// loop compute them.
float HeightAt(const LandFile& f, float x, float z) {
    return levelkit::GridHeightAt(f.heights, f.width, kCell, x, z);
}

// Heights sit on cell corners, so a row has one more value than it has cells: 129 for 128. The
// three noises draw from r in turn, which makes their order part of what a seed means.
void BuildHeights(LandFile& f, Random& r) {
    const uint32_t cols = f.width + 1;
    f.heights.assign(size_t(cols) * (f.height + 1), 0.0f);
    levelkit::Noise n1(r, 64, -1.0f, 1.0f), n2(r, 64, -1.0f, 1.0f), n3(r, 64, -1.0f, 1.0f);
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t row = 0; row <= f.height; ++row)
        for (uint32_t c = 0; c <= f.width; ++c) {
            const float x = float(c), z = float(row);
            float h = n1.At(x / 32.0f, z / 32.0f) + 0.5f * n2.At(x / 12.0f, z / 12.0f) +
                      0.25f * n3.At(x / 5.0f, z / 5.0f);
            // A valley running along z through the middle.
            const float d = (x - f.width * 0.5f) / (f.width * 0.18f);
            // The full 1.2 comes off at the middle column and about 0.44 where d is 1, which is 23
            // columns away at size 128.
            h -= 1.2f * std::exp(-d * d);
            f.heights[size_t(row) * cols + c] = h;
            lo = std::min(lo, h), hi = std::max(hi, h);
        }
    // Needs a second pass, since the extremes are known only once every height exists. The lowest
    // becomes -6, the highest 24, a value halfway between them 9. WriteMaps undoes this same range
    // for its colours.
    for (float& h : f.heights) h = -6.0f + (h - lo) / (hi - lo) * 30.0f;
}

// Surfaces are chosen per corner, not per cell. The numbers 0, 1 and 2 follow the order of the
// surfaces in the text that main writes, so both must change together.
void BuildSurfaces(LandFile& f) {
    const uint32_t cols = f.width + 1;
    f.surfaces.assign(f.heights.size(), 0);
    for (uint32_t row = 0; row <= f.height; ++row)
        for (uint32_t c = 0; c <= f.width; ++c) {
            auto H = [&](int64_t cc, int64_t rr) {
                // The arguments are signed so that the column before 0 is -1 and clamps to 0;
                // unsigned it would wrap to a huge number and clamp to the far edge.
                cc = std::clamp<int64_t>(cc, 0, f.width);
                rr = std::clamp<int64_t>(rr, 0, f.height);
                return f.heights[size_t(rr) * cols + size_t(cc)];
            };
            const float h = H(c, row);
            // A central difference over two cells, or 4 units: a rise of 4 between the neighbours
            // gives a gradient of 1, which is 45 degrees.
            const float gx = (H(c + 1, row) - H(int64_t(c) - 1, row)) / (2 * kCell);
            const float gz = (H(c, row + 1) - H(c, int64_t(row) - 1)) / (2 * kCell);
            const float slope = std::atan(std::sqrt(gx * gx + gz * gz)) * 57.29578f;
            uint8_t s = 0;
            if (h < 0.5f) s = 1;
            // Tested last so that steepness wins: a 40 degree slope at height -2 is first marked
            // sand, then rock.
            if (slope > 30.0f) s = 2;
            f.surfaces[size_t(row) * cols + c] = s;
        }
}

// The light map (the default sun from above and the side) and the colour
// map; the light map also serves the grass area ("_lm" of its map).
void WriteMaps(const fs::path& level, const LandFile& f) {
    // One texel per cell. The width serves for both sides, so the map has to be square.
    const uint32_t size = f.width;
    std::vector<uint32_t> light(size_t(size) * size), colour(size_t(size) * size);
    const float sun[3] = {-0.4f, 0.8f, -0.45f};
    const float sl = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            // Texel row 0 is the far edge (v = 1 - r / height).
            const uint32_t r = size - 1 - y;
            // The texel's centre in world units: at size 128, x = 0 gives 1 - 128 = -127.
            const float wx = (float(x) + 0.5f) * kCell - size * kCell * 0.5f;
            const float wz = (float(r) + 0.5f) * kCell - size * kCell * 0.5f;
            // Sampled one unit to either side, hence the division by 2. The outermost texel
            // centres lie one unit inside the border, so the samples reach the edge but don't
            // cross it.
            const float gx = (HeightAt(f, wx + 1, wz) - HeightAt(f, wx - 1, wz)) / 2.0f;
            const float gz = (HeightAt(f, wx, wz + 1) - HeightAt(f, wx, wz - 1)) / 2.0f;
            const float nl = std::sqrt(gx * gx + 1 + gz * gz);
            // The ground's normal is (-gx, 1, -gz). Its dot product with the sun is divided by
            // both lengths, as neither vector is normalised, and slopes turned away from the sun
            // stop at 0.
            const float d = std::max(0.0f, (-gx * sun[0] + sun[1] - gz * sun[2]) / (nl * sl));
            // A base of 0.25 keeps shaded slopes visible. Flat ground has d of about 0.8 and so
            // gets about 0.49.
            const float l = 0.25f + 0.3f * d;
            light[size_t(y) * size + x] = Argb(l, l, l);
            const float h = HeightAt(f, wx, wz);
            const float t = std::clamp((h + 6.0f) / 30.0f, 0.0f, 1.0f);
            colour[size_t(y) * size + x] = Argb(0.45f + 0.1f * t, 0.5f + 0.05f * t, 0.4f);
        }
    Save(level / "lightmaps/landscape.dds", Texture(size, size, light));
    // The grass area in main refers to this file by the same path without its extension, so a
    // rename has to be made in both places.
    Save(level / "colormap/land_colormap_0_0.dds", Texture(size, size, colour));
    Save(level / "colormap/land_colormap_0_0_lm.dds", Texture(size, size, light));
}

// Appends values in the machine's own byte order with no padding, so the sequence of calls is the
// file layout.
struct Bytes {
    std::vector<uint8_t> data;
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    void Box(const float b[6]) {
        for (int i = 0; i < 6; ++i) F32(b[i]);
    }
};

// The quad-tree chunk of one open zone: a root, one inner node per four
// sector rows' worth of leaves, and a leaf per sector (no parts).
std::vector<uint8_t> ZoneChunk(const LandFile& f) {
    const uint32_t leaves = uint32_t(f.sectors.size());
    const float hx = f.width * kCell * 0.5f, hz = f.height * kCell * 0.5f;
    const float rootBox[6] = {-hx, -50.0f, -hz, hx, 100.0f, hz};
    // Inner nodes: the root over up to four groups of up to four leaves.
    const uint32_t groups = (leaves + 3) / 4;
    // Up to four leaves fit the root's own child slots, so the middle level is left out.
    const bool flat = leaves <= 4;
    // With 16 sectors there are 4 groups and so 5 inner nodes; with 9 sectors, 3 groups and 4
    // nodes.
    const uint32_t inner = flat ? 1 : 1 + groups;
    Bytes b;
    // The byte size of the block that follows: the 32-byte name, seven 32-bit words and 32 zero
    // bytes. Adding a field means changing this number too.
    b.U32(92);
    char name[32] = "meadow";
    b.Raw(name, 32);
    b.U32(0);  // zone index
    b.U32(inner);
    b.U32(leaves);
    b.U32(0);  // parts
    b.U32(1);
    b.U32(0);  // hull planes
    b.U32(0);
    b.Zeros(32);
    b.U32(4);
    b.U32(0);
    b.U32(0);
    // A node takes 64 bytes: two boxes of 24 and four child links of 4.
    b.U32(inner * 64);
    auto groupBox = [&](uint32_t g, float out[6]) {
        // Starts inside out so that the first leaf replaces every bound. The last group may hold
        // fewer than four leaves, which the loop's limit allows for.
        for (int k = 0; k < 6; ++k) out[k] = k < 3 ? 1e9f : -1e9f;
        for (uint32_t l = 4 * g; l < std::min(leaves, 4 * g + 4); ++l)
            for (int a = 0; a < 3; ++a) {
                out[a] = std::min(out[a], f.sectors[l].bounds[a] - (a == 1 ? 50.0f : 0.0f));
                out[3 + a] = std::max(out[3 + a], f.sectors[l].bounds[3 + a] + (a == 1 ? 100.0f : 0.0f));
            }
        // Replaces whatever the loop found for y with the fixed span that the root and the leaves
        // use.
        out[1] = -50.0f, out[4] = 100.0f;
    };
    b.Box(rootBox);
    b.Box(rootBox);
    for (uint32_t k = 0; k < 4; ++k) {
        // Child links share one signed number: -1 is an empty slot, and leaf k is -2 - k, so leaf
        // 0 is -2 and leaf 3 is -5.
        if (flat) b.I32(k < leaves ? -2 - int32_t(k) : -1);
        else b.I32(k < groups ? int32_t(1 + k) : -1);
    }
    if (!flat)
        for (uint32_t g = 0; g < groups; ++g) {
            float box[6];
            groupBox(g, box);
            b.Box(box);
            b.Box(box);
            // With 9 leaves the third group links leaf 8 as -10 and fills its other three slots
            // with -1.
            for (uint32_t k = 0; k < 4; ++k) b.I32(4 * g + k < leaves ? -2 - int32_t(4 * g + k) : -1);
        }
    // A leaf takes 80 bytes: three boxes of 24, a 16-bit value and 6 zero bytes. Leaves are
    // written in sector order, which is what the -2 - k links count on.
    b.U32(leaves * 80);
    for (const auto& s : f.sectors) {
        const float box[6] = {s.bounds[0], -50.0f, s.bounds[2], s.bounds[3], 100.0f, s.bounds[5]};
        b.Box(box);
        b.Box(box);
        b.Box(box);
        b.U16(0);
        b.Zeros(6);
    }
    b.U32(0);
    return b.data;
}

// The zone's model file: one small unused mesh, then the quad-tree chunk.
std::vector<uint8_t> ZoneModel(const LandFile& f) {
    w::Model m;
    m.meshes.push_back(w::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
    const std::vector<uint8_t> model = w::BuildModelFile(m);
    vk2::ChunkFile in;
    vk2::ChunkFile::Open("model", &in, model.data(), uint32_t(model.size()));
    vk2::ChunkFileWriter out;
    out.typeName = vk2::rend::kModelChunkTypeName;
    for (uint32_t i = 0; i < in.GetEntryCount(); ++i) {
        const int c = out.AddChunk(in.GetEntry(i).typeId);
        out.AddData(c, in.GetEntry(i).size, in.GetChunkData(i));
    }
    const std::vector<uint8_t> zone = ZoneChunk(f);
    out.AddData(out.AddChunk(5), uint32_t(zone.size()), zone.data());
    std::vector<uint8_t> file = out.Build();
    // The version is written over the finished bytes, so this must come after Build.
    std::memcpy(file.data() + 32, &vk2::rend::kModelFileVersion, 4);
    return file;
}

// A mesh of kBladeCopies copies of a blade ("XNTI", the copy number in the
// first blend index): two crossed quads of the width and height.
w::Mesh BladeMesh(float width, float height) {
    w::Mesh m;
    m.vertexType = vk2::rend::FindVertexType("XNTI");
    m.vertexCount = kBladeCopies * 8;
    m.headerWord = kBladeCopies;
    w::MeshStream s;
    s.typeId = m.vertexType;
    auto f32 = [&](float v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        s.bytes.insert(s.bytes.end(), p, p + 4);
    };
    auto s16 = [&](float v) {
        // Maps -1..1 to -32767..32767; the clamp keeps an input beyond that from overflowing 16
        // bits.
        const int16_t q = int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        const auto* p = reinterpret_cast<const uint8_t*>(&q);
        s.bytes.insert(s.bytes.end(), p, p + 2);
    };
    for (uint32_t k = 0; k < kBladeCopies; ++k)
        for (int quad = 0; quad < 2; ++quad)
            for (int v = 0; v < 4; ++v) {
                // The corners run round the quad: bottom at -0.5, bottom at +0.5, top at +0.5, top
                // at -0.5. The index loop relies on this order.
                const float side = (v == 0 || v == 3) ? -0.5f : 0.5f;
                const float up = v >= 2 ? 1.0f : 0.0f;
                const float x = quad == 0 ? side * width : 0.0f, z = quad == 0 ? 0.0f : side * width;
                // The base is at y = 0, so a blade stands on its instance's point. The writes from
                // here to the copy number make up one vertex of 32 bytes, and their order is its
                // layout.
                f32(x), f32(up * height), f32(z);
                s16(quad == 0 ? 0.0f : 1.0f), s16(0.0f), s16(quad == 0 ? 1.0f : 0.0f), s16(0.0f);
                // v is 0 at the top of the blade, which is where BladeTexture draws the tip.
                f32(side + 0.5f), f32(1.0f - up);
                const uint8_t ids[4] = {uint8_t(k), 0, 0, 0};
                s.bytes.insert(s.bytes.end(), ids, ids + 4);
            }
    m.streams.push_back(std::move(s));
    // Each copy has two quads of four corners, so quad k starts at vertex 4k and is split into
    // triangles 0-1-2 and 0-2-3. The highest index is 511.
    for (uint32_t k = 0; k < kBladeCopies * 2; ++k) {
        const uint16_t v = uint16_t(4 * k);
        for (uint16_t i : {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)})
            m.indices.push_back(i);
    }
    return m;
}

std::string GrassSkin(const char* pattern, const char* texture) {
    return std::string("materials\n{\n\tmaterial \"") + pattern + "\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture \"" +
           texture + "\" } }\n\t}\n}\n";
}

// A blade texture: a tapering silhouette of the colour, clear around it.
std::vector<uint8_t> BladeTexture(Random& r, float cr, float cg, float cb, bool flower) {
    constexpr uint32_t kSize = 32;
    std::vector<uint32_t> px(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = (float(x) + 0.5f) / kSize - 0.5f, v = (float(y) + 0.5f) / kSize;
            // Drawn for every texel, including the clear ones, so the shape of the blade doesn't
            // shift the random numbers used afterwards.
            const float k = 0.85f + 0.3f * r.Unit();
            // The half width grows from the tip down: 0.47 at the bottom for a tuft, nearly
            // filling the texture, but 0.155 for a flower's stem. In a flower's top 35% a disc of
            // radius 0.17 takes its place.
            bool in = std::fabs(u) < 0.45f * v * (flower ? 0.3f : 1.0f) + 0.02f;
            float R = cr * k, G = cg * k, B = cb * k;
            if (flower && v < 0.35f) {
                in = u * u + (v - 0.2f) * (v - 0.2f) < 0.03f;
                R = 0.95f, G = 0.85f * k, B = 0.3f;
            }
            // Clear texels keep the blade's colour with zero alpha, so filtering across the
            // outline doesn't mix in a dark fringe.
            px[size_t(y) * kSize + x] = in ? Argb(R, G, B, 1.0f) : Argb(cr, cg, cb, 0.0f);
        }
    return Texture(kSize, kSize, px);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terraingen <output folder> [--seed N] [--size CELLS]\n");
        return 2;
    }
    const fs::path root = argv[1];
    uint64_t seed = 1;
    uint32_t size = 128;
    // Options come in pairs. An unknown name is skipped with its value, a last argument without a
    // partner is ignored, and a repeated option takes its last value.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--size")) size = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
    }
    // The grass loop takes a sector as 32 cells wide, so the size has to divide evenly. Text that
    // isn't a number parses as 0 and is turned down here.
    if (size < 32 || size % 32 || size > 1024) {
        std::fprintf(stderr, "terraingen: the size must be a multiple of 32 from 32 to 1024\n");
        return 2;
    }
    // One generator runs through the heights, the textures and the grass, so an added, removed or
    // reordered draw changes everything made after it for the same seed.
    Random r{seed};
    const fs::path level = root / "levels/test";

    LandFile f;
    f.width = f.height = size;
    f.cellSize = kCell;
    f.description = "levels/test/meadow/surfaces.txt";
    // The order matters: surfaces are derived from the heights, and ZoneModel and the grass loop
    // later read the sectors of the finished landscape.
    BuildHeights(f, r);
    BuildSurfaces(f);
    levelkit::AddSectorLayers(f, 3);
    vk2::rend::land::Complete(f);
    Save(level / "meadow.land", vk2::rend::land::BuildLandFile(f));
    WriteMaps(level, f);
    Save(level / "meadow/surfaces.txt",
         std::string("// The meadow's landscape surfaces.\n"
                     "surface grass { material Grass diffuse textures/terrain/grass tailing 48 mud_color 90 70 40 }\n"
                     "surface sand { material Sand diffuse textures/terrain/sand tailing 40 mud_color 200 180 120 }\n"
                     "surface rock { material Rock diffuse textures/terrain/rock tailing 24 effects_color 120 120 120 }\n"));
    Save(root / "textures/terrain/grass.dds", SurfaceTexture(r, 0.35f, 0.55f, 0.2f, 0.4f));
    Save(root / "textures/terrain/rock.dds", SurfaceTexture(r, 0.5f, 0.48f, 0.45f, 0.6f));
    Save(root / "textures/terrain/sand.dds", SurfaceTexture(r, 0.8f, 0.72f, 0.5f, 0.3f));
    Save(root / "textures/white.dds", Texture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)));
    Save(level / "meadow.mdl", ZoneModel(f));
    Save(level / "meadow.mdf", std::string("materials\n{\n\tmaterial \"misc/rect2d\"\n\t{\n\t}\n}\n"));
    Save(level / "meadow.map", std::string("// The test meadow: one zone over the landscape.\nzone meadow\n"));
    Save(level / "meadow/Scene.xml", std::string("<Scene>\n  <EntityContainer/>\n</Scene>\n"));

    // Grass models and their textures.
    w::Model tuft, flower, placeholder;
    tuft.meshes.push_back(BladeMesh(1.2f, 0.9f));
    flower.meshes.push_back(BladeMesh(0.8f, 1.1f));
    placeholder.meshes.push_back(BladeMesh(0.4f, 0.4f));
    Save(root / "models/grass/tuft.mdl", w::BuildModelFile(tuft));
    Save(root / "models/grass/tuft.mdf", GrassSkin("misc/grass", "textures/grass/tuft"));
    Save(root / "models/grass/flower.mdl", w::BuildModelFile(flower));
    Save(root / "models/grass/flower.mdf", GrassSkin("misc/grass", "textures/grass/flower"));
    Save(root / "models/misc/default_grass.mdl", w::BuildModelFile(placeholder));
    Save(root / "models/misc/default_grass.mdf", GrassSkin("misc/default_grass", "textures/white"));
    Save(root / "textures/grass/tuft.dds", BladeTexture(r, 0.3f, 0.6f, 0.15f, false));
    Save(root / "textures/grass/flower.dds", BladeTexture(r, 0.25f, 0.5f, 0.15f, true));
    // The order of kinds here matches the index into g.cells below: 0 tuft, 1 flower.
    Save(level / "meadow/grass.txt",
         std::string("// The meadow's grass kinds.\n"
                     "grass tuft { model models/grass/tuft alpha_test dist_factor 0.5 wind_intensity 1 }\n"
                     "grass flower { model models/grass/flower dist_factor 0.4 wind_intensity 0.7 }\n"));

    // The grass: one area over the whole map; tufts and flowers per sector.
    vk2::rend::grass::GrassFile g;
    g.description = "levels/test/meadow/grass.txt";
    const float half = size * kCell * 0.5f;
    g.areas.push_back({"levels/test/colormap/land_colormap_0_0", 0, 0, 0, half, 0, half, 0});
    g.kindCount = 2;
    g.cells.resize(2);
    for (const auto& s : f.sectors) {
        // Sector origins count cells from the map's corner: at size 128, origin 32 becomes 64 -
        // 128 = -64.
        const float x0 = s.originX * kCell - half, z0 = s.originZ * kCell - half;
        for (uint32_t kind = 0; kind < 2; ++kind)
            for (uint32_t n = 0; n < (kind == 0 ? kTuftsPerSector : kFlowersPerSector); ++n) {
                vk2::rend::grass::Instance i;
                // The 0.2 margin keeps each root point inside its own sector, which is 64 units
                // wide.
                i.x = x0 + r.Range(0.2f, 32 * kCell - 0.2f);
                i.z = z0 + r.Range(0.2f, 32 * kCell - 0.2f);
                i.y = HeightAt(f, i.x, i.z);
                i.size = r.Range(0.8f, 1.5f);
                i.yaw = r.Range(0.0f, 6.2831853f);
                i.windSlot = float(r.Next() % 6);
                i.shade = r.Range(0.8f, 1.1f);
                g.cells[kind].push_back(i);
            }
    }
    Save(level / "meadow/grass.dat", vk2::rend::grass::BuildGrassFile(g));
    return g_failed ? 1 : 0;
}
