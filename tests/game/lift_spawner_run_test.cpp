// The elevator and the monster spawner in the running game, on a level the
// test writes (with a small world graph): a squad "sq" of two bundled generic monsters, a spawner "sp"
// of copies of the first (3 active, 1 copy, the camera 40 away), and the
// bundled elevator "lift" set to 2 units at 1 a second with a monster of
// the test's own standing on it. "e_event sp Activate" adds "m1_cpy1" to
// "sq" within 6 s and never a second copy; after "e_event lift Toggle" and
// 2.1 s the lift and its rider stand 2 higher and the lift is off the
// update list; a member that dies leaves two in the squad; a bolt of the
// player's striking a wall by an idle monster turns it to the sound (18 or
// 19); nothing logs an error.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/base_monster.h"
#include "ai/disrupter_projectile.h"
#include "ai/elevator.h"
#include "ai/monster_classes.h"
#include "ai/squad.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_classes.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "physics/physics_object.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The rider: a BaseMonster that stands (and rides) through the mover each
// think, as the monster kinds do while they move.
class LiftRider : public ai::BaseMonster {
public:
    static ClassInfo s_classInfo;
    LiftRider() { SetClassInfo(&s_classInfo); }
    void PostThink() override { MoveCharacter(Vec3{}, GameClock::delta); }
};
ClassInfo LiftRider::s_classInfo("LiftRider", sizeof(LiftRider), &CreateClassInstance<LiftRider>,
                                 &DestroyClassInstance, nullptr);

constexpr const char* kDefs = R"(
Def.lift_rider = { class = "LiftRider", health = 100, damageable = true, relationship_group = 2 }
)";

// The lift floats with its top at 1 over the ground; the camera looks away
// from everything, 40 from the spawner; the player stands far off. As the
// editor writes them, the entities carry all their keys (an absent one reads
// as 0).
constexpr const char* kScene = R"(<Scene>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="160 2 160"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1 40"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="70 0.05 70"/>
  <Entity Name="lift" Def="Elevator" Pos="10 1 0" distace="2" speed="1" axis="1" finish="0"/>
  <Entity Name="sq" Def="Squad" Pos="0 0 0"/>
  <Entity Name="m1" Def="Monster" Pos="-6 0.05 -4" squad_name="sq"/>
  <Entity Name="m2" Def="Monster" Pos="-4 0.05 -6" squad_name="sq"/>
  <Entity Name="sp" Def="MonsterSpawner" Pos="0 0 0" prototype_npc="m1" squad_name="sq" command_type="0" is_active="0" spawn_delay="1" max_active_npc="3" max_spawn_npc="1" min_distance="10" max_distance="30" force_runto="0"/>
  <Entity Name="rider" Def="lift_rider" Pos="10 1.05 0"/>
  <Entity Name="wall" Def="BaseClip" Pos="-20 1 -30" clip_type="2" box_size="10 4 1"/>
  <Entity Name="listener" Def="Monster" Pos="-18.5 0.05 -27.5" squad_name=""/>
</EntityContainer></Scene>
)";

// The level's graph: a few nodes round the spawner and the squad.
std::string GraphText()
{
    return NodesOnlyGraphText({Vec3{0, 0, 0}, Vec3{-5, 0, -5}, Vec3{5, 0, -5}, Vec3{-5, 0, 5}, Vec3{-18, 0, -26}});
}

ai::Squad* SquadSq() { return ai::Squad::Cast(LevelEntity("sq")); }

struct Seen {
    float activatedAt = 0.0f;
    float toggledAt = 0.0f;
    float liftY = 0.0f;
    float riderY = 0.0f;
    float shotAt = 0.0f;
    bool investigated = false;
    bool faced = false;
};
Seen g_seen;

class LiftSpawnerRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
        WriteFile(root / "data" / "levels" / "work" / "lift_run.map", "zone \"levels/work/mainmenu/table\"\n");
        WriteFile(root / "data" / "levels" / "work" / "lift_run" / "Scene.xml", kScene);
        WriteFile(root / "data" / "levels" / "work" / "lift_run" / "worldgraph.wga", GraphText());
    }
};

TEST_F(LiftSpawnerRun, TheSpawnerFillsTheSquadOnceAndTheLiftCarriesItsRider) {
    const std::string out = (root / "lift_run.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; set npc_ignoreDormant 1; wait 1; "
            "map levels/work/lift_run\"",
        [out]() {
            ai::RegisterMonsterClasses();
            LiftRider::s_classInfo.parent = ai::BaseMonster::s_record;
            ai::AppendEntityClassRecord(LiftRider::s_classInfo);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !SquadSq() || !LevelEntity("sp") ||
                          !ai::Elevator::Cast(LevelEntity("lift")) || !LevelEntity("rider"))
                          return false;
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      Reportf("LEVEL with %u in sq, graph of %d nodes", SquadSq()->MemberCount(),
                              graph && graph->valid ? graph->NodeCount() : 0);
                      return true;
                  }},
                 Frames(10),
                 {"activate", 1,
                  [] {
                      g_seen.activatedAt = GameClock::gameTime;
                      return ExecuteCommandLine("e_event sp Activate");
                  }},
                 {"copy", 200,
                  [] {
                      ai::BaseMonster* copy = ai::BaseMonster::Cast(LevelEntity("m1_cpy1"));
                      if (!copy) return false;
                      const float after = GameClock::gameTime - g_seen.activatedAt;
                      Reportf("COPY m1_cpy1 %s, %s", copy->m_squad == SquadSq()->GetHandle() ? "in sq" : "alone",
                              after <= 6.0f ? "by 6 s" : "late");
                      return true;
                  }},
                 Frames(80),
                 {"one copy", 1,
                  [] {
                      Reportf("COPIES %s, %u in sq", LevelEntity("m1_cpy2") ? "more than one" : "one",
                              SquadSq()->MemberCount());
                      return true;
                  }},
                 {"toggle", 1,
                  [] {
                      g_seen.toggledAt = GameClock::gameTime;
                      g_seen.liftY = LevelEntity("lift")->GetPos().y;
                      g_seen.riderY = LevelEntity("rider")->GetPos().y;
                      return ExecuteCommandLine("e_event lift Toggle");
                  }},
                 {"carried", 200,
                  [] {
                      if (GameClock::gameTime - g_seen.toggledAt < 2.1f) return false;
                      ai::BaseEntity* lift = LevelEntity("lift");
                      ai::BaseEntity* rider = LevelEntity("rider");
                      const float liftUp = lift->GetPos().y - g_seen.liftY;
                      const float riderUp = rider->GetPos().y - g_seen.riderY;
                      Reportf("LIFT %s, rider %s, %s", std::fabs(liftUp - 2.0f) < 1e-3f ? "2 higher" : "elsewhere",
                              std::fabs(riderUp - 2.0f) < 0.05f ? "2 higher" : "left behind",
                              lift->GetUpdateSlot() == ai::kNoEntity ? "at rest" : "still updated");
                      if (std::fabs(riderUp - 2.0f) >= 0.05f || std::fabs(liftUp - 2.0f) >= 1e-3f)
                          Reportf("UP %.3f %.3f current %.3f target %.3f dist %.3f body %d", double(liftUp),
                                  double(riderUp), double(ai::Elevator::Cast(lift)->m_current),
                                  double(ai::Elevator::Cast(lift)->m_target), double(ai::Elevator::Cast(lift)->m_dist),
                                  lift->GetPhysicsObject() ? (lift->GetPhysicsObject()->IsKinematic() ? 2 : 1) : 0);
                      return ExecuteCommandLine("e_event m2 Die");
                  }},
                 {"died", 100,
                  [] {
                      ai::BaseMonster* m2 = ai::BaseMonster::Cast(LevelEntity("m2"));
                      if (m2 && !m2->IsDead()) return false;
                      Reportf("SQUAD %u left, %s", SquadSq()->MemberCount(),
                              SquadSq()->IsMember(m2) ? "the dead one among them" : "without the dead one");
                      return true;
                  }},
                 {"shoot", 1,
                  [] {
                      // A bolt of the player's toward the wall behind the idle listener.
                      ai::EntityContainer* container = ai::GetEntityContainer();
                      auto* bolt = ai::DisrupterProjectile::Cast(
                          container->SpawnEntityByDefName("DisrupterProjectile", nullptr));
                      if (!bolt) {
                          Reportf("BOLT not made");
                          return true;
                      }
                      bolt->SetPositionDirection(Vec3{0, 0, -1}, Vec3{-20, 1, -20});
                      bolt->PostSpawn();
                      ai::BaseEntity* player = LevelEntity("Player");
                      bolt->Launch(player ? player->GetHandle() : ai::kNoEntity, 1.0f);
                      g_seen.shotAt = GameClock::gameTime;
                      return true;
                  }},
                 {"heard", 200,
                  [] {
                      ai::BaseMonster* m = ai::BaseMonster::Cast(LevelEntity("listener"));
                      if (!m) return true;
                      const int state = m->GetCurrentStateId();
                      if (state == ai::MonsterState::kInvestigateSound) g_seen.investigated = true;
                      if (state == ai::MonsterState::kFaceBestSound) g_seen.faced = true;
                      if (!g_seen.investigated && !g_seen.faced && GameClock::gameTime - g_seen.shotAt < 8.0f)
                          return false;
                      // Whether it goes (18) or only turns (19) is the combat choice's.
                      Reportf("LISTENER %s", g_seen.investigated || g_seen.faced ? "turned to the sound" : "deaf");
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"LEVEL with 2 in sq, graph of 5 nodes", "COPY m1_cpy1 in sq, by 6 s", "COPIES one, 3 in sq",
                                        "LIFT 2 higher, rider 2 higher, at rest", "SQUAD 2 left, without the dead one",
                                        "LISTENER turned to the sound", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
