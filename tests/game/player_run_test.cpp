// The action game's player character in the running game, on a level the
// test writes: a ground, a 6-unit ledge the player starts on, an
// EnvPlayerState and a LogicChangePlayer. Held forward it runs along the
// character camera's view off the ledge, falls 0.3 s after leaving it and
// pays (h - 2) x 12.5 health for the height fallen; idle it relaxes 10 s
// later; "char_leap" jumps; the level event "ChangePlayer" puts a fresh
// "Player" in its place with the same share of health; and on screen its
// centre shows the model's colour.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// Plays one scripted scenario in a child run of the game and judges it from a text file. SetUp
// puts the defs and the level into the data folder. The child then works through a list of steps,
// whose functions return false to be asked again and true to pass on. Steps leave measurements in
// g_seen for later ones, so their order matters, and they report verdicts as lines of text. After
// the child ends, the test compares those lines with the expected list and searches the logs for
// errors.
constexpr int kWidth = 320, kHeight = 240;

// The scene's Def attributes refer to these two names, so a rename here has to be made in kScene
// too.
constexpr const char* kDefs = R"(
Def.player_run_state = { class = "EnvPlayerState" }
Def.player_run_change = { class = "LogicChangePlayer" }
)";

// The ground's top at 0; the ledge a box from y 0 to 6 and z -3 to 13, the
// player on it at z 0 facing -z, 3 units from its edge.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="60 2 60"/>
  <Entity Name="ledge" Def="BaseClip" Pos="0 3 5" clip_type="2" box_size="6 6 16"/>
  <Entity Name="Player" Def="Player" Pos="0 6.05 0"/>
  <Entity Name="state" Def="player_run_state" Pos="0 0 0"/>
  <Entity Name="change" Def="player_run_change" Pos="0 0 0" new_player_def="Player"/>
</EntityContainer></Scene>
)";

// Shared by the presenting callback and the last step. Its state goes from 0 to 1 when the step
// asks for a frame, is 2 once the pixels can be read, and is put back to 0 afterwards.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// Read afresh at each use, because the ChangePlayer event replaces the object; a pointer kept
// across steps could be the old player.
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }
// Gives -1 while there is no player, instead of reading through a null pointer.
int StateOf() { return Player() ? Player()->CurrentStateId() : -1; }

// What the steps carry from one to the next.
struct Seen {
    Vec3 runStart, view;
    // The times are game clock seconds, -1 until taken. health is the value before the run, share
    // is health over maximum health, and base and highest are the heights that measure the jump.
    float runAt = -1.0f, leftAt = -1.0f, idleAt = -1.0f, health = 0.0f, share = 0.0f, base = 0.0f, highest = 0.0f;
    // Only its address is compared with the new player's; it is not read through once the change
    // has been asked for.
    ai::PlayerCharacter* old = nullptr;
    Vec3 oldPos;
};
Seen g_seen;

// The horizontal direction of v at length 1: (3, 6, -4) gives (0.6, 0, -0.8). The dot product of
// two results is therefore the cosine of the angle between them. A vector with almost no
// horizontal part gives zero, which avoids a division by zero and fails the direction check.
Vec3 Flat(const Vec3& v) {
    const Vec3 f{v.x, 0.0f, v.z};
    const float len = f.Length();
    return len > 1e-6f ? f * (1.0f / len) : Vec3{};
}

class PlayerRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        // The same size goes to the capture and to PointOnScreen, so that a projected point and a
        // captured pixel mean the same place.
        UseBundledSettings(kWidth, kHeight);
        // Appended, not written over: the scene also needs "Player" and "BaseClip", which kDefs
        // does not define.
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        // The table zone gives the scene something to be drawn through.
        WriteWorkLevel(root, "player_run", "mainmenu/table", kScene);
    }
    std::string OutPath() const { return (root / "player_run.txt").string(); }
};

TEST_F(PlayerRun, RunsOffTheLedgeFallsLandsRelaxesJumpsAndIsReplaced) {
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "player_run"),
        [out]() {
            // The number after a step's name limits how many frames it may take. At 0.05 s a
            // frame, the 400 of "relaxing" are 20 s, enough for the 10 s wait.
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      // The player spawns 0.05 above the ledge, so the step also waits until it
                      // has come to stand. The null tests come first to guard the reads after
                      // them.
                      if (!logic || !logic->levelRunning || !Player() || !Player()->m_standingOnCollision)
                          return false;
                      cvars::cam_mode.SetInt(6);
                      // The ledge's top is at 3 + 6 / 2 = 6; a player that had slipped to the
                      // ground would be near 0.
                      Reportf("PLAYER '%s' on the ledge %s", Player()->GetName(),
                              std::fabs(Player()->GetPos().y - 6.0f) < 0.1f ? "yes" : "no");
                      return true;
                  }},
                 Frames(10),
                 {"run", 1,
                  [] {
                      g_seen.health = Player()->GetHealth();
                      return ExecuteCommandLine("+char_move_fwd");
                  }},
                 {"running", 100,
                  [] {
                      // Timing starts only once the running activity is seen, so getting up to
                      // speed before it does not lower the average.
                      if (StateOf() != ai::PlayerState::kMove || !Player()->IsRunningActivity()) return false;
                      rend::Camera* camera = rend::GetActiveCamera();
                      if (!camera) return false;
                      g_seen.runStart = Player()->GetPos();
                      g_seen.runAt = GameClock::gameTime;
                      g_seen.view = Flat(camera->GetViewDirection());
                      return true;
                  }},
                 {"off the ledge", 200,
                  [] {
                      if (Player()->m_standingOnCollision) return false;
                      g_seen.leftAt = GameClock::gameTime;
                      const Vec3 ran = Player()->GetPos() - g_seen.runStart;
                      const float speed = Vec3{ran.x, 0.0f, ran.z}.Length() / (g_seen.leftAt - g_seen.runAt);
                      Reportf("SPEED %s", speed > 2.7f && speed < 3.3f ? "3 units a second" : "other");
                      // Printed only on a miss. The extra line is not in the expected list, and it
                      // shows the measured value in the failure text.
                      if (!(speed > 2.7f && speed < 3.3f)) Reportf("RATE %.3f", double(speed));
                      return true;
                  }},
                 {"falling", 100,
                  [] {
                      if (StateOf() != ai::PlayerState::kFall) return false;
                      const float after = GameClock::gameTime - g_seen.leftAt;
                      // Times are seen in whole 0.05 s frames, so the window takes 0.25 to 0.40 s.
                      Reportf("FALL %s", after > 0.24f && after < 0.41f ? "0.3 s after leaving the ledge" : "off time");
                      if (!(after > 0.24f && after < 0.41f)) Reportf("AFTER %.3f", double(after));
                      // A cosine above 0.95 allows about 18 degrees between the way covered and
                      // the camera's view.
                      const float along = Flat(Player()->GetPos() - g_seen.runStart).Dot(g_seen.view);
                      Reportf("RAN %s", along > 0.95f ? "along the camera's view" : "elsewhere");
                      if (!(along > 0.95f)) Reportf("ALONG %.3f", double(along));
                      // Forward is let go here because the idle and relaxing steps need a player
                      // without input.
                      return ExecuteCommandLine("-char_move_fwd");
                  }},
                 {"landed", 200,
                  [] {
                      // Passes when the fall state has ended, or within it once the jump stage is
                      // 4.
                      if (StateOf() == ai::PlayerState::kFall && Player()->m_jumpStage != 4) return false;
                      const float h = Player()->m_fallStartHeight - Player()->GetPos().y;
                      // For a fall of 6 the cost is (6 - 2) x 12.5 = 50, so 100 health would
                      // become 50. The h > 4 below keeps a short drop from passing as the fall off
                      // the ledge.
                      const float expected = g_seen.health - (h - 2.0f) * 12.5f;
                      const bool cost = std::fabs(Player()->GetHealth() - expected) < 0.5f && h > 4.0f;
                      Reportf("LANDING %s", cost ? "cost (h - 2) x 12.5" : "cost else");
                      if (!cost)
                          Reportf("H %.3f HEALTH %.3f EXPECTED %.3f", double(h), double(Player()->GetHealth()),
                                  double(expected));
                      return true;
                  }},
                 {"idle", 100,
                  [] {
                      if (StateOf() != ai::PlayerState::kIdle) return false;
                      g_seen.idleAt = GameClock::gameTime;
                      Reportf("IDLE after the landing");
                      return true;
                  }},
                 {"relaxing", 400,
                  [] {
                      if (StateOf() != ai::PlayerState::kRelax) return false;
                      const float after = GameClock::gameTime - g_seen.idleAt;
                      Reportf("RELAX %s", after > 9.9f && after < 10.3f ? "10 s later" : "off time");
                      if (!(after > 9.9f && after < 10.3f)) Reportf("AFTER %.3f", double(after));
                      return true;
                  }},
                 {"idle again", 200, [] { return StateOf() == ai::PlayerState::kIdle; }},
                 {"leap", 1,
                  [] {
                      // Both start from the standing height, so the rise is counted from zero.
                      g_seen.base = g_seen.highest = Player()->GetPos().y;
                      return ExecuteCommandLine("char_leap");
                  }},
                 {"jumping", 3,
                  [] {
                      if (StateOf() != ai::PlayerState::kJump) return false;
                      Reportf("JUMP");
                      return true;
                  }},
                 {"back on the ground", 200,
                  [] {
                      // Taken before the state test, which returns early for as long as the jump
                      // lasts; placed after it, the peak would be missed.
                      g_seen.highest = std::max(g_seen.highest, Player()->GetPos().y);
                      if (StateOf() == ai::PlayerState::kJump) return false;
                      const float rose = g_seen.highest - g_seen.base;
                      Reportf("JUMPED %s", rose > 0.3f && Player()->m_standingOnCollision ? "up and back" : "not");
                      if (!(rose > 0.3f)) Reportf("ROSE %.3f", double(rose));
                      return true;
                  }},
                 {"change the player", 1,
                  [] {
                      g_seen.old = Player();
                      g_seen.oldPos = Player()->GetPos();
                      // The fall has already cost health, so the share is below 1 and a new player
                      // with full health can be told apart.
                      g_seen.share = Player()->GetHealth() / Player()->GetMaxHealth();
                      return ExecuteCommandLine("e_event change ChangePlayer");
                  }},
                 {"the new player", 20,
                  [] {
                      ai::PlayerCharacter* p = Player();
                      // No player and the old player both mean that the change is still to come.
                      if (!p || p == g_seen.old) return false;
                      const float share = p->GetHealth() / p->GetMaxHealth();
                      Reportf("NEW '%s' %s, same share %s", p->GetName(),
                              (p->GetPos() - g_seen.oldPos).Length() < 0.1f ? "in place" : "elsewhere",
                              std::fabs(share - g_seen.share) < 1e-4f && share < 1.0f ? "yes" : "no");
                      return true;
                  }},
                 Frames(10),
                 {"the model on screen", 400, [] {
                      if (g_capture.state.load() == 0) g_capture.state.store(1);
                      if (g_capture.state.load() != 2) return false;
                      WaitRenderJobs();
                      int x = 0, y = 0;
                      const bool on = PointOnScreen(Player()->GetCenter(), kWidth, kHeight, x, y);
                      const uint32_t c = on ? g_capture.At(x, y) : 0;
                      // The pixel holds red, green and blue from the high byte down. The unlit
                      // violet is 138, 43, 226; at half brightness, 69, 21, 113 still passes: 113
                      // > 61 and 69 > 41.
                      const int red = int(c >> 16 & 0xff), green = int(c >> 8 & 0xff), blue = int(c & 0xff);
                      // The mutant form's violet (0x8A2BE2), lit: blue over
                      // red over green.
                      Reportf("CENTRE %s", on && blue > green + 40 && red > green + 20 ? "the model's colour"
                                                                                       : "another colour");
                      // The exact position and colour are for reading only; the test drops PIX
                      // lines before comparing.
                      Reportf("PIX %d %d %06x", x, y, c);
                      g_capture.state.store(0);
                      return true;
                  }}})();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    // Read before the checks so that their failure messages can include it.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    std::vector<std::string> lines;
    for (const std::string& line : Lines(ReadFile(out)))
        if (line.rfind("PIX ", 0) != 0) lines.push_back(line);
    // The whole list must match, so a missing, extra or reordered line fails. No step here reports
    // "DONE"; it has to follow the last one.
    EXPECT_EQ(lines, (std::vector<std::string>{"PLAYER 'Player' on the ledge yes",
                                               "SPEED 3 units a second", "FALL 0.3 s after leaving the ledge", "RAN along the camera's view",
                                               "LANDING cost (h - 2) x 12.5", "IDLE after the landing",
                                               "RELAX 10 s later", "JUMP", "JUMPED up and back",
                                               "NEW 'Player' in place, same share yes", "CENTRE the model's colour",
                                               "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
