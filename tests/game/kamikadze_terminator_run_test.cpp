// The kamikadze and the terminator in the running game, on a level the test
// writes (ground, a camera, the player, the bundled kinds with the models
// of tools/actordata): "e_event kami JumpDown" drops the hanging Kamikadze
// to the ground; a kick flies it off and it is gone within 3 s; the
// Terminator ("attack_dist" 3) 12 units off the player fires at it until
// its health falls, kneels at one point after a huge hit and rises again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/monsters/kamikadze.h"
#include "ai/monsters/terminator.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/damage_info.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The monsters (group 2) and the player (group 1) are enemies. The player
// stands 12 before the Terminator (which faces -z); the Kamikadze hangs 2
// above the ground off to the side.
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="120 2 120"/>
  <Entity Name="view" Def="CameraEntity" Pos="8 4 -6"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 -12" Relationship="1"/>
  <Entity Name="kami" Def="Kamikadze" Pos="8 2 -10" Relationship="2" hang="1"/>
  <Entity Name="term" Def="Terminator" Pos="0 0.05 0" Relationship="2"/>
</EntityContainer></Scene>
)";

// Null when the level has no such entity or it is of another kind. The class record is tested
// before it is dereferenced, and the kind before the cast. Steps look the entity up afresh because
// it disappears during the run, and a null result is how the "gone" step notices that.
ai::Kamikadze* Kami() {
    ai::BaseEntity* e = LevelEntity("kami");
    return e && ai::Kamikadze::s_record && e->IsKindOf(*ai::Kamikadze::s_record) ? static_cast<ai::Kamikadze*>(e)
                                                                                   : nullptr;
}
// Works as Kami() does, with null for a missing entity or one of another kind.
ai::Terminator* Term() {
    ai::BaseEntity* e = LevelEntity("term");
    return e && ai::Terminator::s_record && e->IsKindOf(*ai::Terminator::s_record) ? static_cast<ai::Terminator*>(e)
                                                                                    : nullptr;
}
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }

// The step functions capture nothing, so whatever one step leaves for a later one is kept here.
struct Marks {
    // Game time at which the event now being measured began: first the drop, later the kick.
    float at = 0.0f;
    float playerHealth = 0.0f;
    bool termIdle = false;
    // Stays set once the kneeling activity has been seen, since that activity is over by the time
    // the last step finishes.
    bool knelt = false;
    float lowest = 1e9f;
};
Marks g_marks;

class KamikadzeTerminatorRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        // The level name must match the one the test passes to FixedStepLevelArgs.
        WriteWorkLevel(root, "kami_run", "mainmenu/table", kScene);
    }
};

// The game runs as a child that writes one line per observation, and the test then compares the
// whole list. A step that returns false is tried again on later frames, up to the number beside
// its name.
TEST_F(KamikadzeTerminatorRun, TheKamikadzeDropsAndFliesAndTheTerminatorFiresKneelsAndRises) {
    const std::string out = (root / "kami_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "kami_run", "set npc_ignoreDormant 1; "),
        [out]() {
            // StartSteps gives back a callable, which the trailing parentheses run at once.
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      // Waits for all three characters as well as the running level, because later
                      // steps use Kami(), Term() and Player() without testing them for null.
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Kami() || !Term() || !Player()) return false;
                      Reportf("KAMI %s", Kami()->m_hang ? "hangs" : "stands");
                      Reportf("TERMINATOR %s", Term()->GetGun() ? "armed" : "unarmed");
                      // The Terminator holds still until the Kamikadze is done.
                      return ExecuteCommandLine("e_event term IgnoreEnemies") &&
                             ExecuteCommandLine("e_event kami IgnoreEnemies");
                  }},
                 Frames(10),
                 {"drop", 1,
                  [] {
                      // Checks the height as well as the flag: it was placed at 2, so 1.9 allows a
                      // little settling but no fall. Ten frames count as 0.5 s, which makes a
                      // frame 0.05 s.
                      Reportf("KAMI %s after 0.5 s", Kami()->m_hang && Kami()->GetPos().y > 1.9f ? "still hangs"
                                                                                                   : "fell");
                      // Taken before the command is given, so the measured time covers the whole
                      // drop.
                      g_marks.at = GameClock::gameTime;
                      return ExecuteCommandLine("e_event kami JumpDown");
                  }},
                 {"landed", 200,
                  [] {
                      ai::Kamikadze* k = Kami();
                      if (!k) return false;
                      // Letting go is not enough: it must also stand on something and be near the
                      // ground, which lies at height 0.
                      if (k->m_hang || !k->m_standingOnCollision || k->GetPos().y > 0.2f) return false;
                      // The step may wait 200 frames, or 10 s, so a landing after 6 s is reported
                      // as late instead of ending the wait early.
                      Reportf("KAMI landed %s", GameClock::gameTime - g_marks.at < 6.0f ? "in time" : "late");
                      return true;
                  }},
                 {"kick", 1,
                  [] {
                      ai::DamageInfo kick;
                      kick.InitWithDirection({1, 0, 0}, Kami()->GetPos(), 20.0f, Player(), Player(),
                                             ai::DamageType::kSword | ai::DamageType::kCastTargetAway);
                      Kami()->TakeDamage(kick);
                      g_marks.at = GameClock::gameTime;
                      // Read straight after TakeDamage in the same step, so the kicked state and
                      // the physics object have to be set up inside that call.
                      Reportf("KAMI %s", Kami()->m_kicked && Kami()->GetPhysicsObject() ? "kicked" : "not kicked");
                      return true;
                  }},
                 Frames(4),
                 {"flies", 1,
                  [] {
                      ai::Kamikadze* k = Kami();
                      // A Kamikadze that has already vanished also counts as "on the ground", so
                      // disappearing too early fails the comparison.
                      Reportf("KAMI %s", k && k->GetPos().y > 0.1f ? "in the air" : "on the ground");
                      return true;
                  }},
                 {"gone", 100,
                  [] {
                      if (Kami()) return false;
                      // The extra 0.06 s leaves room for one more frame of 0.05 s past the 3 s.
                      Reportf("KAMI gone %s", GameClock::gameTime - g_marks.at <= 3.06f ? "within 3 s" : "late");
                      // The health is noted before the Terminator is allowed to fight, and with
                      // the Kamikadze already gone, so a later loss is put down to the Terminator.
                      g_marks.playerHealth = Player()->GetHealth();
                      g_marks.at = GameClock::gameTime;
                      return ExecuteCommandLine("e_event term NonIgnoreEnemies");
                  }},
                 {"fired", 600,
                  [] {
                      if (Player()->GetHealth() >= g_marks.playerHealth) return false;
                      Reportf("PLAYER hurt by the Terminator's gun");
                      // Out of the line of fire from here on.
                      Player()->SetFlag(ai::EntityFlags::kNoTarget, true);
                      ai::DamageInfo huge;
                      // The hit points along +z, from the player at z -12 towards the Terminator
                      // at 0, and its damage is far above the 200 health expected after the rise.
                      huge.InitWithDirection({0, 0, 1}, Term()->GetCenter(), 1e5f, Player(), Player(),
                                             ai::DamageType::kBullet);
                      Term()->TakeDamage(huge);
                      // Health and pain are read right after the hit. The expected line is "at 1,
                      // down": the hit leaves it alive with 1 health.
                      Reportf("TERMINATOR at %.0f, %s", double(Term()->GetHealth()),
                              Term()->m_pain ? "down" : "standing");
                      return true;
                  }},
                 {"rose", 400,
                  [] {
                      ai::Terminator* t = Term();
                      if (!t) return false;
                      // Must come before the return below, which leaves the step on each frame of
                      // the kneeling phase; placed after it, the kneeling would never be recorded.
                      if (t->GetCurrentActivity() == ai::TerminatorActivity::kKneeHurt) g_marks.knelt = true;
                      // The rise counts only when the pain state has ended and the getting-up
                      // activity is playing.
                      if (t->m_pain || t->GetCurrentActivity() != ai::TerminatorActivity::kKneeHurtUp) return false;
                      // Health is back at 200 by now, after the 1 reported at the hit.
                      Reportf("TERMINATOR %s and rose with %.0f", g_marks.knelt ? "knelt" : "never knelt",
                              double(t->GetHealth()));
                      return true;
                  }}})();
        },
        300);
    // Read before the first check so that a failed run can show the log in its message.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The order matters as much as the text. No step reports "DONE"; it closes the list once the
    // steps have finished.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"KAMI hangs", "TERMINATOR armed", "KAMI still hangs after 0.5 s",
                                        "KAMI landed in time", "KAMI kicked", "KAMI in the air",
                                        "KAMI gone within 3 s", "PLAYER hurt by the Terminator's gun",
                                        "TERMINATOR at 1, down", "TERMINATOR knelt and rose with 200", "DONE"}))
        << ReadFile(out) << log;
    // Checks line by line, so a failure prints the offending line itself.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
