// The soldiers' and the marauder's fights in the running game, on levels the
// test writes (a floor, a wall, a world graph). A marauder that the level's
// relationship table makes hostile to the player approaches it and swings
// its sword (the attack activity plays and the blows hurt) within 30 s of
// game time, and a game saved and loaded mid-fight resumes its state and
// stage. A squad of three soldiers with rifles against a hostile marauder:
// the marauder approaches and swings, the soldiers fire, never more than two
// of them in the range attack at once, the third takes cover or throws; the
// marauder dies within 30 s, the log shows a combat sentence and no error,
// and a save and load mid-fight resumes each soldier's state and stage.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "ai/monsters/marauder.h"
#include "ai/monsters/soldier.h"
#include "actors/weapons/weapon_base.h"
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

// The first and third nodes lie under the marauder and the player, the second halfway on the
// straight line between them; the other three give ways round the sides.
const std::vector<Vec3> kNodes = {{0, 0, 8}, {0, 0, 4}, {0, 0, 0}, {3, 0, 4}, {-3, 0, 0}, {3, 0, 0}};

// Looked up by name at each use, so that no step carries an entity pointer over the load. The
// steps that wait for the level test the result for null.
ai::Marauder* Raider() { return ai::Marauder::Cast(LevelEntity("raider")); }
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }

// What one step of the run must leave for a later one. The steps are lambdas without captures, so
// they share it through the global below; the test body sees none of it and judges only the lines
// written to the output file.
struct Fight {
    float startAt = 0.0f;
    bool swung = false;
    float playerHealth = 0.0f;
    int state = 0;
    int stage = 0;
};
Fight g_fight;

// The stage of the entry at the head of the monster's state queue. An empty queue gives -1, so a
// queue that is empty at the save must be empty after the load too to count as the same.
int HeadStage(ai::BaseMonster* m) {
    const auto* head = m->m_stateThread.QueueHead();
    return head ? head->stage : -1;
}

// Puts the duel's level and its graph in the work folder before each test. The squad's test gets
// them as well and adds its own level under another name.
class SoldiersRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteWorkLevel(root, "soldiers_run", "mainmenu/table", kScene);
        WriteFile(root / "data" / "levels" / "work" / "soldiers_run" / "worldgraph.wga", NodesOnlyGraphText(kNodes));
    }
};

// The lambdas run in the game's process, one step after another: a step that returns false is
// called again on a later tick, one that returns true hands over to the next. What they report is
// compared as text once the process has ended.
TEST_F(SoldiersRun, TheMaraudersFightResumesAfterALoad) {
    const std::string out = (root / "soldiers_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "soldiers_run", "set npc_ignoreDormant 1; set ai_debugSentences 1; "),
        [out]() {
            // The fight the same in every run (the engine seeds from the
            // clock's second: in some seconds the squad killed the marauder
            // before its first swing).
            SeedOnFirstTick(1);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      // The level may still be loading on the first calls. Nothing is reported
                      // until the logic runs and both fighters exist, so the lines below appear
                      // once and the later steps may rely on a player.
                      if (!logic || !logic->levelRunning || !Raider() || !Player()) return false;
                      Reportf("MARAUDER armed %s", Raider()->GetWeapon() ? "yes" : "no");
                      // Start time and health are the baselines of the next step: its 30 s count
                      // from here, and hurt means less health than now.
                      g_fight.startAt = GameClock::gameTime;
                      g_fight.playerHealth = Player()->GetHealth();
                      return ExecuteCommandLine("wg_rebuild");
                  }},
                 {"the swing", 700,
                  [] {
                      ai::Marauder* m = Raider();
                      if (!m) return false;
                      // Latched, because the attack activity and the loss of health need not be
                      // seen on the same tick.
                      if (m->GetCurrentActivity() == ai::kMarauderAttackActivity) g_fight.swung = true;
                      const bool hurt = Player()->GetHealth() < g_fight.playerHealth;
                      // Ends as soon as both the swing and the hurt are seen, or after 30 s of
                      // game time with whatever was seen. A marauder that swings at 12 s without
                      // hitting is watched further; at 30 s the report says so instead of the step
                      // waiting on.
                      if (!(g_fight.swung && hurt) && GameClock::gameTime - g_fight.startAt < 30.0f) return false;
                      Reportf("MARAUDER %s, the player %s", g_fight.swung ? "swung" : "never swung",
                              hurt ? "hurt" : "unhurt");
                      // Written only when the test is failing anyway: the expected lines are
                      // compared exactly, so any extra line is itself a mismatch. It shows whether
                      // the marauder was far away or had no enemy.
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
                      // Read in the same call that issues the save, so that no tick can move the
                      // marauder to another state between the reading and the command.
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
                      // Both must match: the right state started again from its first stage would
                      // not be a resumed fight.
                      const bool same = m->GetCurrentStateId() == g_fight.state && HeadStage(m) == g_fight.stage;
                      Reportf("LOADED marauder %s", same ? "in its state and stage" : "elsewhere");
                      // Counts the swords in the whole level, not just the one in hand. A load
                      // that restored the saved sword and also handed out a new one would leave
                      // the marauder armed but give 2 here.
                      int swords = 0;
                      ai::EntityContainer* c = ai::GetEntityContainer();
                      for (int i = 0; c && i < c->Entities().Count(); ++i) {
                          ai::BaseEntity* e = c->Entities().At(i);
                          // Entities marked as removed can still sit in the container and must not
                          // count.
                          const char* def = e && !e->IsRemoved() ? e->GetEntityDefName() : nullptr;
                          if (def && std::string(def) == "Weapons_Sword") ++swords;
                      }
                      Reportf("LOADED marauder %s, %d sword(s) in the level", m->GetWeapon() ? "armed" : "unarmed",
                              swords);
                      if (!same)
                          Reportf("STATE %d stage %d, saved %d stage %d", m->GetCurrentStateId(), HeadStage(m),
                                  g_fight.state, g_fight.stage);
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // Stops here on a failed run, since its lines would be incomplete; the message carries the
    // output and the log to show where it ended.
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The whole list is compared, order included, so a missing step, a changed word or one of the
    // diagnostic lines fails the test.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"MARAUDER armed yes", "MARAUDER swung, the player hurt",
                                        "LOADED marauder in its state and stage",
                                        "LOADED marauder armed, 1 sword(s) in the level", "DONE"}))
        << ReadFile(out) << log;
    // Checks line by line, so that a failure prints just the offending line and not the whole log.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

// The squad (group 3) stands at z -10 turned toward +z, the marauder
// (group 2) at z +10 looks at it; the groups are hostile both ways, the
// player (group 1) watches from far off. A wall beside the squad gives
// cover; the graph covers the field round it.
constexpr const char* kSquadScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="67" entryVal="2"/><Relationship entryIdx="98" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="120 2 120"/>
  <Entity Name="wall" Def="BaseClip" Pos="7 1.5 -8" clip_type="2" box_size="4 3 1"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 15 -25"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="40 0.05 -40" Relationship="1"/>
  <Entity Name="squad1" Def="Squad" Pos="0 0 -10"/>
  <Entity Name="soldier1" Def="Soldier" Pos="-2 0.05 -10" Rot="0 1 0 0" Relationship="3" squad_name="squad1"/>
  <Entity Name="soldier2" Def="Soldier" Pos="0 0.05 -10" Rot="0 1 0 0" Relationship="3" squad_name="squad1"/>
  <Entity Name="soldier3" Def="Soldier" Pos="2 0.05 -10" Rot="0 1 0 0" Relationship="3" squad_name="squad1"/>
  <Entity Name="raider" Def="Marauder" Pos="0 0.05 10" Relationship="2"/>
</EntityContainer></Scene>
)";

// A grid in steps of 4: 6 columns by 9 rows, 54 points. The condition keeps points out of the
// wall's 4 by 1 footprint widened by one unit on each side, hence 3 and 1.5 from its centre (7,
// -8). The nearest points, (8, -10) and (8, -6), are 2 away in z and stay.
std::vector<Vec3> FieldNodes() {
    std::vector<Vec3> nodes;
    for (float x = -8; x <= 12; x += 4)
        for (float z = -18; z <= 14; z += 4)
            if (!(std::fabs(x - 7) < 3 && std::fabs(z + 8) < 1.5f)) nodes.push_back({x, 0, z});
    return nodes;
}

// These must match the entity names in the scene. The index is also the soldier's place in the
// saved states and stages.
const char* const kSoldierNames[3] = {"soldier1", "soldier2", "soldier3"};
ai::Soldier* SoldierNamed(int i) { return ai::Soldier::Cast(LevelEntity(kSoldierNames[i])); }

// What the squad's steps gather. The flags are only ever set, so something seen in a single frame
// still counts at the end; deadAt is in seconds since startAt and stays -1 while the marauder
// lives.
struct SquadFight {
    float startAt = 0.0f;
    bool swung = false;
    bool fired = false;
    int mostFiring = 0;
    bool thirdCoveredOrThrew = false;
    bool dead = false;
    float deadAt = -1.0f;
    int states[3] = {};
    int stages[3] = {};
};
SquadFight g_squad;

// The fight's bookkeeping of one frame.
void WatchSquad() {
    ai::Marauder* m = Raider();
    if (m && m->GetCurrentActivity() == ai::kMarauderAttackActivity) g_squad.swung = true;
    int firing = 0;
    for (int i = 0; i < 3; ++i) {
        ai::Soldier* s = SoldierNamed(i);
        // A dead soldier may keep its last state, which would otherwise count as firing.
        if (!s || s->IsDead()) continue;
        const int state = s->GetCurrentStateId();
        if (state == ai::SoldierState::kRangeAttack) ++firing;
        // Standing fire proves that shots are part of the fight but does not count toward the
        // limit: two soldiers in the range attack and one in standing fire give a count of 2.
        if (state == ai::SoldierState::kRangeAttack || state == ai::SoldierState::kStandFire) g_squad.fired = true;
        if (state == ai::SoldierState::kTakeCover || state == ai::SoldierState::kTakeCoverShooting ||
            state == ai::SoldierState::kTakeCoverFromDamage || state == ai::SoldierState::kWaitInCover ||
            state == ai::SoldierState::kThrow)
            g_squad.thirdCoveredOrThrew = true;
    }
    // Keeps the highest count of any watched frame: 1, 2, 1 leaves 2.
    g_squad.mostFiring = std::max(g_squad.mostFiring, firing);
    // A marauder that is gone from the level counts as dead. Only the first such frame sets the
    // time, or deadAt would grow with every later call. The steps around the save and the load do
    // not call this function, so an entity absent while the level loads is not taken for a death.
    if (!g_squad.dead && (!m || m->IsDead())) {
        g_squad.dead = true;
        g_squad.deadAt = GameClock::gameTime - g_squad.startAt;
    }
}

// The squad fights until a soldier fires, is frozen, saved, loaded and compared, then released to
// finish the fight. Watching happens in two stretches, before the save and after the load, and
// both add to the same record.
TEST_F(SoldiersRun, ASquadOfThreeKillsTheMarauderAndResumesAfterALoad) {
    WriteWorkLevel(root, "squad_run", "mainmenu/table", kSquadScene);
    WriteFile(root / "data" / "levels" / "work" / "squad_run" / "worldgraph.wga", NodesOnlyGraphText(FieldNodes()));
    const std::string out = (root / "squad_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "squad_run", "set npc_ignoreDormant 1; set ai_debugSentences 1; "),
        [out]() {
            // The fight the same in every run (the engine seeds from the
            // clock's second: in some seconds the squad killed the marauder
            // before its first swing).
            SeedOnFirstTick(1);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Raider() || !SoldierNamed(0) || !SoldierNamed(1) ||
                          !SoldierNamed(2))
                          return false;
                      int armed = 0;
                      for (int i = 0; i < 3; ++i) armed += SoldierNamed(i)->GetWeapon() ? 1 : 0;
                      Reportf("SQUAD of %d armed soldiers", armed);
                      // Appears only in a run that would be hard to explain otherwise, and then
                      // fails the exact comparison at the end.
                      if (Raider()->GetHitBoxCount() == 0) Reportf("MARAUDER without hit boxes at the start");
                      g_squad.startAt = GameClock::gameTime;
                      return ExecuteCommandLine("wg_rebuild");
                  }},
                 {"engaged", 400,
                  [] {
                      WatchSquad();
                      // Goes on to the save only when a soldier has fired and the marauder still
                      // lives. If the marauder is already dead, the step ends without freezing
                      // anyone, so the run still reaches its reports; otherwise it is tried again.
                      if (!g_squad.fired || !Raider() || Raider()->IsDead()) return g_squad.dead;
                      // The monsters hold still over the save and the load, so
                      // that the loaded states are the saved ones, not their
                      // next steps.
                      return ExecuteCommandLine("set npc_think 0");
                  }},
                 Frames(1),
                 {"save", 1,
                  [] {
                      for (int i = 0; i < 3; ++i) {
                          ai::Soldier* s = SoldierNamed(i);
                          // A missing soldier is stored as -1, which then shows up as a difference
                          // after the load instead of a crash here.
                          g_squad.states[i] = s ? s->GetCurrentStateId() : -1;
                          g_squad.stages[i] = s ? HeadStage(s) : -1;
                      }
                      return ExecuteCommandLine("testSave squad_run");
                  }},
                 Frames(3),
                 {"load", 1, [] { return ExecuteCommandLine("testLoad squad_run"); }},
                 {"loaded", 400,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !SoldierNamed(0) || !SoldierNamed(1) || !SoldierNamed(2))
                          return false;
                      // Counts matches, so the expected line needs all 3; each soldier that
                      // differs also gets a line with both pairs of numbers.
                      int same = 0;
                      for (int i = 0; i < 3; ++i) {
                          ai::Soldier* s = SoldierNamed(i);
                          if (s->GetCurrentStateId() == g_squad.states[i] && HeadStage(s) == g_squad.stages[i])
                              ++same;
                          else
                              Reportf("SOLDIER %d state %d stage %d, saved %d stage %d", i, s->GetCurrentStateId(),
                                      HeadStage(s), g_squad.states[i], g_squad.stages[i]);
                      }
                      Reportf("LOADED %d soldiers in their states and stages", same);
                      // Undoes the freeze from before the save; without it the soldiers would
                      // stand idle and the next step would run to its time limit.
                      return ExecuteCommandLine("set npc_think 1");
                  }},
                 {"the fight", 1000,
                  [] {
                      WatchSquad();
                      // Watches up to 40 s although the marauder must be dead by 30. A death at 34
                      // s fails all the same, but its time then appears in the diagnostic line
                      // below.
                      if (!g_squad.dead && GameClock::gameTime - g_squad.startAt < 40.0f) return false;
                      Reportf("MARAUDER %s, %s", g_squad.swung ? "swung" : "never swung",
                              g_squad.dead && g_squad.deadAt <= 30.0f ? "dead within 30 s" : "alive after 30 s");
                      Reportf("SOLDIERS %s, %s in the range attack at once, %s",
                              g_squad.fired ? "fired" : "never fired",
                              g_squad.mostFiring <= 2 ? "at most two" : "more than two",
                              g_squad.thirdCoveredOrThrew ? "one took cover or threw" : "none took cover");
                      // The same condition that makes the report above say alive. A marauder never
                      // seen dead prints -1.0 as its time, and one missing from the level prints
                      // -1 as its health.
                      if (!g_squad.dead || g_squad.deadAt > 30.0f) {
                          ai::Marauder* m = Raider();
                          Reportf("DEAD AT %.1f health %.0f hit boxes %s", double(g_squad.deadAt),
                                  m ? double(m->GetHealth()) : -1.0, m && m->GetHitBoxCount() > 0 ? "yes" : "no");
                          // The rounds left in the clip, or -1 without a weapon, tell a soldier
                          // that ran dry from one that never got to shoot.
                          for (int i = 0; i < 3; ++i)
                              if (ai::Soldier* s = SoldierNamed(i))
                                  Reportf("SOLDIER %d clip %d state %d", i,
                                          s->GetWeapon() ? s->GetWeapon()->GetAmmoInClip() : -1, s->GetCurrentStateId());
                      }
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"SQUAD of 3 armed soldiers", "LOADED 3 soldiers in their states and stages",
                                        "MARAUDER swung, dead within 30 s",
                                        "SOLDIERS fired, at most two in the range attack at once, one took cover or threw",
                                        "DONE"}))
        << ReadFile(out) << log;
    // The run's commands switch ai_debugSentences on, and this looks for its trace in the log. One
    // combat sentence from anyone is enough.
    EXPECT_NE(log.find("Sentence: type = COMBAT"), std::string::npos) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
