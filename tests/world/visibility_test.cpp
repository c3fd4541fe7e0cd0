// The visibility pass over the corridor A (x 0-10), B (10-20), C (20-30):
// portals, occluders, the coincidence test and the depth limit, the camera
// switches, the looping world's images and the cubemap faces.
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

struct Entry {
    uint32_t slot;
    float rect[4];
    int depth;
};

void Record(uint32_t slot, const float rect[4], int depth, void* context) {
    Entry e{slot, {rect[0], rect[1], rect[2], rect[3]}, depth};
    static_cast<std::vector<Entry>*>(context)->push_back(e);
}

class VisibilityTest : public WorldTest {
protected:
    // Flags for the camera in one frame.
    void See(Camera& camera) {
        PublishActiveCamera(&camera);
        Scene::Update();
    }
    std::vector<bool> Seen(uint32_t bits = 1) {
        return {Visible(Leaf(1), bits), Visible(Leaf(2), bits), Visible(Leaf(3), bits)};
    }
    std::vector<Entry> entries;
};

using Flags = std::vector<bool>;

TEST_F(VisibilityTest, CorridorThroughPortals) {
    LoadCorridor();
    Camera forward = Looking({5, 5, 5}, {1, 0, 0});
    See(forward);
    EXPECT_EQ(Seen(), Flags({true, true, true}));
    EXPECT_EQ(m_log.Count(LogLevel::FATAL, ""), 0);
    Camera back = Looking({5, 5, 5}, {-1, 0, 0});
    See(back);
    EXPECT_EQ(Seen(), Flags({true, false, false}));

    // Standing in front of the opening, its plane behind the near plane:
    // B is entered with the whole screen.
    Scene::SetTraversalObserver(Record, &entries);
    Camera close = Looking({9.5f, 5, 5}, {1, 0, 0});
    See(close);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[1].slot, uint32_t(Scene::FindZoneSlot(2)));
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_FLOAT_EQ(entries[1].rect[0], -1.0f);
    EXPECT_FLOAT_EQ(entries[1].rect[1], -1.0f);
    EXPECT_FLOAT_EQ(entries[1].rect[2], 1.0f);
    EXPECT_FLOAT_EQ(entries[1].rect[3], 1.0f);
}

TEST_F(VisibilityTest, WithoutPortals) {
    // An occluder in B hides the B -> C opening when the portals are followed.
    std::vector<TestPortal> portals = CorridorPortals();
    portals.push_back({2, 2, XRect(15, -5, 15, -5, 15, -1), 1});
    LoadCorridor({}, portals);
    Camera inA = Looking({5, 5, 5}, {1, 0, 0});
    See(inA);
    EXPECT_EQ(Seen(), Flags({true, true, false}));

    struct Case {
        const char* what;
        Vec3 position;
        uint8_t skipPortals;
        int useZones;
    } cases[] = {
        {"outside every zone", {-20, 5, 5}, 0, 1},
        {"orthographic camera", {5, 5, 5}, 1, 1},
        {"zones switched off", {5, 5, 5}, 0, 0},
    };
    for (const Case& c : cases) {
        Camera camera = Looking(c.position, {1, 0, 0});
        camera.skipPortals = c.skipPortals;
        cvars::scene_useZones.SetInt(c.useZones);
        See(camera);
        EXPECT_EQ(Seen(), Flags({true, true, true})) << c.what;
    }
}

TEST_F(VisibilityTest, OccluderNarrowsTheOpening) {
    // C has two small leaves: z below 4.5 and above 5.5. The occluder covers
    // z < 5 of the B -> C opening, the right half of the screen.
    std::vector<TestZone> zones = {
        TestZone::Room(1, Box(0, 0, 0, 10, 10, 10)), TestZone::Room(2, Box(10, 0, 0, 20, 10, 10)),
        TestZone::Room(3, Box(20, 0, 0, 30, 10, 10), {Box(20, 0, 0, 30, 10, 4.5f), Box(20, 0, 5.5f, 30, 10, 10)})};
    std::vector<TestPortal> portals = CorridorPortals();
    portals.push_back({2, 2, XRect(15, -5, 15, -5, 5, -1), 1});
    LoadCorridor(zones, portals);
    Scene::SetTraversalObserver(Record, &entries);
    Camera camera = Looking({5, 5, 5}, {1, 0, 0});
    See(camera);
    EXPECT_FALSE(Visible(Leaf(3, 0)));
    EXPECT_TRUE(Visible(Leaf(3, 1)));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].slot, uint32_t(Scene::FindZoneSlot(3)));
    EXPECT_LT(entries[2].rect[0], -0.1f);
    EXPECT_NEAR(entries[2].rect[2], 0.0f, 1e-4f);
}

TEST_F(VisibilityTest, BackAndForthPortals) {
    // B -> A faces the camera as A -> B does: the pass goes back and forth
    // until the depth limit.
    std::vector<TestPortal> portals = {{1, 2, XRect(10, 0, 10, 0, 10, -1)}, {2, 1, XRect(10, 0, 10, 0, 10, -1)}};
    LoadCorridor({}, portals);
    Camera camera = Looking({5, 5, 5}, {1, 0, 0});
    See(camera);
    EXPECT_EQ(m_log.Count(LogLevel::FATAL, ""), 1);
    EXPECT_TRUE(m_log.Has(LogLevel::FATAL,
                          "Visibility determination of portals of zone 2 cause infinity recursion. Coords: 5.00 "
                          "5.00 5.00 - 1.00 0.00 0.00"))
        << m_log.All();
    EXPECT_TRUE(Visible(Leaf(2)));
}

TEST_F(VisibilityTest, CameraSwitches) {
    LoadCorridor();
    SceneState& s = GetSceneState();
    Camera manager = Looking({5, 5, 5}, {1, 0, 0});
    See(manager);
    cvars::scene_fixCamera.SetInt(1);
    manager.position = {5, 5, 5};
    manager.target = {4, 5, 5};
    manager.dirty = 1;
    See(manager);
    EXPECT_EQ(s.currentCamera, &s.ownCamera);
    EXPECT_EQ(Seen(), Flags({true, true, true}));
    cvars::scene_fixCamera.SetInt(0);

    cvars::scene_camMoveFrwd.SetFloat(10.0f);
    GetKernelClock().frameDelta = 0.5f;
    const Vec3 before = s.ownCamera.position;
    Scene::Update();
    EXPECT_TRUE(Vec3::IsNear(s.ownCamera.position, before + Vec3(5, 0, 0), 1e-4f));
    cvars::scene_camMoveFrwd.SetFloat(0.0f);

    // The whole world with every live item.
    const uint16_t far = Scene::AllocItem(0, false);
    Scene::SetItemBounds(Box(25, 1, 1, 26, 2, 2), far, {25.5f, 1.5f, 1.5f});
    const uint16_t nowhere = Scene::AllocItem(0, false);
    Scene::SetItemBounds(Box(500, 1, 1, 501, 2, 2), nowhere, {500.5f, 1.5f, 1.5f});
    cvars::scene_drawAll.SetInt(1);
    Camera back = Looking({5, 5, 5}, {-1, 0, 0});
    See(back);
    EXPECT_TRUE(Scene::IsItemVisible(far, 1));
    EXPECT_TRUE(Scene::IsItemVisible(nowhere, 1));
    EXPECT_FALSE(Scene::IsItemVisible(4, 1));
}

TEST_F(VisibilityTest, ItemsBeyondEachPlaneOfTheViewAreCulled) {
    // One large room holding the camera, so its single leaf straddles the
    // view and every item is tested on its own against the frustum.
    WriteZoneFile("levels/r/room", Chunks({TestZone::Room(1, Box(-100, -100, -100, 100, 100, 100))}));
    ASSERT_TRUE(Scene::Load("levels/r/room")) << m_log.All();
    const struct {
        const char* where;
        Vec3 centre;
        bool seen;
    } items[] = {
        {"ahead", {20, 0, 0}, true},      {"behind the near plane", {-20, 0, 0}, false},
        {"above", {20, 20, 0}, false},    {"below", {20, -20, 0}, false},
        {"to one side", {20, 0, 30}, false}, {"to the other side", {20, 0, -30}, false},
        {"past the far plane", {80, 0, 0}, false},
    };
    std::vector<uint16_t> handles;
    for (const auto& item : items) {
        const uint16_t h = Scene::AllocItem(0, false);
        const Vec3 c = item.centre;
        Scene::SetItemBounds(Box(c.x - 1, c.y - 1, c.z - 1, c.x + 1, c.y + 1, c.z + 1), h, c);
        ASSERT_EQ(Scene::GetItem(h)->linkCount, 1) << item.where;
        handles.push_back(h);
    }
    // Through the zone's portal walk and over all zones.
    for (int useZones : {1, 0}) {
        cvars::scene_useZones.SetInt(useZones);
        Camera camera = Looking({0, 0, 0}, {1, 0, 0});
        camera.farZ = 50.0f;
        See(camera);
        EXPECT_TRUE(Visible(Leaf(1))) << useZones;
        for (size_t i = 0; i < handles.size(); ++i)
            EXPECT_EQ(Scene::IsItemVisible(handles[i], 1), items[i].seen) << items[i].where << ", zones " << useZones;
    }
}

TEST_F(VisibilityTest, LoopingWorldImages) {
    LoadCorridor();
    SceneState& s = GetSceneState();
    cvars::wrap_enable.SetInt(1);
    Camera camera = Looking({5, 5, 5}, {1, 0, 0});
    See(camera);
    const float expected[3][3] = {{30, 0, 0}, {0, 0, 10}, {0, 0, -10}};
    for (int n = 1; n <= 3; ++n)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(s.workingViews.imageOffsets[n][a], expected[n - 1][a]) << n;
    // The copy of A one world to the right is seen through image 1.
    EXPECT_TRUE(Visible(Leaf(1), 0x2));
    EXPECT_FALSE(Visible(Leaf(1), 0xF0));
}

TEST_F(VisibilityTest, CubemapFaces) {
    LoadCorridor();
    Camera camera = Looking({5, 5, 5}, {1, 0, 0});
    cvars::g_drawCubemap.SetInt(1);
    Scene::SetCubemapOrigin({5, 5, 5});
    See(camera);
    EXPECT_EQ(Leaf(1).viewMask & 0xFC000000u, 0xFC000000u);
    // A later frame without a new origin traces no faces.
    ++GetKernelClock().frameCount;
    See(camera);
    EXPECT_EQ(Leaf(1).viewMask & 0xFC000000u, 0u);
    // Nor with the origin outside every zone, nor without the cubemap switch.
    Scene::SetCubemapOrigin({5, 50, 5});
    See(camera);
    EXPECT_EQ(Leaf(1).viewMask & 0xFC000000u, 0u);
    Scene::SetCubemapOrigin({5, 5, 5});
    cvars::g_drawCubemap.SetInt(0);
    See(camera);
    EXPECT_EQ(Leaf(1).viewMask & 0xFC000000u, 0u);
}

}  // namespace
}  // namespace vk2::rend::test
