// The sentry gun and the disrupter in the running game, on a level the test
// writes (the ground, the player, the bundled defs and the actordata rigs):
// the gun placed folded stays so with the player before it until
// "e_event sentry ActivateGun" unfolds it; 1 s after the player is in its
// cone (20 degrees aside) its burst sound plays, its barrel points at him
// and his health falls; 1 s after he steps behind it the gun stops and its
// burst sound ends; there a disrupter facing him launches bolts that fly at
// him; nothing logs an error.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/disrupter_projectile.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/sentry_gun.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The bundled defs with short cues of the bundled sound project for the
// burst (a non-looping cue, played again while the gun fires), and a
// sturdier player so that the shots do not end the run.
constexpr const char* kDefs = R"(
local function with(base, keys)
    local t = {}
    for k, v in pairs(base) do t[k] = v end
    for k, v in pairs(keys) do t[k] = v end
    return t
end
Def.run_sentry = with(Def.SentryGun, { shoot_loop_sound = "vd/battle/hit", shoot_tail_sound = "vd/battle/block",
                                       activate_sound = "vd/ui/open", deactivate_sound = "vd/ui/close",
                                       shell_damage = 2 })
Def.run_disrupter = with(Def.Disrupter, {})
Def.Player.health = 1000
)";

// The gun (its pivot 1.15 over the ground) faces -z, the player 10 before it and 20 degrees
// aside (the rig's barrel follows the aim's pose parameters); the disrupter
// stands behind the gun facing +z, the way the player steps to. The
// monsters (group 2) and the player (group 1) are enemies.
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="80 2 80"/>
  <Entity Name="view" Def="CameraEntity" Pos="8 3 -14"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="3.6 0.05 -10" Relationship="1"/>
  <Entity Name="sentry" Def="run_sentry" Pos="0 1.15 0" Relationship="2" start_turned_off="1"/>
  <Entity Name="disrupter" Def="run_disrupter" Pos="1.5 0 2" Rot="0 1 0 0" Relationship="2"/>
</EntityContainer></Scene>
)";

ai::SentryGun* Gun() { return ai::SentryGun::Cast(LevelEntity("sentry")); }
ai::Disrupter* Emplacement() { return ai::Disrupter::Cast(LevelEntity("disrupter")); }
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }

struct Seen {
    float inCone = 0.0f;
    float health = 0.0f;
    float stepped = 0.0f;
};
Seen g_seen;

// A bolt of the disrupter's that flies at the player.
bool BoltAtThePlayer() {
    ai::EntityContainer* c = ai::GetEntityContainer();
    if (!c || !Player()) return false;
    for (int i = 0; i < c->Entities().Count(); ++i) {
        auto* bolt = ai::DisrupterProjectile::Cast(c->Entities().At(i));
        if (!bolt || bolt->IsRemoved() || bolt->GetOwner() != Emplacement()) continue;
        const Vec3 to = (Player()->GetCenter() - bolt->GetPos()).GetNormalized();
        if (bolt->GetDirection().Dot(to) > 0.95f) return true;
    }
    return false;
}

class SentryDisrupterRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        UseWaveOutput(root, BundledData(), (root / "out.wav").string());
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteWorkLevel(root, "sentry_run", "mainmenu/table", kScene);
    }
    std::string OutPath() const { return (root / "sentry_run.txt").string(); }
};

TEST_F(SentryDisrupterRun, TheFoldedGunUnfoldsFiresAtThePlayerInItsConeAndTheDisrupterBoltsFlyAtHim) {
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "sentry_run", "set npc_ignoreDormant 1; "),
        [out, conf = (root / "alsoft.conf").string()]() {
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            plat::SeedRandom(1);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Gun() || !Emplacement() || !Player()) return false;
                      ai::SentryGun* gun = Gun();
                      Reportf("FOLDED %s in the %s pose",
                              gun->GetCurrentStateId() == ai::SentryState::kInactive ? "inactive" : "active",
                              gun->GetCurrentActivity() == ai::SentryActivity::kClose ? "CLOSE" : "another");
                      return true;
                  }},
                 Frames(40),
                 {"still folded", 1,
                  [] {
                      ai::SentryGun* gun = Gun();
                      Reportf("STILL folded %s",
                              gun->GetCurrentStateId() == ai::SentryState::kInactive ? "yes" : "no");
                      g_seen.health = Player()->GetHealth();
                      return ExecuteCommandLine("e_event sentry ActivateGun");
                  }},
                 {"unfolded", 100,
                  [] {
                      if (Gun()->GetCurrentStateId() != ai::SentryState::kGuard) return false;
                      Reportf("UNFOLDED to its guard");
                      return true;
                  }},
                 {"the player in the cone", 100,
                  [] {
                      if (!Gun()->m_targetVisible) return false;
                      g_seen.inCone = GameClock::gameTime;
                      return true;
                  }},
                 {"the burst", 100,
                  [] {
                      if (!Gun()->IsSoundPlaying(ai::kSentryLoopChannel)) return false;
                      const float after = GameClock::gameTime - g_seen.inCone;
                      Reportf("BURST sound %s", after > 0.9f && after < 1.2f ? "1 s after" : "off time");
                      if (!(after > 0.9f && after < 1.2f)) Reportf("AFTER %.3f", double(after));
                      return true;
                  }},
                 {"the aim", 1,
                  [] {
                      ai::SentryGun* gun = Gun();
                      const Vec3 muzzle = gun->GetBoneTransform(gun->FindBone("joint7")).GetTranslation();
                      const Vec3 to = (Player()->GetCenter() - muzzle).GetNormalized();
                      const float dot = gun->m_curDir.Dot(to);
                      Reportf("AIM %s", dot > 0.995f ? "at the player" : "elsewhere");
                      if (!(dot > 0.995f)) Reportf("DOT %.4f yaw %.2f", double(dot), double(gun->m_curYaw));
                      return true;
                  }},
                 {"the health falls", 40,
                  [] {
                      if (!(Player()->GetHealth() < g_seen.health)) return false;
                      Reportf("HEALTH falls");
                      return true;
                  }},
                 {"step behind the gun", 1,
                  [] {
                      Player()->SetPosition({0.0f, 0.05f, 8.0f});
                      Player()->TeleportPhysics();
                      g_seen.stepped = GameClock::gameTime;
                      return true;
                  }},
                 {"the gun stops", 100,
                  [] {
                      // Game time: the grace second after the last sighting.
                      if (Gun()->m_shooting) return false;
                      const float after = GameClock::gameTime - g_seen.stepped;
                      Reportf("STOPS %s", after > 0.9f && after < 1.3f ? "1 s after" : "off time");
                      if (!(after > 0.9f && after < 1.3f)) Reportf("AFTER %.3f", double(after));
                      return true;
                  }},
                 {"the burst sound ends", 200,
                  [] {
                      // The cue plays out on the audio device's clock, which
                      // the fixed game steps do not follow: no timing here.
                      if (Gun()->IsSoundPlaying(ai::kSentryLoopChannel)) return false;
                      Reportf("SILENT");
                      return true;
                  }},
                 Frames(20),
                 {"still silent", 1,
                  [] {
                      Reportf("SILENT %s", Gun()->IsSoundPlaying(ai::kSentryLoopChannel) ? "no longer" : "still");
                      return true;
                  }},
                 {"a bolt", 200,
                  [] {
                      if (!BoltAtThePlayer()) return false;
                      Reportf("BOLT flies at the player");
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"FOLDED inactive in the CLOSE pose", "STILL folded yes",
                                        "UNFOLDED to its guard", "BURST sound 1 s after", "AIM at the player", "HEALTH falls",
                                        "STOPS 1 s after", "SILENT", "SILENT still", "BOLT flies at the player",
                                        "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
