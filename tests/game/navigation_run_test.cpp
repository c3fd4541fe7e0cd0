// Monster navigation in the running game, on a level the test writes: a
// wall with one gap, an 8-node worldgraph.wga on both sides of it, a
// monster on one side and a NavigationHelper "goal" on the other. The level
// loads without an error and with its graph; wg_rebuild links the nodes;
// two wg_testRoute picks give a route through the gap; wg_save and wg_load
// of the binary form keep the nodes and links; a run-to order toward
// "goal" brings the monster through the gap to GoalReached within 20 s,
// never failing; a saved and reloaded game keeps the monster's route.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "ai/navigation_helper.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_classes.h"
#include "entity/game_logic.h"
#include "game/tool_targets.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The test's monster: a BaseMonster without a model that walks along its
// facing while it follows a route (the steering turns it).
class NavMonster : public ai::BaseMonster {
public:
    static ClassInfo s_classInfo;
    NavMonster() { SetClassInfo(&s_classInfo); }
    void PostThink() override {
        using namespace ai;
        const bool following = m_goal.kind != MoveOrderKind::kNone && !m_route.Empty() &&
                               !(m_flagsB & (MonsterFlagB::kRoutePending | MonsterFlagB::kGoalReached |
                                             MonsterFlagB::kMoveFailed));
        if (following) MoveCharacter(GetDirection() * (2.5f * GameClock::delta), GameClock::delta);
    }
};
ClassInfo NavMonster::s_classInfo("NavMonster", sizeof(NavMonster), &CreateClassInstance<NavMonster>,
                                  &DestroyClassInstance, nullptr);

constexpr const char* kDefs = R"(
Def.nav_monster = { class = "NavMonster", health = 100, damageable = true, relationship_group = 2 }
Def.nav_helper = { class = "NavigationHelper" }
)";

// The wall runs along x, 4 thick round z = 0, with a gap round x = 0.
// Walks meet obstacles only through their floor rays, so the wall stands
// over a trench (its foot 0.5 above the ground, below it no floor) and the
// gap is a 5-wide bridge over the trench; the wall's own faces stand a unit
// back from the bridge's edges, so that the body of a monster kept on the
// bridge by its walks never catches on a corner. The monster starts at
// (-8, 0, 5), the goal is at (-8, 0, -5): the straight way is walled, the
// graph's way leads over the bridge.
constexpr const char* kScene = R"(<Scene>
<EntityContainer>
  <Entity Name="ground_n" Def="BaseClip" Pos="0 -1 31" clip_type="2" box_size="120 2 58"/>
  <Entity Name="ground_s" Def="BaseClip" Pos="0 -1 -31" clip_type="2" box_size="120 2 58"/>
  <Entity Name="bridge" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="5 2 4"/>
  <Entity Name="wall_w" Def="BaseClip" Pos="-13.5 1.75 0" clip_type="2" box_size="20 2.5 4"/>
  <Entity Name="wall_e" Def="BaseClip" Pos="13.5 1.75 0" clip_type="2" box_size="20 2.5 4"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 20 12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="30 0.05 30"/>
  <Entity Name="goal" Def="nav_helper" Pos="-8 0 -5" distance="2"/>
  <Entity Name="walker" Def="nav_monster" Pos="-8 0.05 5"/>
</EntityContainer></Scene>
)";

// The graph's nodes: two chains toward the gap and one on each side of it.
// The ones beside the gap stand back from the wall's corners, so that a
// shortcut toward the gap passes them clear of the hull.
const Vec3 kNodes[8] = {{-8, 0, 5}, {-5, 0, 6}, {0, 0, 4}, {0, 0, 0},
                        {0, 0, -4}, {-5, 0, -6}, {-8, 0, -5}, {-8, 0, 9}};

std::string GraphText() { return NodesOnlyGraphText(std::vector<Vec3>(std::begin(kNodes), std::end(kNodes))); }

ai::BaseMonster* Walker() { return ai::BaseMonster::Cast(LevelEntity("walker")); }

// The cursor picks of the test route: the start by the monster, then the
// goal.
Vec3 g_pick;
bool Pick(uint32_t, float, Vec3* hit, ai::BaseEntity** entity) {
    *hit = g_pick;
    if (entity) *entity = nullptr;
    return true;
}

struct Counts {
    size_t nodes = 0;
    size_t links = 0;
    float orderAt = 0.0f;
    bool failed = false;
    bool beyond = false;
};
Counts g_counts;
ai::NavPath g_route;

bool InGap(const ai::NavPath& path) {
    for (uint32_t i = 0; i < path.count; ++i)
        if (std::fabs(path.points[i].x) < 2.5f && std::fabs(path.points[i].z) < 2.0f) return true;
    return false;
}

class NavigationRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteWorkLevel(root, "nav_run", "mainmenu/table", kScene);
        WriteFile(root / "data" / "levels" / "work" / "nav_run" / "worldgraph.wga", GraphText());
    }
};

TEST_F(NavigationRun, AMonsterFindsTheGapOverTheLevelsGraph) {
    const std::string out = (root / "navigation_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "nav_run", "set npc_ignoreDormant 1; "),
        [out]() {
            ai::RegisterMonsterClasses();
            NavMonster::s_classInfo.parent = ai::BaseMonster::s_record;
            ai::AppendEntityClassRecord(NavMonster::s_classInfo);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      if (!logic || !logic->levelRunning || !Walker() || !LevelEntity("goal") || !graph)
                          return false;
                      Reportf("GRAPH loaded with %d nodes, %s", graph->NodeCount(),
                              graph->valid ? "valid" : "invalid");
                      return true;
                  }},
                 {"rebuild", 1, [] { return ExecuteCommandLine("wg_rebuild"); }},
                 {"rebuilt", 1,
                  [] {
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      g_counts.nodes = graph->nodes.size();
                      g_counts.links = graph->links.size();
                      Reportf("REBUILT %s with links", graph->valid && g_counts.links > 0 ? "valid" : "without");
                      SetCursorPick(Pick);
                      g_pick = Vec3{-8, 0, 5.5f};
                      return ExecuteCommandLine("wg_testRoute");
                  }},
                 {"second pick", 1,
                  [] {
                      g_pick = Vec3{-8, 0, -5.5f};
                      return ExecuteCommandLine("wg_testRoute");
                  }},
                 {"test route", 1,
                  [] {
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      Reportf("TEST ROUTE %s", graph->testPath.count > 1 && InGap(graph->testPath)
                                                   ? "through the gap"
                                                   : "elsewhere");
                      SetCursorPick(nullptr);
                      return ExecuteCommandLine("wg_save");
                  }},
                 {"reload", 1,
                  [] {
                      ai::GetWorldGraph()->Destroy();
                      return ExecuteCommandLine("wg_load levels/work/nav_run/worldgraph.wgb");
                  }},
                 {"reloaded", 1,
                  [] {
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      const bool same = graph->valid && graph->nodes.size() == g_counts.nodes &&
                                        graph->links.size() == g_counts.links;
                      Reportf("RELOADED %s", same ? "the same graph" : "another graph");
                      if (!same)
                          Reportf("COUNTS %zu %zu of %zu %zu", graph->nodes.size(), graph->links.size(),
                                  g_counts.nodes, g_counts.links);
                      return true;
                  }},
                 {"order", 1,
                  [] {
                      g_counts.orderAt = GameClock::gameTime;
                      return ExecuteCommandLine("e_event walker IgnoreEnemies") &&
                             ExecuteCommandLine("e_event walker ForceScriptRunTo goal");
                  }},
                 {"reached", 1000,
                  [] {
                      ai::BaseMonster* m = Walker();
                      if (!m) return false;
                      if (m->m_flagsB & ai::MonsterFlagB::kMoveFailed) g_counts.failed = true;
                      if (m->GetPos().z < -2.0f) g_counts.beyond = true;
                      if (!(m->m_flagsB & ai::MonsterFlagB::kGoalReached) &&
                          GameClock::gameTime - g_counts.orderAt < 20.0f)
                          return false;
                      const bool reached = (m->m_flagsB & ai::MonsterFlagB::kGoalReached) != 0;
                      Reportf("WALKER %s, %s, %s", reached ? "reached the goal" : "did not arrive",
                              g_counts.failed ? "failed once" : "never failed",
                              g_counts.beyond ? "beyond the wall" : "on its side");
                      if (!reached) {
                          const Vec3 at = m->GetPos();
                          const Vec3 d = m->GetDirection();
                          Reportf("AT %.2f %.2f %.2f flags %u facing %.2f %.2f", double(at.x), double(at.y),
                                  double(at.z), unsigned(m->m_flagsB), double(d.x), double(d.z));
                          for (uint32_t i = 0; i < m->m_route.count; ++i)
                              Reportf("POINT %.2f %.2f %.2f node %d flags %u", double(m->m_route.points[i].x),
                                      double(m->m_route.points[i].y), double(m->m_route.points[i].z),
                                      m->m_route.points[i].node, m->m_route.points[i].flags);
                      }
                      g_route = m->m_route;
                      return ExecuteCommandLine("testSave nav_run");
                  }},
                 Frames(5),
                 {"load", 1,
                  [] {
                      // Forgotten here: only the saved game can bring it back.
                      Walker()->m_route.Clear();
                      return ExecuteCommandLine("testLoad nav_run");
                  }},
                 {"loaded", 400,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::BaseMonster* m = Walker();
                      if (!logic || !logic->levelRunning || !m || m->m_route.Empty()) return false;
                      bool same = m->m_route.count == g_route.count &&
                                  m->m_route.lastPassedNode == g_route.lastPassedNode;
                      for (uint32_t i = 0; same && i < g_route.count; ++i) {
                          const ai::NavPoint& a = m->m_route.points[i];
                          const ai::NavPoint& b = g_route.points[i];
                          same = a.Position() == b.Position() && a.node == b.node && a.flags == b.flags &&
                                 a.distance == b.distance;
                      }
                      Reportf("LOADED route %s", same ? "kept" : "changed");
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      Reportf("LOADED graph %s", graph && graph->valid && graph->nodes.size() == g_counts.nodes &&
                                                         graph->links.size() == g_counts.links
                                                     ? "the saved one"
                                                     : "another");
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"GRAPH loaded with 8 nodes, valid", "REBUILT valid with links",
                                        "TEST ROUTE through the gap", "RELOADED the same graph",
                                        "WALKER reached the goal, never failed, beyond the wall",
                                        "LOADED route kept", "LOADED graph the saved one", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
