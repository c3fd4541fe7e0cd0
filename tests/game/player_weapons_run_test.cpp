// The player character's pick-ups, weapon and crosshair in the running game
// (SDL off-screen, software GL, 320 x 240, 0.05 s steps), on a level the
// test writes: the bundled "Player", a damageable dummy before it, a
// health kit 3 units ahead and an ammunition box 7 units ahead. Its blows
// ("char_attack") take health from the dummy, which then goes. Lowered by
// the script method SetHealth to 50, the player walks over the kit and has
// 60, the kit gone; "give akm" puts a rifle with a full clip in its hand
// and ranged mode on; in ranged mode the crosshair's ticks brighten the
// pixels 21 px left and right of the centre; "char_attack" fires; the walk
// over the box fills the rifle reserve; "e_event Player Die" calls
// PostEffects.PlayerDeath and the player goes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "app/input/impulse_manager.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

constexpr const char* kDefs = R"(
Def.pw_dummy = { class = "BaseEntity", damageable = true, health = 100,
                 model = "models/objects/cocoon/cocoon",
                 physics = { solid_type = 2, mass = 500, material = "Body" } }
)";

// The death's post effect, as the bundled script would run it.
constexpr const char* kPostEffects = R"(
function PostEffects.PlayerDeath()
    PlayerDeathSeen = true
    return true
end
)";

// The player at the origin facing -z (the player camera looks that way);
// the kit and the box lie on its way. The dummy stands at its right
// shoulder, where the right hand's blows pass (the figure's swings reach
// up and back over the shoulder).
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="60 2 60"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 0"/>
  <Entity Name="dummy" Def="pw_dummy" Pos="0.7 0 0.9"/>
  <Entity Name="kit" Def="ItemHealthkit" Pos="0 0.2 -3"/>
  <Entity Name="box" Def="ItemAmmoBox" Pos="0 0.2 -7"/>
</EntityContainer>
<RelationshipTable>
  <Relationship entryIdx="2" entryVal="2"/>
  <Relationship entryIdx="64" entryVal="2"/>
</RelationshipTable></Scene>
)";

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }
ai::WeaponBase* Rifle() { return Player() ? ai::WeaponBase::Cast(Player()->RangedWeapon()) : nullptr; }

// The largest brightness (sum of the channels) gained over the tick's
// span of one row, centred at column x.
int TickGain(const std::vector<uint32_t>& without, int x, int y)
{
    auto sum = [](uint32_t p) { return int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255); };
    int best = -1000;
    for (int dx = -3; dx <= 3; ++dx) {
        const size_t i = size_t(y) * kWidth + size_t(std::clamp(x + dx, 0, kWidth - 1));
        if (i >= without.size() || i >= g_capture.pixels.size()) return -1000;
        best = std::max(best, sum(g_capture.pixels[i]) - sum(without[i]));
    }
    return best;
}

class PlayerWeaponsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        AppendToDataFile(root, "scripts/PostEffects.lua", kPostEffects);
        WriteWorkLevel(root, "player_weapons", "mainmenu/table", kScene);
    }
    std::string OutPath() const { return (root / "player_weapons.txt").string(); }
};

TEST_F(PlayerWeaponsRun, PicksUpHealsTakesARifleFiresRefillsAndDies)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "player_weapons"),
        [out]() {
            auto without = std::make_shared<std::vector<uint32_t>>();
            auto clip = std::make_shared<int>(0);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Player() || !Player()->m_standingOnCollision ||
                          !LevelEntity("kit"))
                          return false;
                      cvars::cam_mode.SetInt(6);
                      // The dummy is of a side the player's hates (the level's table).
                      LevelEntity("dummy")->ApplyRelationshipGroup(2);
                      return true;
                  }},
                 Frames(10),
                 // Blows, one request every few frames, until the dummy has lost
                 // what the slots' damage takes (at most 4 s).
                 {"blows", 80,
                  [n = std::make_shared<int>(0)] {
                      ai::BaseEntity* dummy = LevelEntity("dummy");
                      if (!dummy) return false;
                      if (dummy->GetHealth() < 100.0f && !Player()->m_isHitting) {
                          Reportf("PIX dummy %.0f after %d requests", dummy->GetHealth(), *n);
                          Reportf("DUMMY struck");
                          dummy->Remove();
                          return true;
                      }
                      if (++*n % 4 == 1) ExecuteCommandLine("char_attack");
                      if (*n % 10 == 0)
                          Reportf("PIX blows %d state %d combo %d hitting %d activity %d health %.0f at %.2f %.2f", *n,
                                  Player()->CurrentStateId(), Player()->m_hitInCombo, Player()->m_isHitting ? 1 : 0,
                                  Player()->GetCurrentActivity(), dummy->GetHealth(), Player()->GetPos().x,
                                  Player()->GetPos().z);
                      return false;
                  }},
                 Frames(5),
                 Do("lowered by the script",
                    [] {
                        LuaString("SystemGetGlobalObject('EntityContainer'):FindEntityByName('Player'):SetHealth(50)");
                        Reportf("HEALTH lowered %.0f", Player()->GetHealth());
                        ExecuteCommandLine("+char_move_fwd");
                    }),
                 {"over the kit", 200,
                  [] {
                      if (LevelEntity("kit")) return false;
                      ExecuteCommandLine("-char_move_fwd");
                      Reportf("HEALTH healed %.0f", Player()->GetHealth());
                      Reportf("KIT gone");
                      return true;
                  }},
                 Frames(20),
                 Do("give akm",
                    [] {
                        ExecuteCommandLine("give akm");
                        Reportf("RIFLE %s clip %d mode %s", Rifle() ? "held" : "missing",
                                Rifle() ? Rifle()->GetAmmoInClip() : -1, Player()->m_meleeMode ? "melee" : "ranged");
                    }),
                 // The human form comes, the weapon fades in.
                 Frames(40),
                 // Melee mode for a few frames hides the crosshair; nothing else
                 // of the picture changes.
                 Do("hidden", [] { Player()->m_meleeMode = true; }),
                 Frames(3),
                 Capture(g_capture, "without the crosshair",
                         [without] {
                             *without = g_capture.pixels;
                             Player()->m_meleeMode = false;
                         }),
                 Frames(3),
                 Capture(g_capture, "with the crosshair",
                         [without] {
                             const int cx = kWidth / 2, cy = kHeight / 2;
                             const int left = TickGain(*without, cx - 21, cy);
                             const int right = TickGain(*without, cx + 21 - 2, cy);
                             Reportf("PIX ticks %d %d", left, right);
                             Reportf("PIX control %u cam %d hidden %d drawn %d accuracy %.2f", GetControlMode(),
                                     cvars::cam_mode.GetInt(), Player()->HasFlag(ai::EntityFlags::kHidden) ? 1 : 0,
                                     ai::PlayerCharacter::s_crosshairAccuracySet ? 1 : 0,
                                     double(ai::PlayerCharacter::s_crosshairAccuracy));
                             Reportf("TICKS %s", left > 60 && right > 60 ? "bright" : "dark");
                         }),
                 Do("fire",
                    [clip] {
                        *clip = Rifle() ? Rifle()->GetAmmoInClip() : -1;
                        ExecuteCommandLine("char_attack");
                    }),
                 {"a shot", 100,
                  [clip] {
                      if (!Rifle() || Rifle()->GetAmmoInClip() >= *clip) {
                          ExecuteCommandLine("char_attack");
                          return false;
                      }
                      Reportf("FIRED");
                      Reportf("RESERVE before %d", Player()->m_ammo[ai::kAmmoRifle]);
                      ExecuteCommandLine("+char_move_fwd");
                      return true;
                  }},
                 {"over the box", 300,
                  [] {
                      if (LevelEntity("box")) return false;
                      ExecuteCommandLine("-char_move_fwd");
                      Reportf("RESERVE after %d", Player()->m_ammo[ai::kAmmoRifle]);
                      return true;
                  }},
                 Frames(10),
                 Do("die", [] { ExecuteCommandLine("e_event Player Die"); }),
                 {"gone", 100,
                  [] {
                      if (Player() && !Player()->IsRemoved()) return false;
                      Reportf("DEATH %s", LuaString("tostring(PlayerDeathSeen)").c_str());
                      return true;
                  }}})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"DUMMY struck", "HEALTH lowered 50", "HEALTH healed 60", "KIT gone",
                                               "RIFLE held clip 30 mode ranged", "TICKS bright", "FIRED",
                                               "RESERVE before 0", "RESERVE after 30", "DEATH true", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
