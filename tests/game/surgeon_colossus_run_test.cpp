// The surgeon and the colossus in the running game, on a level the test
// writes (ground, a world graph, the player and the bundled defs with the
// actordata models): a surgeon alone in squad "sq" bears "Parasite1" and
// "Parasite2" into its squad; one of them runs into the player, costs him
// its "damage" and is gone. A colossus pursuing the player shakes the view
// with its footsteps, as one shake of its id however many steps it takes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "ai/monsters/colossus.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"
#include "ai/squad.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The monsters (group 2) and the player (group 1) are enemies. The surgeon
// stands 10 units before the player; the colossus, 11 units before him, sleeps
// until the parasites are done.
// The bundled colossus that closes in to 3 units, so that its pursuit lasts
// a few steps.
constexpr const char* kDefs = R"(
Def.run_colossus = {}
for k, v in pairs(Def.Colossus) do Def.run_colossus[k] = v end
Def.run_colossus.attack_dist_near = 3
)";

// The steps find these entities by Name, so "doc", "giant", "sq" and "Player" must stay as the
// steps spell them. The giant uses run_colossus, which exists only once kDefs has been appended to
// the bundled defs.
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="160 2 160"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 6 -25"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 -10" Relationship="1"/>
  <Entity Name="sq" Def="Squad" Pos="0 0 0"/>
  <Entity Name="doc" Def="Surgeon" Pos="-3 0.05 0" Relationship="2" squad_name="sq"/>
  <Entity Name="giant" Def="run_colossus" Pos="1 0.05 1" Relationship="2"/>
</EntityContainer></Scene>
)";

// The world graph's nodes: under the surgeon, under the player, one between them at z -4, and
// under the colossus. They repeat the x and z of the entities in kScene, so moving an entity there
// means moving its node here.
const Vec3 kNodes[4] = {{-3, 0, 0}, {0, 0, -10}, {0, 0, -4}, {1, 0, 1}};

// These three look their entity up on each call and can answer null before the level is up, which
// is why the first step tests them all before using any.
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }
ai::Surgeon* Doctor() { return ai::Surgeon::Cast(LevelEntity("doc")); }
ai::Colossus* Giant() { return ai::Colossus::Cast(LevelEntity("giant")); }

// A handle that no longer resolves counts as gone, and so does an entity that still resolves but
// is already marked removed. Keeping handles between ticks avoids holding a pointer to an entity
// that may have been deleted.
bool Gone(ai::EntityHandle handle) {
    ai::BaseEntity* e = ai::GetEntityByHandle(handle);
    return !e || e->IsRemoved();
}

// Only the first shakeCount entries of the array are in use, so the count stops there.
int ShakesOf(int32_t id) {
    const PlayerView& view = GetPlayerView();
    int n = 0;
    for (int i = 0; i < view.shakeCount; ++i)
        if (view.shakes[i].id == id) ++n;
    return n;
}

// What one step leaves for a later one. The steps are lambdas that capture nothing, so these
// values live in a global: health from the first step, handles and damage from the births, shakeAt
// from the footstep.
struct Seen {
    float health = 0.0f;
    float damage = 0.0f;
    ai::EntityHandle first = ai::kNoEntity;
    ai::EntityHandle second = ai::kNoEntity;
    // Game time when the first shake was noticed, not when it began. A shake whose start is later
    // than this must have been restarted since.
    float shakeAt = 0.0f;
};
Seen g_seen;

// Writes the level's defs, scene and world graph to disk before the run, as the game reads them
// when it loads the level.
class SurgeonColossusRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        // Appended at the end, so that Def.Colossus is already there when kDefs copies it.
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteWorkLevel(root, "breed_run", "mainmenu/table", kScene);
        WriteFile(root / "data" / "levels" / "work" / "breed_run" / "worldgraph.wga",
                  NodesOnlyGraphText(std::vector<Vec3>(std::begin(kNodes), std::end(kNodes))));
    }
};

TEST_F(SurgeonColossusRun, ParasitesReachThePlayerAndTheColossusShakesTheView) {
    const std::string out = (root / "breed_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "breed_run", "set npc_ignoreDormant 1; "),
        [out]() {
            // Seeded before the first step; with the fixed time step this keeps the births and
            // walks the same from run to run.
            plat::SeedRandom(5);
            // StartSteps returns a callable, which is called on the spot at the end of the list
            // because the seeding has to come first in the same start function.
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      // Answering false makes the step run again on a later tick. Nothing is
                      // reported before this test, so waiting adds no lines to the output.
                      if (!logic || !logic->levelRunning || !Player() || !Doctor() || !Giant()) return false;
                      ai::Squad* squad = ai::Squad::Cast(LevelEntity("sq"));
                      Reportf("SURGEON in squad %s", squad && squad->IsMember(Doctor()) ? "sq" : "none");
                      // Read before the surgeon is given its enemy, so that it is the health
                      // before any parasite can strike.
                      g_seen.health = Player()->GetHealth();
                      // The colossus waits until the parasites are done.
                      return ExecuteCommandLine("e_event giant DeactivateMonster") &&
                             ExecuteCommandLine("e_event doc SetEnemy Player");
                  }},
                 {"births", 400,
                  [] {
                      ai::Parasite* a = ai::Parasite::Cast(LevelEntity("Parasite1"));
                      ai::Parasite* b = ai::Parasite::Cast(LevelEntity("Parasite2"));
                      // Both parasites must be present in the same tick for the step to pass.
                      if (!a || !b) return false;
                      ai::Squad* squad = ai::Squad::Cast(LevelEntity("sq"));
                      const bool joined = squad && squad->IsMember(a) && squad->IsMember(b);
                      Reportf("BORN Parasite1 and Parasite2, %s the squad, group %s", joined ? "in" : "outside",
                              a->GetRelationshipGroup() == Doctor()->GetRelationshipGroup() ? "the surgeon's"
                                                                                             : "another");
                      g_seen.first = a->GetHandle();
                      g_seen.second = b->GetHandle();
                      // Taken from the parasite itself, so the expected loss follows the def. The
                      // first one's figure serves for both.
                      g_seen.damage = a->m_damage;
                      return true;
                  }},
                 {"a parasite reaches the player", 600,
                  [] {
                      const bool firstGone = Gone(g_seen.first);
                      const bool secondGone = Gone(g_seen.second);
                      // One parasite gone is enough to end the wait.
                      if (!firstGone && !secondGone) return false;
                      const float lost = g_seen.health - Player()->GetHealth();
                      // Both parasites may have struck by the time this step looks, so one or two
                      // damages pass. With a damage of 10, say, a loss of 10 or 20 is accepted,
                      // while a parasite that vanished without striking gives 0 and "something
                      // else".
                      Reportf("REACHED: the player lost %s, the parasite gone",
                              std::fabs(lost - g_seen.damage) < 1e-3f || std::fabs(lost - 2 * g_seen.damage) < 1e-3f
                                  ? "its damage"
                                  : "something else");
                      // An extra line with the actual loss, written only on a mismatch.
                      if (!(std::fabs(lost - g_seen.damage) < 1e-3f || std::fabs(lost - 2 * g_seen.damage) < 1e-3f))
                          Reportf("LOST %.3f", double(lost));
                      return true;
                  }},
                 {"the colossus pursues", 1,
                  [] {
                      // Cleared before the colossus wakes, so that the shakes counted later come
                      // from its pursuit.
                      GetPlayerView().Reset();
                      return ExecuteCommandLine("e_event giant ActivateMonster") &&
                             ExecuteCommandLine("e_event giant SetPursuitBehavior") &&
                             ExecuteCommandLine("e_event giant SetEnemy Player");
                  }},
                 {"a footstep", 400,
                  [] {
                      ai::Colossus* giant = Giant();
                      if (!giant || ShakesOf(giant->GetHandle()) == 0) return false;
                      g_seen.shakeAt = GameClock::gameTime;
                      Reportf("SHAKE of the colossus's id");
                      return true;
                  }},
                 Frames(12),
                 {"one shake", 1,
                  [] {
                      ai::Colossus* giant = Giant();
                      // Without a colossus the count is -1, which can't pass for the one shake
                      // expected below.
                      const int shakes = giant ? ShakesOf(giant->GetHandle()) : -1;
                      // The next footstep restarted the shake rather than adding one.
                      bool restarted = false;
                      // The 12 frames before this step have to include another footstep; otherwise
                      // no start is later than shakeAt and restarted stays false.
                      const PlayerView& view = GetPlayerView();
                      for (int i = 0; giant && i < view.shakeCount; ++i)
                          if (view.shakes[i].id == giant->GetHandle() && view.shakes[i].start > g_seen.shakeAt)
                              restarted = true;
                      Reportf("STEPS restart %s", shakes == 1 && restarted ? "one shake" : "several shakes");
                      if (shakes != 1 || !restarted) Reportf("SHAKES %d, restarted %d", shakes, int(restarted));
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The whole output is compared, so a repeated report or one of the extra LOST and SHAKES lines
    // fails the test too.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"SURGEON in squad sq",
                                        "BORN Parasite1 and Parasite2, in the squad, group the surgeon's",
                                        "REACHED: the player lost its damage, the parasite gone",
                                        "SHAKE of the colossus's id", "STEPS restart one shake", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
