// The landscape: ".land" files made by the writer, loaded over a material
// manager that knows a "landscape" pattern; sector draws into the render
// queue; surface descriptions; queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "render/geometry/geometry.h"
#include "render/material_fixture.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "world/landscape/land_materials.h"
#include "world/landscape/land_writer.h"
#include "world/drawing/static_draw.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::rend::test {
namespace {

// The smallest pattern these tests need. "params 10" must match the number of param lines below
// it. The two techniques split on Cubepass, so the opacity pass and the cube map pass each find
// their own.
const std::string kLandPattern = R"(vertex XNT
params 10
param UserParam0_Float { float4x2 perMaterial }
param UserParam0_Float4 { perInstance }
param LightmapSampler { perMaterial }
param ColormapSampler { perMaterial }
param DiffuseSampler { perMaterial }
param NormalSampler { perMaterial }
param UserSampler1 { perMaterial }
param UserSampler2 { perMaterial }
param SpecPower { perMaterial }
param ParallaxScaleBias { perMaterial }
technique main { pass opacity conditions { Cubepass 0 } vs test/plain ps test/plain }
technique cube { pass cubemap_processing conditions { Cubepass 1 } vs test/plain ps test/plain }
)";

class LandscapeTest : public MaterialFixture {
protected:
    // The pattern has to be on disk before InitMaterials, which must find at least one. The
    // falloff cvar is reset here because the sector draw test leaves it at 100.
    void SetUp() override {
        MaterialFixture::SetUp();
        WriteFile("materials/landscape.mmp", kLandPattern);
        ASSERT_GT(InitMaterials(), 0) << m_log.All();
        EmptyRenderQueue();
        cvars::g_falloffDetailDist.SetString(cvars::g_falloffDetailDist.DefaultText());
    }
    // Queue records point at sector geometry, so the queue is emptied before the landscape goes;
    // the landscape in turn goes before the material manager its materials come from.
    void TearDown() override {
        EmptyRenderQueue();
        Landscape::Destroy();
        MaterialFixture::TearDown();
    }
    void WriteLand(const std::string& path, const land::LandFile& f) {
        const std::vector<uint8_t> bytes = land::BuildLandFile(f);
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    // Returns the landscape even when the load fails as expected, so the caller can go on to check
    // the log. Every call writes the same path, and a test that loads twice calls
    // Landscape::Destroy in between.
    Landscape* LoadLand(const land::LandFile& f, bool expect = true) {
        WriteLand("levels/t/t.land", f);
        Landscape* l = Landscape::Create();
        EXPECT_EQ(l->Load("levels/t/t.land"), expect) << m_log.All();
        return l;
    }
    // Sizes are in cells, not vertices. Heights, surfaces, sectors and the description keep the
    // defaults of LandFile.
    static land::LandFile Flat(uint32_t w, uint32_t h, float cell = 2.0f) {
        land::LandFile f;
        f.width = w, f.height = h, f.cellSize = cell;
        return f;
    }
    // Flattens a parameter to four floats per vector: an array of two float4 gives 8 values, any
    // other type is read as one vector. A missing slot gives an empty list, so a comparison fails
    // instead of reading through null.
    static std::vector<float> Floats(const MaterialParamValue* slot) {
        if (!slot || !slot->data) return {};
        const uint32_t n = slot->type == kValueFloat4Array ? slot->inl.array.count : 1;
        const float* p = static_cast<const float*>(slot->data);
        return std::vector<float>(p, p + 4 * n);
    }
};

TEST_F(LandscapeTest, LoadsTheGridSectorsAndSharedConstants) {
    Landscape* l = LoadLand(Flat(64, 32));
    EXPECT_EQ(l->sectorCount, 2u);
    EXPECT_EQ(l->halfSizeX, 64.0f);
    EXPECT_EQ(l->halfSizeZ, 32.0f);
    // (64 + 1) * (32 + 1) vertices.
    EXPECT_EQ(l->vertexCount, 2145u);
    EXPECT_EQ(l->gridPositions[0], -64.0f);
    EXPECT_EQ(l->gridPositions[1], -32.0f);
    // Vertex 1088 is the last of a sector's 33 x 33 grid, 32 * 33 + 32. It lies 32 cells of 2 from
    // the corner (-64, -32), at (0, 32).
    EXPECT_EQ(l->gridPositions[2 * 1088], 0.0f);
    EXPECT_EQ(l->gridPositions[2 * 1088 + 1], 32.0f);
    // Vertex 1 of row 0: u is 1/64 of 32767, 511.98 cut to 511. v runs backwards, so row 0 has the
    // full 32767.
    EXPECT_EQ(l->gridTexCoords[2], 511);
    EXPECT_EQ(l->gridTexCoords[3], 32767);
    // Both texture paths are built from the folder of the ".land" file, with backslashes.
    EXPECT_EQ(std::string(l->lightMapPath.CStr()), "levels\\t\\lightmaps\\landscape");
    EXPECT_EQ(std::string(l->colorMapPath.CStr()), "levels\\t\\colormap\\land_colormap_0_0");
    ASSERT_NE(l->sharedMaterial, nullptr);
    // The fifth and sixth values are 1/64 and 1/32. With cells of 2 the half sizes equal the cell
    // counts, so the first two values would match either.
    EXPECT_EQ(Floats(l->sharedMaterial->GetParam(land_param::Float())),
              (std::vector<float>{64, 32, 2, 0, 0.015625f, 0.03125f, 0, 0}));
    // L = 0: the one default surface.
    EXPECT_EQ(l->surfaceCount, 1u);
    EXPECT_STREQ(l->surfaces[0].name.CStr(), "Default");
    EXPECT_EQ(l->sectors[1].originX, 32u);
    ASSERT_NE(l->sectors[1].baseInstance, nullptr);
    EXPECT_EQ(Floats(l->sectors[1].baseInstance->GetParam(land_param::Origin())), (std::vector<float>{32, 0, 1, 0}));
    EXPECT_NE(l->sectors[0].farGeometry, nullptr);
    EXPECT_NE(l->sectors[0].nearGeometry, nullptr);

    Landscape::Destroy();
    // Only whole sectors of 32 cells count: 40 / 32 gives one a row, and 64 / 32 gives two rows.
    // The 8 columns left over belong to none.
    EXPECT_EQ(LoadLand(Flat(40, 64))->sectorCount, 2u);  // one sector a row
}

TEST_F(LandscapeTest, SkirtsDropThreeBelowTheirBorderVertex) {
    land::LandFile f = Flat(64, 64);
    f.heights.resize(65 * 65);
    // The heights slope both ways, 0.5 a column and 1 a row, so the three vertices checked below
    // have different heights: 0, 16 and 2.
    for (size_t i = 0; i < f.heights.size(); ++i) f.heights[i] = float(i % 65) * 0.5f + float(i / 65);
    Landscape* l = LoadLand(f);
    const LandscapeSector& s = l->sectors[0];
    // k counts skirt vertices, which follow the 33 * 33 = 1089 grid vertices; c and r are the
    // border vertex's column and row. The skirt takes every second border vertex: 16 steps of 2
    // along row 0 reach column 32, and the last one, 63, is at row 2 of column 0. There the grid
    // height is 2 and the skirt's is -1.
    for (auto [k, c, r] : {std::tuple{0u, 0u, 0u}, {16u, 32u, 0u}, {63u, 0u, 2u}})
        EXPECT_EQ(s.sectorHeights[1089 + k], s.sectorHeights[33 * r + c] - 3.0f) << k;
}

TEST_F(LandscapeTest, SharedStripsHaveTheirLevelsCounts) {
    const std::vector<uint16_t>& strips = SharedStripIndices();
    EXPECT_EQ(strips.size(), 3222u);
    // The levels lie end to end in one index list, finest first, so each first is the sum of the
    // counts before it: 2174 + 706 = 2880, and 3188 + 34 gives the total of 3222.
    const uint32_t firsts[5] = {0, 2174, 2880, 3106, 3188}, counts[5] = {2174, 706, 226, 82, 34};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kLandStrips[i].first, firsts[i]);
        EXPECT_EQ(kLandStrips[i].count, counts[i]);
    }
    // A sector has 1089 grid and 64 skirt vertices, so 1152 is the highest valid index.
    for (uint16_t v : strips) ASSERT_LT(v, 1153u);
}

TEST_F(LandscapeTest, ALayerPastTheSurfacesDropsItAndLaterOnes) {
    land::LandFile f = Flat(32, 32);
    land::SectorRecord s;
    s.indices = land::SectorGridTriangles();
    // Without a description only surface 0 exists. The second layer asks for surface 1 and is
    // dropped, and the third goes with it although its own surface 0 is valid.
    s.layerSurfaces = {0, 1, 0};
    s.layerCounts = {6, 6, 6};
    f.sectors = {s};
    Landscape* l = LoadLand(f);
    EXPECT_EQ(l->sectors[0].layerCount, 1u);
    EXPECT_NE(l->sectors[0].layerInstances[0], nullptr);
    EXPECT_EQ(l->sectors[0].layerInstances[1], nullptr);
}

TEST_F(LandscapeTest, BrokenFilesFailWithTheirMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Wraps raw data as a single chunk. Type 11 is the one the loader looks for, so the same good
    // data under type 12 counts as no landscape at all.
    auto chunkOf = [](std::vector<uint8_t> data, uint32_t type = 11) {
        ChunkFileWriter w;
        w.AddData(w.AddChunk(type), uint32_t(data.size()), data.data());
        return w.Build();
    };
    std::vector<uint8_t> good = land::BuildLandChunk(Flat(32, 32));
    // Overwrites four bytes in a copy of the good chunk, so each case breaks a single field and
    // the rest stays valid.
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return chunkOf(b);
    };
    // Finds the first sector's origin by measuring rather than by a fixed number: the size of the
    // same land written as version 3, plus 32 bytes. The patched cases depend on this layout, so a
    // change to what BuildLandChunk writes may move the offset.
    const size_t sectorAt = land::BuildLandChunk([] {
                                land::LandFile f = Flat(32, 32);
                                f.version = 3;
                                return f;
                            }()).size() + 32;
    float nan = std::nanf("");
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // With width 0xFFFFFFF0 and height 32 the vertex count, (width + 1) * 33, no longer fits 32
    // bits. Origins must be multiples of 32 inside the grid: 16 breaks the first rule, and 32
    // starts where a 32-cell grid ends.
    const std::vector<Case> cases = {
        {"not a chunk file", {1, 2, 3, 4}, "not correct chunk file"},
        {"no type 11", chunkOf(good, 12), "Cant find landscape chunks"},
        {"cut short", chunkOf(std::vector<uint8_t>(good.begin(), good.end() - 100)), "corrupted"},
        {"width 0", patched(4, 0), "corrupted"},
        {"huge size", patched(4, 0xFFFFFFF0u), "corrupted"},
        {"cell size 0", patched(12, 0), "corrupted"},
        {"height NaN", patched(36, nanBits), "corrupted"},
        {"origin 16", patched(sectorAt, 16), "Fail to load sector"},
        {"origin past the grid", patched(sectorAt, 32), "Fail to load sector"},
        {"layer counts past N", patched(sectorAt + 36 + 4, 7000), "Fail to load sector"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message left by an earlier one can't satisfy the search.
        m_log.Clear();
        WriteFile("levels/t/bad.land", std::string(c.bytes.begin(), c.bytes.end()));
        Landscape* l = Landscape::Create();
        EXPECT_FALSE(l->Load("levels/t/bad.land")) << c.what;
        EXPECT_NE(m_log.All().find(c.message), std::string::npos) << c.what << ": " << m_log.All();
        Landscape::Destroy();
    }
    // An index reaching 1153.
    land::LandFile f = Flat(32, 32);
    land::SectorRecord s;
    // One past the last vertex, 1152, so the sector must be refused although the file itself is
    // well formed.
    s.indices = {0, 1, 1153};
    s.layerSurfaces = {0};
    s.layerCounts = {3};
    f.sectors = {s};
    m_log.Clear();
    LoadLand(f, false);
    EXPECT_NE(m_log.All().find("Fail to load sector from landscape file 'levels/t/t.land'"), std::string::npos);
}

TEST_F(LandscapeTest, AnOlderVersionLoadsSectorsFromTheHeights) {
    land::LandFile f = Flat(64, 32);
    // Version 3 still loads, with a warning in the log. The sector bounds then come from the
    // heights: column 40 lies in sector 1 and column 5 in sector 0, and the landscape's bounds are
    // the union of both.
    f.version = 3;
    f.heights.assign(65 * 33, 1.0f);
    f.heights[40] = -5.0f;   // sector 1 (column 40)
    f.heights[5] = 7.0f;     // sector 0
    Landscape* l = LoadLand(f);
    EXPECT_NE(m_log.All().find("Partial landscape data 'levels/t/t.land' is out of date, some land comParamVal can "
                               "be lost"),
              std::string::npos);
    ASSERT_EQ(l->sectorCount, 2u);
    EXPECT_EQ(l->sectors[0].bounds.max.y, 7.0f);
    EXPECT_EQ(l->sectors[1].bounds.min.y, -5.0f);
    EXPECT_EQ(l->bounds.min.y, -5.0f);
    EXPECT_EQ(l->bounds.max.y, 7.0f);
    EXPECT_EQ(l->bounds.min.x, -64.0f);
    EXPECT_EQ(l->bounds.max.z, 32.0f);
    EXPECT_EQ(l->sectors[0].layerCount, 1u);
    // Each sector gets a single layer, as long as the finest shared strip.
    EXPECT_EQ(l->sectors[0].layerIndexCounts[0], 2174u);
}

TEST_F(LandscapeTest, SectorDrawsLayersThenBaseOrOneFarStrip) {
    land::LandFile f = Flat(32, 32);
    f.description = "levels/t/surf.txt";
    std::string text;
    // Six surfaces, because layer 2 below refers to surface 5; with fewer the layer would be
    // dropped and the draw count would change.
    for (int i = 0; i < 6; ++i) text += "surface s" + std::to_string(i) + " { }\n";
    WriteFile("levels/t/surf.txt", text);
    land::SectorRecord s;
    s.indices = land::SectorGridTriangles();
    s.layerSurfaces = {2, 0, 5};
    s.layerCounts = {600, 1200, 300};
    s.layerFlags = 1;
    f.sectors = {s};
    Landscape* l = LoadLand(f);
    LandscapeSector& sector = l->sectors[0];
    ASSERT_EQ(sector.layerCount, 3u);

    struct Draw {
        const Geometry* g;
        uint32_t first, count;
        float order;
    };
    // Lists the records in the order they were added, not in sorted order, so the checks below
    // also fix the order in which Draw submits them.
    auto drawn = [] {
        std::vector<Draw> d;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i)
            d.push_back({RenderQueueRecord(i).geometry, RenderQueueRecord(i).first, RenderQueueRecord(i).count,
                         RenderQueueDistance(i)});
        return d;
    };
    uint32_t w0 = 0, w1 = 0;
    // 150 is the last distance at which the layers are drawn under the default cvar; 150.01 below
    // already gives the single far strip.
    LandscapeSector::Draw(&sector, 150.0f, &w0, &w1, 0, 0);
    std::vector<Draw> d = drawn();
    ASSERT_EQ(d.size(), 4u);
    // Layers share one index list, so each starts where the one before ends: 0, 600, 600 + 1200 =
    // 1800.
    const uint32_t firsts[3] = {0, 600, 1800}, counts[3] = {600, 1200, 300};
    // The orders fit 16 minus the surface index, less 0.5 for a layer whose bit in layerFlags is
    // set: 16 - 2 - 0.5 = 13.5, 16 - 0 = 16, 16 - 5 = 11. The base that follows has 0.
    const float orders[3] = {13.5f, 16.0f, 11.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d[i].g, sector.nearGeometry);
        EXPECT_EQ(d[i].first, firsts[i]);
        EXPECT_EQ(d[i].count, counts[i]);
        EXPECT_EQ(d[i].order, orders[i]);
    }
    EXPECT_EQ(d[3].g, sector.farGeometry);
    EXPECT_EQ(d[3].first, 0u);
    EXPECT_EQ(d[3].count, 2174u);
    EXPECT_EQ(d[3].order, 0.0f);
    EXPECT_EQ(w0 & 1u, 1u);
    EXPECT_EQ(w1 & 1u, 1u);

    struct Far {
        float distance;
        uint32_t first, count;
    };
    // Just past the limit the second strip is used, and by 480 the last one. A huge distance must
    // stay on that strip and not index past the five levels.
    for (const Far& c : {Far{150.01f, 2174, 706}, Far{480.0f, 3188, 34}, Far{1000000.0f, 3188, 34}}) {
        EmptyRenderQueue();
        LandscapeSector::Draw(&sector, c.distance, &w0, &w1, 0, 0);
        d = drawn();
        ASSERT_EQ(d.size(), 1u) << c.distance;
        EXPECT_EQ(d[0].g, sector.farGeometry);
        EXPECT_EQ(d[0].first, c.first) << c.distance;
        EXPECT_EQ(d[0].count, c.count) << c.distance;
    }
    // A lower limit makes 120 a far distance, again with the second strip.
    cvars::g_falloffDetailDist.SetFloat(100.0f);
    EmptyRenderQueue();
    LandscapeSector::Draw(&sector, 120.0f, &w0, &w1, 0, 0);
    d = drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].first, 2174u);
}

TEST_F(LandscapeTest, CubeFacesDrawTheLeafsSectorAtItsCoarsestLevel) {
    Landscape* l = LoadLand(Flat(32, 32));
    QuadTreeNode leaf;
    leaf.isLeaf = true;
    leaf.landscapeSector = &l->sectors[0];
    // A leaf counts as seen only if its stamp equals the current frame, so the counter is advanced
    // and stored together.
    leaf.frameStamp = ++GetSceneState().frameCounter;
    // Seen by the -X and +Y faces only.
    leaf.viewMask = (1u << 27) | (1u << 28);
    constexpr uint32_t kCubemapPass = 1;
    // Each cube face has its own window in the queue, following the pass's first one. The window
    // holds positions in the index list, not record numbers, so records are fetched through
    // RenderQueueIndices.
    auto faceDraws = [&](uint32_t face) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const uint32_t w = RenderPassWindow(kCubemapPass) + face;
        for (uint32_t i = RenderQueueWindowBegin(w); i < RenderQueueWindowEnd(w); ++i) {
            const DrawRecord& r = RenderQueueRecord(RenderQueueIndices()[i]);
            EXPECT_EQ(r.geometry, l->sectors[0].farGeometry);
            out.push_back({r.first, r.count});
        }
        return out;
    };
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    EmptyRenderQueue();
    QuadTreeNode::Draw(&leaf);
    EXPECT_EQ(RenderQueueRecordCount(), 2u);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(faceDraws(face), (face == 1 || face == 2 ? Ranges{{3188u, 34u}} : Ranges{})) << face;
    EXPECT_EQ(RenderQueueCubeFaceOffset(), 0u);
    EXPECT_EQ(leaf.queueWords[0], 0u);
    // g_drawLandscape 0 leaves the faces without it too.
    cvars::g_drawLandscape.SetInt(0);
    EmptyRenderQueue();
    QuadTreeNode::Draw(&leaf);
    EXPECT_EQ(RenderQueueRecordCount(), 0u);
    // SetUp in this fixture doesn't reset this cvar, so the test has to put it back itself.
    cvars::g_drawLandscape.SetString(cvars::g_drawLandscape.DefaultText());
}

TEST_F(LandscapeTest, TrianglesUnderABox) {
    Landscape* l = LoadLand(Flat(64, 64, 1.0f));
    const LandscapeSector& s = l->sectors[0];
    uint16_t out[512];
    // Boxes are min x, y, z, then max x, y, z. This one covers all 32 x 32 cells of sector 0,
    // which would take 6144 indices. The result stops at 384, 64 cells of six, and so fits the 512
    // entries of out.
    const float whole[6] = {-32, 0, -32, -0.5f, 0, -0.5f};
    ASSERT_EQ(l->GatherSectorTriangles(out, whole, s), 384u);
    // Rows are 33 vertices apart, so the first cell has corners 0, 1, 33 and 34, split along the
    // diagonal from 0 to 34.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{0, 34, 33, 0, 1, 34}));
    const float before[6] = {-40, 0, -40, -35, 0, -35};
    EXPECT_EQ(l->GatherSectorTriangles(out, before, s), 0u);
    // Inside the landscape but outside sector 0, which ends at x = 0 and z = 0: the query covers
    // the given sector only.
    const float past[6] = {5, 0, 5, 10, 0, 10};
    EXPECT_EQ(l->GatherSectorTriangles(out, past, s), 0u);
    const float inverted[6] = {-20, 0, -20, -25, 0, -25};
    EXPECT_EQ(l->GatherSectorTriangles(out, inverted, s), 0u);
}

TEST_F(LandscapeTest, SurfaceDescriptionKeys) {
    land::LandFile f = Flat(32, 32);
    f.description = "levels/t/surf.txt";
    WriteFile("levels/t/surf.txt", R"(
surface mud { material Mud mud_color 300 20 10 effects_color 255 0 0 spec_power 10 }
surface plain { diffuse textures/a }
surface bumped { bump textures/b }
surface bp { bump textures/b prlx textures/p tailing 12 }
surface sp { gloss textures/s }
surface bs { bump textures/b gloss textures/s }
surface bps { bump textures/b prlx textures/p gloss textures/s }
surface p { prlx textures/p }
surface xz { xz_uv_map }
surface averyveryverylongsurfacenamepastthecut { }
)");
    land::SectorRecord s;
    s.indices = land::SectorGridTriangles();
    // Both layers use the xz surface, but layerFlags sets the bit of the first alone, so the two
    // differ only in that bit.
    s.layerSurfaces = {8, 8};
    s.layerCounts = {6, 6};
    s.layerFlags = 1;
    f.sectors = {s};
    Landscape* l = LoadLand(f);
    ASSERT_EQ(l->surfaceCount, 10u);
    // Channels keep their low byte and are not clamped: 300 is 0x12C and becomes 0x2C. Effects
    // colours get alpha 0x7F instead of 0xFF, and a surface without mud_color gets mid grey.
    EXPECT_EQ(l->mudColors[0], 0xFF2C140Au);
    EXPECT_EQ(l->effectsColors[0], 0x7FFF0000u);
    EXPECT_EQ(l->mudColors[1], 0xFF7F7F7Fu);
    EXPECT_STREQ(l->surfaces[0].materialName.CStr(), "Mud");
    EXPECT_EQ(Floats(l->surfaces[0].material->GetParam(land_param::SpecPower())), (std::vector<float>{10, 4, 3, 6}));
    EXPECT_FALSE(l->surfaces[1].hasSpecularPower);
    // Bump, parallax and gloss choose the variant: bump 2, with parallax 3, gloss alone 4, bump
    // and gloss 5, all three 6. Parallax without bump is logged and falls back to 1, like a plain
    // surface. The material holds the same number in bits 12..15 of pinWord.
    const uint32_t variants[9] = {1, 1, 2, 3, 4, 5, 6, 1, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(l->surfaces[i].lightingVariant, variants[i]) << i;
        EXPECT_EQ((l->surfaces[i].material->pinWord >> 12) & 15u, variants[i]) << i;
    }
    EXPECT_NE(m_log.All().find("Landscape surface 'p' contain parallax w/o bump"), std::string::npos);
    std::vector<float> p3 = Floats(l->surfaces[3].material->GetParam(land_param::Float()));
    ASSERT_EQ(p3.size(), 8u);
    EXPECT_NEAR(p3[7], 0.0116647f, 1e-7f);
    // The tailing value ends up in the seventh float; a surface that gives none has 64, as checked
    // below.
    EXPECT_EQ(p3[6], 12.0f);
    EXPECT_EQ(Floats(l->surfaces[1].material->GetParam(land_param::ParallaxScaleBias())),
              (std::vector<float>{0.025f, 0.025f, -0.0125f, -0.0125f}));
    EXPECT_EQ(Floats(l->surfaces[1].material->GetParam(land_param::Float()))[6], 64.0f);
    // Longer names are cut to 27 characters.
    EXPECT_EQ(l->surfaces[9].name.Length(), 27u);
    // xz_uv_map: projection 2 with the layer's flag bit, 1 without.
    EXPECT_EQ(l->sectors[0].layerProjection[0], 2u);
    EXPECT_EQ(l->sectors[0].layerProjection[1], 1u);
    EXPECT_EQ((l->sectors[0].layerInstances[0]->pinWord >> 24) & 3u, 2u);
    EXPECT_EQ((l->sectors[0].layerInstances[1]->pinWord >> 24) & 3u, 1u);
}

TEST_F(LandscapeTest, SurfaceDescriptionFailuresAndReloads) {
    land::LandFile f = Flat(32, 32);
    f.description = "levels/t/missing.txt";
    // A description that can't be read fails the whole load; there is no fallback to the default
    // surface.
    LoadLand(f, false);
    EXPECT_NE(m_log.All().find("Can't open surface description file 'levels/t/missing.txt'"), std::string::npos);
    Landscape::Destroy();

    std::string many;
    // 17 surfaces are too many, and the file is refused instead of being cut short.
    for (int i = 0; i < 17; ++i) many += "surface s" + std::to_string(i) + " { }\n";
    WriteFile("levels/t/many.txt", many);
    f.description = "levels/t/many.txt";
    m_log.Clear();
    LoadLand(f, false);
    EXPECT_NE(m_log.All().find("Too mutch surfaces in description file 'levels/t/many.txt'"), std::string::npos);
    Landscape::Destroy();

    WriteFile("levels/t/brace.txt", "surface a material X }\n");
    f.description = "levels/t/brace.txt";
    m_log.Clear();
    LoadLand(f, false);
    EXPECT_NE(m_log.All().find("Expected '{'"), std::string::npos);
    Landscape::Destroy();

    // Reloads: kept materials, new ones for new slots only, dropped slots kept.
    WriteFile("levels/t/two.txt", "surface a { }\nsurface b { }\n");
    f.description = "levels/t/two.txt";
    Landscape* l = LoadLand(f);
    Material* a = l->surfaces[0].material;
    Material* b = l->surfaces[1].material;
    const char three[] = "surface a { }\nsurface b { }\nsurface c { }\n";
    // The length leaves out the terminating zero that sizeof counts.
    ASSERT_TRUE(l->LoadSurfaceDescriptionText("three", three, uint32_t(sizeof three - 1)));
    EXPECT_EQ(l->surfaceCount, 3u);
    EXPECT_EQ(l->surfaces[0].material, a);
    EXPECT_EQ(l->surfaces[1].material, b);
    EXPECT_NE(l->surfaces[2].material, nullptr);
    const char one[] = "surface a { }\n";
    // Fewer surfaces lower the count but leave the material of slot 1 in place, so pointers to it
    // stay valid, and the sector keeps its layer.
    ASSERT_TRUE(l->LoadSurfaceDescriptionText("one", one, uint32_t(sizeof one - 1)));
    EXPECT_EQ(l->surfaceCount, 1u);
    EXPECT_EQ(l->surfaces[1].material, b);
    EXPECT_EQ(l->sectors[0].layerCount, 1u);
}

TEST_F(LandscapeTest, SurfaceQueriesClampToTheGrid) {
    land::LandFile f = Flat(32, 32, 1.0f);
    // Surfaces are stored per vertex, 33 x 33 for 32 cells. Everything but the two opposite
    // corners is surface 0, so an answer of 7 or 9 shows that the query ended exactly on a corner.
    f.surfaces.assign(33 * 33, 0);
    f.surfaces[33 * 32 + 32] = 2;  // the far corner
    f.surfaces[0] = 1;
    f.description = "levels/t/q.txt";
    WriteFile("levels/t/q.txt", "surface a { } surface b { mud_color 1 2 3 } surface c { mud_color 4 5 6 }");
    Landscape* l = LoadLand(f);
    // The ids are indexed by surface and set by hand here; surface 0 keeps 0, which the query at
    // the centre returns.
    l->gameMaterialIds[1] = 7;
    l->gameMaterialIds[2] = 9;
    EXPECT_EQ(l->GetGameMaterialAt(-16.0f, -16.0f), 7u);
    EXPECT_EQ(l->GetGameMaterialAt(-100.0f, -100.0f), 7u);
    EXPECT_EQ(l->GetGameMaterialAt(100.0f, 100.0f), 9u);
    // A NaN in x sends the whole query to vertex 0, not just its column: z = 3 in column 0 would
    // be surface 0 with id 0.
    EXPECT_EQ(l->GetGameMaterialAt(std::nanf(""), 3.0f), 7u);
    EXPECT_EQ(l->GetMudColorAt(16.0f, 16.0f), 0xFF040506u);
    EXPECT_EQ(l->GetGameMaterialAt(0.0f, 0.0f), 0u);
}

}  // namespace
}  // namespace vk2::rend::test
