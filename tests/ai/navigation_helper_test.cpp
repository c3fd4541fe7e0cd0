// NavigationHelper: the second point (a named entity, else the ground in
// front), its recompute after changes, its flags and the editor's arc; and
// the world graph's life in the game logic's AI hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ai/ai_manager.h"
#include "ai/monster_world_fixture.h"
#include "ai/navigation_helper.h"
#include "ai/world_graph.h"
#include "app/devtools/debug_draw_queue.h"
#include "entity/entity_view_world.h"
#include "entity/game_logic.h"

namespace vk2::ai::test {
namespace {

class NavigationHelperTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        ASSERT_TRUE(MonsterDefs(R"(
            helper = { class = 'NavigationHelper' },
            marker = { class = 'BaseEntity' },
        )"));
    }
    void TearDown() override {
        GetEntityViewWorld().SetEditor(false);
        MonsterWorldTest::TearDown();
    }
    // Ground the probe sees: a static box in collision group 1 (mask 2).
    void Ground(const Vec3& centre, const Vec3& half) {
        BaseEntity* e = Block(centre, half);
        ASSERT_TRUE(e && e->GetPhysicsObject());
        e->GetPhysicsObject()->SetCollisionGroup(1);
    }
    // A helper at the point, facing -z (the second point lies toward -z).
    NavigationHelper* Helper(const Vec3& at, const char* name = "h") {
        auto* h = NavigationHelper::Cast(m_container->SpawnEntityByDefName("helper", name));
        EXPECT_NE(h, nullptr);
        if (h) h->SetPosition(at);
        return h;
    }
};

TEST_F(NavigationHelperTest, FlagsAndDefaultsAndTheEditorFlagDecidesUpdating) {
    NavigationHelper* game = Helper({0, 0, 0}, "g");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(game->HasFlag(EntityFlags::kAlwaysVisible));
    EXPECT_TRUE(game->HasFlag(EntityFlags::kNoPhysics));
    EXPECT_FALSE(game->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(game->m_invalid);
    EXPECT_FLOAT_EQ(game->m_dist, 50.0f);
    // The published key keeps its inverted sense.
    EXPECT_TRUE(game->SetProperty("valid", "0"));
    EXPECT_FALSE(game->SetProperty("no_such_key", "1"));

    GetEntityViewWorld().SetEditor(true);
    NavigationHelper* editor = Helper({0, 0, 0}, "e");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->HasFlag(EntityFlags::kUpdating));
}

TEST_F(NavigationHelperTest, ANamedEntityIsFollowedWhileTheStoredPointKeepsTheLastRecompute) {
    NavigationHelper* h = Helper({0, 0, 0});
    BaseEntity* goal = Named("marker", "goal", {4, 0, -3});
    ASSERT_TRUE(h && goal);
    ASSERT_TRUE(h->SetProperty("second_point_name", "goal"));
    h->Think();
    EXPECT_FALSE(h->m_invalid);
    EXPECT_EQ(h->m_point2, (Vec3{4, 0, -3}));
    goal->SetPosition({6, 0, -3});
    EXPECT_EQ(h->GetSecondPoint(), (Vec3{6, 0, -3}));
    EXPECT_EQ(h->m_point2, (Vec3{4, 0, -3}));

    // A name of nothing falls back to the point in front.
    ASSERT_TRUE(h->SetProperty("second_point_name", "nobody"));
    EXPECT_TRUE(h->m_invalid);
    EXPECT_EQ(h->GetSecondPoint(), (Vec3{0, 0, -50}));
}

TEST_F(NavigationHelperTest, WithoutGroundItStaysInvalidAndReprobesEachThinkAndADistanceChangeRecomputes) {
    NavigationHelper* h = Helper({0, 0, 0});
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->SetProperty("distance", "10"));
    // Ground only 8.5 above the probe point: out of the ray's reach.
    Ground({0, 8.6f, -10}, {2, 0.1f, 2});
    h->Think();
    EXPECT_TRUE(h->m_invalid);
    EXPECT_EQ(h->m_point2, (Vec3{0, 0, -10}));

    // Ground 29 below appears: the next think finds it.
    Ground({0, -29.1f, -10}, {2, 0.1f, 2});
    h->Think();
    EXPECT_FALSE(h->m_invalid);
    EXPECT_NEAR(h->m_point2.y, -29.0f, 1e-3f);
    EXPECT_NEAR(h->m_point2.z, -10.0f, 1e-3f);
    h->Think();
    EXPECT_FALSE(h->m_invalid);

    // A new distance, as from e_setProperty: recomputed at the next think.
    ASSERT_TRUE(h->SetProperty("distance", "20"));
    EXPECT_TRUE(h->m_invalid);
    EXPECT_EQ(h->GetSecondPoint(), (Vec3{0, 0, -20}));
    Ground({0, -1.1f, -20}, {2, 0.1f, 2});
    h->Think();
    EXPECT_FALSE(h->m_invalid);
    EXPECT_NEAR(h->m_point2.z, -20.0f, 1e-3f);
    EXPECT_NEAR(h->m_point2.y, -1.0f, 1e-3f);

    // Moving the helper invalidates it too.
    h->SetPosition({1, 0, 0});
    EXPECT_TRUE(h->m_invalid);
}

TEST_F(NavigationHelperTest, TheArcIsCyanOnceValidAndBlinksFromRedWhileInvalid) {
    NavigationHelper* h = Helper({0, 0, 0});
    BaseEntity* goal = Named("marker", "goal", {0, 0, -40});
    ASSERT_TRUE(h && goal);
    ASSERT_TRUE(h->SetProperty("second_point_name", "goal"));
    DebugDraw queue;
    DebugDraw* before = DebugDraw::Get();
    DebugDraw::Set(&queue);
    GameClock::realTime = 0.0f;
    h->DrawDebug();  // invalid, at the blink's start: red
    int red = 0;
    for (int i = 0; i < queue.Count(); ++i) red += queue.At(i).colour == 0xFFFF0000u;
    EXPECT_EQ(red, 3);

    h->Think();
    queue.Clear();
    h->DrawDebug();
    DebugDraw::Set(before);
    const float k = 40.0f * 0.0225f;
    const float apexY = 0.5f + 3.0f + 5.0f * k * k;
    int arcs = 0, points = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        const DebugPrimitive& p = queue.At(i);
        if (p.colour != 0xAA00FFFFu) continue;
        if (p.kind == kDebugSphere) {
            ++points;
            EXPECT_FLOAT_EQ(p.shape[3], 0.5f);
            continue;
        }
        ++arcs;
        const bool touchesApex = std::abs(p.shape[1] - apexY) < 1e-4f || std::abs(p.shape[4] - apexY) < 1e-4f;
        EXPECT_TRUE(touchesApex);
    }
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(points, 1);
}

// The AI hooks make the one graph, empty it with the world, load the level's
// file (binary before text) and free it.
TEST_F(NavigationHelperTest, TheAiHooksOwnTheGraphAndLoadTheLevelsFile) {
    const GameLogicAiHooks hooks = AiManagerGameLogicHooks();
    ASSERT_TRUE(hooks.create && hooks.clear && hooks.destroy && hooks.levelLoaded);
    AIManager::Destroy();
    hooks.create();
    WorldGraph* graph = GetWorldGraph();
    ASSERT_NE(graph, nullptr);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vk2_nav_hooks_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string folder = dir.string() + "/";
    WorldGraph source;
    for (int i = 0; i < 3; ++i) {
        WorldGraphNode n;
        n.x = static_cast<float>(i) * 2.0f;
        n.acceptedHulls = 1;
        source.nodes.push_back(n);
    }
    source.ComputeZones();
    source.valid = true;
    ASSERT_TRUE(source.SaveBinary((folder + "worldgraph.wgb").c_str()));

    hooks.levelLoaded(folder.c_str());
    EXPECT_EQ(graph->NodeCount(), 3);
    EXPECT_TRUE(graph->valid);
    hooks.clear();
    EXPECT_EQ(GetWorldGraph(), graph);
    EXPECT_EQ(graph->NodeCount(), 0);
    EXPECT_FALSE(graph->valid);

    // No file: the graph stays empty, without an error.
    std::filesystem::remove(dir / "worldgraph.wgb");
    LogCapture log;
    hooks.levelLoaded(folder.c_str());
    EXPECT_EQ(graph->NodeCount(), 0);
    EXPECT_FALSE(log.Contains(LogLevel::ERROR, "")) << log.All();

    hooks.destroy();
    EXPECT_EQ(GetWorldGraph(), nullptr);
    std::filesystem::remove_all(dir);
    AIManager::Create();
}

}  // namespace
}  // namespace vk2::ai::test
