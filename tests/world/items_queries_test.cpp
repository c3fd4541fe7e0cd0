// Zone queries, the link pools and scene items over the corridor.
#include "world_fixture.h"
#include "render/model/render_entity.h"
#include "render/model/render_scene.h"
#include "world/irradiance.h"

namespace vk2::rend::test {
namespace {

TEST(LinkPools, AllocLinkFindAndReset) {
    ItemLeafLinkPool pool;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.Alloc(), i);
    pool.LinkAfter(1, 0xFFFF);
    pool.LinkAfter(2, 1);
    pool.LinkAfter(3, 1);  // 1, 3, 2
    EXPECT_EQ(pool[1].next, 3);
    EXPECT_EQ(pool[3].next, 2);
    EXPECT_EQ(pool.FindHead(2), 1);
    pool.Unlink(3);
    EXPECT_EQ(pool[1].next, 2);
    EXPECT_EQ(pool.FindHead(3), 0xFFFF);
    pool.FreeChain(1);
    EXPECT_EQ(pool.FindHead(2), 0xFFFF);  // free records are in no list
    EXPECT_EQ(pool.UsedCount(), 3);
    pool.Reset();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.Alloc(), i);
    EXPECT_EQ(pool.Alloc(), 5);  // the sixth grows the pool
    EXPECT_EQ(pool.Size(), 6u);
    EXPECT_EQ(pool.FindHead(0xFFFF), 0xFFFF);
    EXPECT_EQ(pool.FindHead(900), 0xFFFF);

    LeafItemLinkPool leaves;
    EXPECT_EQ(leaves.Alloc(), 0);
    EXPECT_EQ(leaves.Alloc(), 1);
    leaves.Free(0);
    EXPECT_EQ(leaves.Alloc(), 0);
}

TEST(LinkPools, BitCounts) {
    struct Case {
        uint32_t word, trailing, leading;
    } cases[] = {{0, 32, 32}, {1, 0, 31}, {0x80000000u, 31, 0}, {0x50, 4, 25}, {0xFFFFFFFFu, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CountTrailingZeros(c.word), c.trailing) << c.word;
        EXPECT_EQ(CountLeadingZeros(c.word), c.leading) << c.word;
    }
}

TEST(ZoneTests, BoxesSpheresAndPlanes) {
    EXPECT_TRUE(BoxesOverlap(Box(0, 0, 0, 1, 1, 1), Box(1, 0, 0, 2, 1, 1)));  // touching
    EXPECT_FALSE(BoxesOverlap(Box(0, 0, 0, 1, 1, 1), Box(1.01f, 0, 0, 2, 1, 1)));
    EXPECT_TRUE(BoxOverlapsSphere(Box(0, 0, 0, 1, 1, 1), {2, 0.5f, 0.5f}, 1.0f));
    EXPECT_FALSE(BoxOverlapsSphere(Box(0, 0, 0, 1, 1, 1), {2, 2, 0.5f}, 1.0f));
    Polygon p;
    for (const Vec3& v : XRect(10, 0, 10, 0, 10, -1)) p.AddPoint(v);
    p.ComputePlane();
    EXPECT_EQ(ClassifyBoxPlane(Box(0, 0, 0, 5, 5, 5), p), 0);  // the side the normal faces
    EXPECT_EQ(ClassifyBoxPlane(Box(12, 0, 0, 15, 5, 5), p), 1);
    EXPECT_EQ(ClassifyBoxPlane(Box(8, 0, 0, 12, 5, 5), p), 2);
}

TEST_F(WorldTest, LeafQueries) {
    LoadCorridor();
    SceneState& s = GetSceneState();
    QuadTreeNode* hint = reinterpret_cast<QuadTreeNode*>(1);
    EXPECT_EQ(Scene::QueryLeavesBySphere({5, 5, 5}, 0.0005f, s.resultList, &hint), 0u);
    EXPECT_EQ(hint, nullptr);
    // A sphere in A alone reports A's hint; one on the opening reaches A and B,
    // whose two hints cancel.
    EXPECT_EQ(Scene::QueryLeavesBySphere({5, 5, 5}, 1.0f, s.resultList, &hint), 1u);
    EXPECT_EQ(hint, Slot(1).zone->root);
    EXPECT_EQ(Scene::QueryLeavesBySphere({10, 5, 5}, 2.0f, s.resultList, &hint), 2u);
    EXPECT_EQ(hint, nullptr);
    // A box touching B's cell box from A's side.
    EXPECT_EQ(Scene::QueryLeavesByCellBox(Box(9, 1, 1, 10, 2, 2), s.resultList), 2u);
    EXPECT_EQ(Scene::QueryLeavesByBox(Box(21, 1, 1, 22, 2, 2), s.resultList), 1u);
    EXPECT_EQ(s.resultList[0], &Leaf(3));

    // ReachBox follows one portal only.
    uint32_t set = 0;
    Scene::ReachBox(Box(5, 1, 1, 25, 2, 2), {5, 1.5f, 1.5f}, &set);
    EXPECT_EQ(set, (1u << Scene::FindZoneSlot(1)) | (1u << Scene::FindZoneSlot(2)));
    set = 0;
    const Vec3 dirs[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    Scene::ReachBoxThroughPortals(Box(5, 1, 1, 25, 2, 2), {5, 1.5f, 1.5f}, &set, dirs);
    EXPECT_EQ(set, 7u);
    set = 0;
    Scene::ReachSphere({-5, 5, 5}, 1.0f, &set);
    EXPECT_EQ(set, 0u);
}

TEST_F(WorldTest, ItemTable) {
    EXPECT_EQ(Scene::AllocItem(0, true), 4);
    EXPECT_EQ(Scene::AllocItem(2, false), 2);
    EXPECT_EQ(Scene::AllocItem(4, false), 0);
    EXPECT_EQ(Scene::GetItemTableSize(), 5u);
    const uint16_t a = Scene::AllocItem(0, false);
    const uint16_t b = Scene::AllocItem(0, false);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    Scene::FreeItem(a);
    Scene::FreeItem(b);
    EXPECT_EQ(Scene::AllocItem(0, false), b);  // the last freed first
    // Reserved, free and out-of-table indices change nothing.
    for (uint16_t i : {uint16_t(1), uint16_t(3), a, uint16_t(900)}) {
        Scene::SetItemBounds(Box(0, 0, 0, 1, 1, 1), i, {0.5f, 0.5f, 0.5f});
        Scene::FreeItem(i);
    }
    EXPECT_EQ(Scene::GetItem(1)->bounds.max, Vec3(0, 0, 0));
    EXPECT_EQ(Scene::GetItem(a)->bounds.min.x, kLargestFloat);
    EXPECT_EQ(Scene::AllocItem(0, false), a);
    EXPECT_EQ(Scene::AllocItem(0, false), 7);  // a was freed once only

    // A full table gives item 0 with an ERROR.
    while (Scene::GetItemTableSize() < 0xFFFF) Scene::AllocItem(0, false);
    m_log.Clear();
    EXPECT_EQ(Scene::AllocItem(0, false), 0);
    EXPECT_EQ(m_log.Errors().size(), 1u);
    EXPECT_FALSE(Scene::IsItemVisible(0, 0xFFFFFFFFu));
}

TEST_F(WorldTest, ItemLinks) {
    LoadCorridor();
    SceneState& s = GetSceneState();
    const uint16_t item = Scene::AllocItem(0, false);
    SceneItem& it = *Scene::GetItem(item);
    Scene::SetItemBounds(Box(4, 4, 4, 6, 6, 6), item, {5, 5, 5});
    EXPECT_EQ(it.linkCount, 1);
    EXPECT_EQ(it.homeNode, Slot(1).zone->root);
    uint16_t items[4];
    EXPECT_EQ(Scene::GetLeafItems(&Leaf(1), items, 4), 1u);

    // A move inside its one leaf keeps the links.
    const uint16_t link = it.firstLink;
    Scene::SetItemBounds(Box(3, 3, 3, 5, 5, 5), item, {4, 4, 4});
    EXPECT_EQ(it.firstLink, link);

    // Grown across the A -> B opening: both zones, no home node.
    Scene::SetItemBounds(Box(8, 4, 4, 12, 6, 6), item, {10, 5, 5});
    EXPECT_EQ(it.linkCount, 2);
    EXPECT_EQ(it.homeNode, nullptr);
    EXPECT_EQ(Scene::GetLeafItems(&Leaf(2), items, 4), 1u);
    // The next move relinks fully, home again.
    Scene::SetItemBounds(Box(4, 4, 4, 8, 6, 6), item, {6, 5, 5});
    EXPECT_EQ(it.linkCount, 1);
    EXPECT_NE(it.homeNode, nullptr);
    EXPECT_EQ(Scene::GetLeafItems(&Leaf(2), items, 4), 0u);

    // Outside every zone: no links, never visible.
    const uint16_t lost = Scene::AllocItem(0, false);
    Scene::SetItemBounds(Box(100, 0, 0, 101, 1, 1), lost, {100.5f, 0.5f, 0.5f});
    EXPECT_EQ(Scene::GetItem(lost)->firstLink, 0xFFFF);
    EXPECT_EQ(Scene::GetItem(lost)->linkCount, 0);

    // Visible in the frame that reached it; not beyond its draw distance;
    // not in a frame that did not reach it.
    const uint16_t distant = Scene::AllocItem(0, false);
    Scene::SetItemBounds(Box(24, 4, 4, 26, 6, 6), distant, {25, 5, 5});
    Scene::GetItem(distant)->maxViewDistSq = 10.0f * 10.0f;
    Camera camera = Looking({5, 5, 5}, {1, 0, 0});
    PublishActiveCamera(&camera);
    Scene::Update();
    EXPECT_TRUE(Scene::IsItemVisible(item, 0xFFFF));
    EXPECT_FALSE(Scene::IsItemVisible(lost, 0xFFFF));
    EXPECT_FALSE(Scene::IsItemVisible(distant, 0xFFFF));
    EXPECT_EQ(Scene::GetItem(1)->visibility, 0x01u);
    EXPECT_EQ(Scene::GetItem(2)->visibility, 0u);
    EXPECT_EQ(Scene::GetItem(3)->visibility, 0x01u);
    EXPECT_EQ(Scene::GetItemImageOffset(0, item)[0], 0.0f);
    camera.target = {4, 5, 5};
    camera.dirty = 1;
    Scene::SetItemBounds(Box(24, 4, 4, 26, 6, 6), item, {25, 5, 5});
    Scene::Update();
    EXPECT_FALSE(Scene::IsItemVisible(item, 0xFFFFFFFFu));

    // Freeing unlinks; unloading leaves no link in the pools.
    Scene::FreeItem(item);
    EXPECT_EQ(Scene::GetLeafItems(&Leaf(3), items, 4), 1u);
    Scene::Unload();
    EXPECT_EQ(s.leafLinks.UsedCount(), 0);
    EXPECT_EQ(s.itemLinks.UsedCount(), 0);
}

TEST_F(WorldTest, ItemIrradiance) {
    // A unit grid over A's first two cells along x, probes 1 and 2.
    TestProbeRecord r = Record(1);
    r.nx = 2;
    r.probes = {Probe(1.0f), Probe(2.0f)};
    r.cells = {{1, {0, 0, 0, 0, 0, 0, 0, 0}}, {1, {0, 0, 0, 0, 0, 0, 0, 1}}};
    WriteZoneFile("levels/c/corridor", Chunks({TestZone::Room(1, Box(0, 0, 0, 10, 10, 10))}));
    Write("levels/c/corridor.ird", IrradianceFile({r}));
    ASSERT_TRUE(Scene::Load("levels/c/corridor"));

    // The game time the blends run on.
    static float now = 0.0f;
    SetGameTimeSource([] { return now; });
    LightIndexList lights;
    RenderEntity entity;
    const uint16_t item = Scene::AllocItem(0, false);
    Scene::GetItem(item)->renderEntity = &entity;
    Scene::GetItem(item)->lights = &lights;
    now = 10.0f;
    Scene::SetItemBounds(Box(1, 0, 0, 2, 1, 1), item, {1.5f, 0.5f, 0.5f});
    EXPECT_EQ(entity.Irradiance()[0], 2.0f);
    EXPECT_EQ(entity.Irradiance()[27], 2.0f);
    // Outside the grid the coefficients stay; only the blend time moves, so
    // a blend 1/24 s later goes half way.
    now = 20.0f;
    Scene::SetItemBounds(Box(6, 0, 0, 7, 1, 1), item, {6.5f, 0.5f, 0.5f});
    EXPECT_EQ(entity.Irradiance()[0], 2.0f);
    now = 20.0f + 1.0f / 24.0f;
    Scene::SetItemBounds(Box(0.2f, 0, 0, 0.8f, 1, 1), item, {0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(entity.Irradiance()[0], 1.5f, 1e-4f);
    Scene::FreeItem(item);
    SetGameTimeSource(nullptr);
}

}  // namespace
}  // namespace vk2::rend::test
