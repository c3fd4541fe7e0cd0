// The marauder's fight in the running game, on a level the test writes: a
// floor, a wall, a world graph and a marauder that the level's relationship
// table makes hostile to the player. The level loads without an error; the
// marauder approaches the player and swings its sword (the attack activity
// plays and the blows hurt) within 30 s of game time; a game saved and
// loaded mid-fight resumes the marauder's state and stage.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "ai/monsters/marauder.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The player (group 1) stands at the origin; the marauder (group 2) 8 units
// ahead of it looks at it; a wall stands off to the side. The groups are
// hostile both ways (entry = 32 x group + other group).
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="120 2 120"/>
  <Entity Name="wall" Def="BaseClip" Pos="-6 1.5 4" clip_type="2" box_size="1 3 6"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 12 -10"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 0" Relationship="1"/>
  <Entity Name="raider" Def="Marauder" Pos="0 0.05 8" Relationship="2"/>
</EntityContainer></Scene>
)";

const std::vector<Vec3> kNodes = {{0, 0, 8}, {0, 0, 4}, {0, 0, 0}, {3, 0, 4}, {-3, 0, 0}, {3, 0, 0}};

ai::Marauder* Raider() { return ai::Marauder::Cast(LevelEntity("raider")); }
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }

struct Fight {
    float startAt = 0.0f;
    bool swung = false;
    float playerHealth = 0.0f;
    int state = 0;
    int stage = 0;
};
Fight g_fight;

int HeadStage(ai::BaseMonster* m) {
    const auto* head = m->m_stateThread.QueueHead();
    return head ? head->stage : -1;
}

class SoldiersRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteWorkLevel(root, "soldiers_run", "mainmenu/table", kScene);
        WriteFile(root / "data" / "levels" / "work" / "soldiers_run" / "worldgraph.wga", NodesOnlyGraphText(kNodes));
    }
};

TEST_F(SoldiersRun, TheMaraudersFightResumesAfterALoad) {
    const std::string out = (root / "soldiers_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "soldiers_run", "set npc_ignoreDormant 1; set ai_debugSentences 1; "),
        [out]() {
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Raider() || !Player()) return false;
                      Reportf("MARAUDER armed %s", Raider()->GetWeapon() ? "yes" : "no");
                      g_fight.startAt = GameClock::gameTime;
                      g_fight.playerHealth = Player()->GetHealth();
                      return ExecuteCommandLine("wg_rebuild");
                  }},
                 {"the swing", 700,
                  [] {
                      ai::Marauder* m = Raider();
                      if (!m) return false;
                      if (m->GetCurrentActivity() == ai::kMarauderAttackActivity) g_fight.swung = true;
                      const bool hurt = Player()->GetHealth() < g_fight.playerHealth;
                      if (!(g_fight.swung && hurt) && GameClock::gameTime - g_fight.startAt < 30.0f) return false;
                      Reportf("MARAUDER %s, the player %s", g_fight.swung ? "swung" : "never swung",
                              hurt ? "hurt" : "unhurt");
                      if (!hurt) {
                          const Vec3 at = m->GetPos();
                          Reportf("AT %.2f %.2f %.2f state %d enemy %s", double(at.x), double(at.y), double(at.z),
                                  m->GetCurrentStateId(), m->GetEnemy() ? "set" : "none");
                      }
                      return true;
                  }},
                 {"save", 1,
                  [] {
                      ai::Marauder* m = Raider();
                      g_fight.state = m->GetCurrentStateId();
                      g_fight.stage = HeadStage(m);
                      return ExecuteCommandLine("testSave soldiers_run");
                  }},
                 Frames(3),
                 {"load", 1, [] { return ExecuteCommandLine("testLoad soldiers_run"); }},
                 {"loaded", 400,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::Marauder* m = Raider();
                      if (!logic || !logic->levelRunning || !m || !Player()) return false;
                      const bool same = m->GetCurrentStateId() == g_fight.state && HeadStage(m) == g_fight.stage;
                      Reportf("LOADED marauder %s", same ? "in its state and stage" : "elsewhere");
                      if (!same)
                          Reportf("STATE %d stage %d, saved %d stage %d", m->GetCurrentStateId(), HeadStage(m),
                                  g_fight.state, g_fight.stage);
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"MARAUDER armed yes", "MARAUDER swung, the player hurt",
                                        "LOADED marauder in its state and stage", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
