// Level descriptions, zone files (quad trees, portals, irradiance) and the
// zone table they build.
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

TEST_F(WorldTest, LevelDescription) {
    WriteZoneFile("levels/test/room1", Chunks({TestZone::Room(1, Box(0, 0, 0, 10, 10, 10))}));
    WriteZoneFile("other/room2", Chunks({TestZone::Room(2, Box(10, 0, 0, 20, 10, 10))}));
    std::string map = "zone room1\nzone other\\room2\nzone missing\nnav_mesh nav\\mesh1\n";
    for (int i = 0; i < 9; ++i) map += "decals d" + std::to_string(i) + "\\decals.dat\n";
    for (int i = 0; i < 6; ++i) map += "grass g" + std::to_string(i) + "\\grass.dat\n";
    map += "water_zones\n{\n3 4 - 2.5\n1500 7\n4.9 1\n9\n1e30 8\n}\n";
    Write("levels/test/arena.map", map);

    ASSERT_TRUE(Scene::Load("Levels/Test/Arena"));
    SceneState& s = GetSceneState();
    EXPECT_STREQ(s.sceneName.CStr(), "arena");
    EXPECT_STREQ(s.sceneFolder.CStr(), "levels\\test\\arena\\");
    ASSERT_EQ(s.zoneCount, 2);
    EXPECT_EQ(s.zones[0].index, 1u);
    EXPECT_EQ(s.zones[1].index, 2u);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR,
                          "Can't read scene geometry file 'levels\\test\\missing' for scene 'Levels/Test/Arena'"));
    EXPECT_STREQ(s.navMeshName.CStr(), "nav\\mesh1");
    // Each leaf part gets an instance of the material its model gives the part.
    ASSERT_EQ(Leaf(1).partCount, 1);
    ASSERT_NE(Leaf(1).instances[0], nullptr);
    EXPECT_EQ(FakeMaterials::PatternOf(Leaf(1).instances[0]->material), "p0");
    // Nine decal folders with the scene folder, six grass folders.
    ASSERT_EQ(s.decalFolderCount, 9u);
    EXPECT_STREQ(s.decalFolders[0].CStr(), "levels\\test\\arena\\");
    EXPECT_STREQ(s.decalFolders[8].CStr(), "d7");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Слишком много подключаемых файлов деколов. Допустимо только 8"));
    ASSERT_EQ(s.grassFolderCount, 6u);
    EXPECT_STREQ(s.grassFolders[5].CStr(), "g4");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Слишком много подключаемых файлов травы. Допустимо только 5"));
    // Water zones 1, 3, 4 and 1023 in index order.
    EXPECT_TRUE(s.waterZones.Test(3) && s.waterZones.Test(4) && s.waterZones.Test(1023));
    EXPECT_FALSE(s.waterZones.Test(9));
    ASSERT_EQ(s.waterLevels.size(), 3u);
    EXPECT_FLOAT_EQ(s.waterLevels[0], -2.5f);
    EXPECT_FLOAT_EQ(s.waterLevels[1], 1.0f);
    EXPECT_FLOAT_EQ(s.waterLevels[2], 8.0f);  // 1e30 counts as 1023 too
    // The world bounds cover both zones; the loop takes their sizes.
    EXPECT_EQ(s.worldBounds.max.x, 20.0f);
    EXPECT_EQ(s.worldSize.x, 20.0f);
    EXPECT_EQ(s.wrapMaxZ, 10.0f);
}

TEST_F(WorldTest, DescriptionVariants) {
    SceneState& s = GetSceneState();
    // No "{" after water_zones: reading stops there, zones kept.
    WriteZoneFile("levels/w/a", Chunks({TestZone::Room(1, Box(0, 0, 0, 10, 10, 10))}));
    WriteZoneFile("levels/w/b", Chunks({TestZone::Room(2, Box(10, 0, 0, 20, 10, 10))}));
    Write("levels/w/w.map", std::string("zone a\nwater_zones 3 4\nzone b\n"));
    EXPECT_TRUE(Scene::Load("levels/w/w"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Expect '{' in water_zones block in scene 'levels/w/w'"));
    EXPECT_EQ(s.zoneCount, 1);
    Scene::Unload();
    EXPECT_TRUE(s.sceneName.IsEmpty());

    // No description, a zone file set of the path: one zone.
    EXPECT_TRUE(Scene::Load("levels/w/b"));
    EXPECT_EQ(s.zoneCount, 1);
    Scene::Unload();

    // Neither.
    EXPECT_FALSE(Scene::Load("levels/w/none"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Can't find scene files from levels/w/none"));
    EXPECT_STREQ(s.sceneName.CStr(), "none");
    Scene::Unload();

    // A description without zones: the default bounds.
    Write("levels/w/empty.map", std::string("nav_mesh x\n"));
    EXPECT_TRUE(Scene::Load("levels/w/empty"));
    EXPECT_EQ(s.zoneCount, 0);
    EXPECT_EQ(s.worldBounds.min, Vec3(-1000, -50, -1000));
    EXPECT_EQ(s.worldBounds.max, Vec3(1000, 1000, 1000));
}

TEST_F(WorldTest, QuadTreeChunkChecks) {
    auto load = [](const TestZone& z, uint16_t first = 0) {
        SceneZone zone;
        uint16_t counter = first;
        std::vector<uint8_t> bytes = QuadTreeChunk(z);
        const bool ok = SceneZone::LoadQuadTree(zone, bytes.data(), uint32_t(bytes.size()), "f.mdl", &counter);
        const uint32_t children = ok ? zone.nodes[0].childCount : 0;
        const uint16_t lastLeaf = ok ? zone.nodes[zone.nodeCount - 1].leafId : 0;
        Scene::DestroyZone(new SceneZone(zone));  // frees the arrays
        return std::make_tuple(ok, counter, children, lastLeaf);
    };
    TestZone z = TestZone::Room(4, Box(0, 0, 0, 10, 10, 10), {Box(0, 0, 0, 5, 10, 10), Box(5, 0, 0, 10, 10, 10)});

    // A header of 96 is reported and still read.
    TestZone wide = z;
    wide.headerSize = 96;
    EXPECT_TRUE(std::get<0>(load(wide)));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Wrong quad-tree header (may scene file 'f.mdl' format out of date?)"));

    // Leaf ids start at the counter, which moves past the zone's leaves.
    auto [ok, counter, children, lastLeaf] = load(z, 7);
    EXPECT_TRUE(ok);
    EXPECT_EQ(counter, 9);
    EXPECT_EQ(children, 2u);
    EXPECT_EQ(lastLeaf, 8);

    // {3, -2, -1, 7}: inner node 3 and leaf 0, the 7 unread.
    TestZone refs;
    refs.index = 1;
    refs.inner.resize(4, TestInner{Box(0, 0, 0, 1, 1, 1), Box(0, 0, 0, 1, 1, 1), {}});
    refs.inner[0].refs = {3, -2, -1, 7};
    refs.leaves = {{Box(0, 0, 0, 1, 1, 1), {}}};
    {
        SceneZone zone;
        uint16_t c = 0;
        std::vector<uint8_t> bytes = QuadTreeChunk(refs);
        ASSERT_TRUE(SceneZone::LoadQuadTree(zone, bytes.data(), uint32_t(bytes.size()), "f.mdl", &c));
        ASSERT_EQ(zone.nodes[0].childCount, 2u);
        EXPECT_EQ(zone.nodes[0].children[0], &zone.nodes[3]);
        EXPECT_EQ(zone.nodes[0].children[1], &zone.nodes[4]);
        EXPECT_EQ(zone.nodes[3].parent, &zone.nodes[0]);
        Scene::DestroyZone(new SceneZone(zone));
    }

    // Refused: "Quad tree chunk data of 'f.mdl' corrupted".
    struct Bad {
        const char* what;
        void (*spoil)(TestZone&);
    } bad[] = {
        {"leaf block 4 bytes long", [](TestZone& t) { t.leafBlockDelta = 4; }},
        {"child past the inner nodes", [](TestZone& t) { t.inner[0].refs = {5}; }},
        {"child past the leaves", [](TestZone& t) { t.inner[0].refs = {-9}; }},
        {"the root as a child", [](TestZone& t) { t.inner[0].refs = {0}; }},
        {"a leaf named twice", [](TestZone& t) { t.inner[0].refs = {-2, -2}; }},
        {"no node", [](TestZone& t) { t.inner.clear(), t.leaves.clear(); }},
        {"header past the chunk", [](TestZone& t) { t.headerSize = 0xFFFFFFF0u; }},
    };
    for (const Bad& b : bad) {
        TestZone t = z;
        b.spoil(t);
        m_log.Clear();
        EXPECT_FALSE(std::get<0>(load(t))) << b.what;
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Quad tree chunk data of 'f.mdl' corrupted")) << b.what;
    }
    // Part counts past the part block.
    {
        std::vector<uint8_t> bytes = QuadTreeChunk(z);
        bytes[48] = 1;  // R = 1 for two parts (the part block shrinks with it)
        SceneZone zone;
        uint16_t c = 0;
        EXPECT_FALSE(SceneZone::LoadQuadTree(zone, bytes.data(), uint32_t(bytes.size()), "f.mdl", &c));
    }
    // A zone passing the leaf ids.
    m_log.Clear();
    EXPECT_FALSE(std::get<0>(load(z, 0xFFFE)));
    EXPECT_EQ(m_log.Errors().size(), 1u);
    // A name without its terminator is cut.
    TestZone named = z;
    named.name = std::string(40, 'n');
    {
        SceneZone zone;
        uint16_t c = 0;
        std::vector<uint8_t> bytes = QuadTreeChunk(named);
        ASSERT_TRUE(SceneZone::LoadQuadTree(zone, bytes.data(), uint32_t(bytes.size()), "f.mdl", &c));
        EXPECT_EQ(zone.name.Length(), 31u);
        Scene::DestroyZone(new SceneZone(zone));
    }
}

TEST_F(WorldTest, ZoneTableFromFiles) {
    SceneState& s = GetSceneState();
    // Indices 9, 3, 7 take slots 2, 0, 1; 1024 and a second 5 are refused;
    // the ninth zone stops the file, its portals unread.
    std::vector<TestZone> zones;
    for (uint32_t index : {9u, 1024u, 3u, 7u, 5u, 5u}) zones.push_back(TestZone::Room(index, Box(0, 0, 0, 1, 1, 1)));
    WriteZoneFile("levels/t/a", Chunks(zones, {{3, 9, XRect(1, 0, 1, 0, 1, -1)}, {3, 7, XRect(1, 0, 1, 0, 1, -1)}}));
    std::vector<TestZone> more;
    for (uint32_t index : {11u, 12u, 13u, 14u, 15u}) more.push_back(TestZone::Room(index, Box(0, 0, 0, 1, 1, 1)));
    WriteZoneFile("levels/t/b", Chunks(more, {{11, 12, XRect(1, 0, 1, 0, 1, -1)}}));
    Write("levels/t/t.map", std::string("zone a\nzone b\n"));
    ASSERT_TRUE(Scene::Load("levels/t/t"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Zone with index 1024 incompatible. Maximum number of allowed index is 1023"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Zone with index 5 already exist"));
    EXPECT_TRUE(m_log.Has(LogLevel::FATAL, "Too complex scene. Cant load all zones. Maximum number of scene zones is 8"));
    ASSERT_EQ(s.zoneCount, 8);
    const uint32_t order[8] = {3, 5, 7, 9, 11, 12, 13, 14};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.zones[i].index, order[i]);
    EXPECT_EQ(Scene::FindZoneSlot(9), 3);
    // Leaf ids run on across zones and files; rejected zones give theirs on.
    EXPECT_EQ(Leaf(9).leafId, 0);
    EXPECT_EQ(Leaf(3).leafId, 1);
    EXPECT_EQ(Leaf(5).leafId, 3);
    EXPECT_EQ(Leaf(11).leafId, 4);
    EXPECT_EQ(s.leafTotal, 8);  // the ninth zone's leaf id went nowhere
    EXPECT_EQ(s.nodeTotal, 16u);
    // Portals of file a survive; file b's chunk after the ninth zone was not read.
    EXPECT_EQ(s.portalCount, 2u);
    EXPECT_EQ(Slot(3).portalCount, 2u);
    EXPECT_EQ(s.zoneModels.size(), 2u);

    // Unloading drops every zone model reference; loading again gives the same table.
    RenderModel* model = s.zones[0].zone->model;
    const int refs = model->refCount;
    Scene::Unload();
    EXPECT_EQ(s.zoneCount, 0);
    EXPECT_EQ(Manager().Find("levels\\t\\a"), nullptr);
    ASSERT_TRUE(Scene::Load("levels/t/t"));
    ASSERT_EQ(s.zoneCount, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.zones[i].index, order[i]);
    EXPECT_EQ(s.zones[0].zone->model->refCount, refs);
}

TEST_F(WorldTest, PortalChunks) {
    SceneState& s = GetSceneState();
    std::vector<TestZone> zones = {TestZone::Room(9, Box(0, 0, 0, 1, 1, 1)), TestZone::Room(3, Box(0, 0, 0, 1, 1, 1)),
                                   TestZone::Room(7, Box(0, 0, 0, 1, 1, 1))};
    const auto sq = XRect(1, 0, 1, 0, 1, -1);
    std::vector<TestPortal> portals = {{9, 3, sq, 1}, {9, 7, sq, 0}, {3, 7, sq, 1}, {3, 4, sq, 0},
                                       {7, 9, sq, 1}, {3, 9, sq, 0}, {9, 7, sq, 0}};
    std::vector<SceneChunk> chunks = Chunks(zones, portals);
    chunks.push_back({6, PortalChunk({{3, 9, sq}}, 3)});
    chunks.push_back({6, PortalChunk({{3, 9, sq}}, 4, 16)});
    std::vector<uint8_t> bigPortal = PortalChunk({{3, 9, std::vector<Vec3>(17, Vec3(1, 0, 0))}});
    chunks.push_back({6, bigPortal});
    std::vector<uint8_t> short_ = PortalChunk({{3, 9, sq}});
    short_[12 + 16] = 8;  // the vertex block size below the portal's 48 bytes
    chunks.push_back({6, short_});
    chunks.push_back({10, std::vector<uint8_t>(56, 0)});
    WriteZoneFile("levels/p/p", chunks);
    ASSERT_TRUE(Scene::Load("levels/p/p"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Wrong portals-chunk header (may scene file 'levels\\p\\p.mdl' format out of date?)") ||
                m_log.Has(LogLevel::ERROR, "Wrong portals-chunk header (may scene file 'levels/p/p.mdl' format out of date?)"))
        << m_log.All();
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Portals chunk data of"), 2);
    EXPECT_TRUE(m_log.Contains("17 vertices"));

    // Slots 3 -> 0, 7 -> 1, 9 -> 2; the portal into zone 4 is gone; runs by
    // slot, non-occluders first.
    ASSERT_EQ(s.portalCount, 6u);
    const ZoneSlot& z3 = s.zones[0];
    const ZoneSlot& z7 = s.zones[1];
    const ZoneSlot& z9 = s.zones[2];
    EXPECT_EQ(z3.portalCount, 1u);
    EXPECT_EQ(z3.portals[0].otherZone, 2u);
    EXPECT_EQ(z3.occluderCount, 1u);
    EXPECT_EQ(z7.portalCount, 0u);
    EXPECT_EQ(z7.occluderCount, 1u);
    EXPECT_EQ(z9.portalCount, 2u);
    EXPECT_EQ(z9.occluderCount, 1u);
    for (uint32_t i = 1; i < s.portalCount; ++i) {
        EXPECT_LE(s.portals[i - 1].zone, s.portals[i].zone);
        if (s.portals[i - 1].zone == s.portals[i].zone) {
            EXPECT_LE(s.portals[i - 1].occluder, s.portals[i].occluder);
        }
    }
    // Three occluders: nine work records, the last one's count -1.
    ASSERT_EQ(s.occluderCapacity, 9u);
    EXPECT_EQ(s.occluderBuffer[8].count, -1);
    // Planes, centroids and radii are ready.
    EXPECT_TRUE(Vec3::IsNear(z3.portals[0].polygon.normal, Vec3(-1, 0, 0), 1e-5f));
    EXPECT_EQ(z3.portals[0].centroid, Vec3(1, 0.5f, 0.5f));
}

TEST_F(WorldTest, ZoneFileFailures) {
    SceneState& s = GetSceneState();
    // A missing model (the default stands in) fails the zone.
    EXPECT_FALSE(Scene::LoadZone("levels/f/nothing"));
    // A model described elsewhere, its zone file missing or not a chunk file.
    Write("levels/f/mesh.mdl", ZoneModelFile({}));
    Write("levels/f/mesh.mdf", writer::BuildSkinFile({"p0"}));
    Write("levels/f/described.model", std::string("mesh mesh\nskin default mesh\n"));
    EXPECT_FALSE(Scene::LoadZone("levels/f/described"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Input file 'levels/f/described' missing")) << m_log.All();
    Write("levels/f/described.mdl", std::string("no chunks here, only some text of fair length"));
    EXPECT_FALSE(Scene::LoadZone("levels/f/described"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Input file 'levels/f/described' not correct chunk file"));
    EXPECT_EQ(s.zoneCount, 0);
}

TEST_F(WorldTest, IrradianceFiles) {
    SceneState& s = GetSceneState();
    IrradianceCell full{8, {0, 0, 0, 0, 0, 0, 0, 0}};
    TestProbeRecord first = Record(1);
    first.probes = {Probe(1.0f)};
    first.cells = {full};
    TestProbeRecord replaced = Record(2);
    replaced.probes = {Probe(2.0f)};
    replaced.cells = {full};
    TestProbeRecord again = Record(2);
    again.probes = {Probe(3.0f), Probe(4.0f)};
    again.cells = {full};
    TestProbeRecord badProbe = Record(1);
    badProbe.probes = {Probe(5.0f)};
    badProbe.cells = {{8, {0, 0, 0, 0, 0, 0, 0, 1}}};
    TestProbeRecord unloaded = Record(9);
    unloaded.probes = {Probe(6.0f)};
    unloaded.cells = {full};
    WriteZoneFile("levels/i/i", Chunks({TestZone::Room(1, Box(0, 0, 0, 1, 1, 1)), TestZone::Room(2, Box(1, 0, 0, 2, 1, 1))}));
    Write("levels/i/i.ird", IrradianceFile({first, replaced, again, badProbe, unloaded, first}));
    ASSERT_TRUE(Scene::Load("levels/i/i"));
    // The later record for zone 2 replaced its grid; the record naming a
    // probe past its count is refused; reading stops at zone 9.
    EXPECT_EQ(Slot(1).zone->irradiance.probeCount, 1u);
    EXPECT_EQ(Slot(1).zone->irradiance.probes[0].v[0][0], 1.0f);
    EXPECT_EQ(Slot(2).zone->irradiance.probeCount, 2u);
    EXPECT_EQ(Slot(2).zone->irradiance.probes[1].v[0][0], 4.0f);
    EXPECT_TRUE(m_log.Contains("names a probe past its probe count"));
    Scene::Unload();

    // A record running past the file end ends the reading, earlier ones kept.
    std::vector<uint8_t> cut = IrradianceFile({first, replaced});
    cut.resize(cut.size() - 10);
    Write("levels/i/i.ird", cut);
    m_log.Clear();
    ASSERT_TRUE(Scene::Load("levels/i/i"));
    EXPECT_EQ(Slot(1).zone->irradiance.probeCount, 1u);
    EXPECT_EQ(Slot(2).zone->irradiance.probeCount, 0u);
    EXPECT_TRUE(m_log.Contains("ends inside record 1"));
    Scene::Unload();

    // Cell counts whose product passes 32 bits end the reading too.
    TestProbeRecord huge = Record(2);
    huge.nx = huge.ny = huge.nz = 0x10000;
    huge.probes = {Probe(7.0f)};
    Write("levels/i/i.ird", IrradianceFile({first, huge}));
    m_log.Clear();
    ASSERT_TRUE(Scene::Load("levels/i/i"));
    EXPECT_EQ(Slot(1).zone->irradiance.probeCount, 1u);
    EXPECT_EQ(Slot(2).zone->irradiance.probeCount, 0u);
    EXPECT_TRUE(m_log.Contains("ends inside record 1"));
    (void)s;
}

}  // namespace
}  // namespace vk2::rend::test
