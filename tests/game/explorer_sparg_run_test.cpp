// The explorer and the sparg in the running game, on a level the test
// writes (ground, the player, a fixed camera, the models of the actordata
// tool): a lone explorer walks to "ExplorePoint1" and scans it with the
// frame beam; an explorer put 6 units before the player, on screen,
// flashes it once (the test's PostEffects.StartBlind counts); a sparg
// placed invisible ("spawn_invisible") is not the enemy of a terminator
// that hates it and looks at it, until it is hit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/base_monster.h"
#include "ai/monsters/explorer.h"
#include "ai/monsters/sparg.h"
#include "app/clock/game_clock.h"
#include "entity/damage_info.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "particles/beam_system.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr const char* kDefs = R"(
Def.run_scanner = { class = "Explorer", model = "models/actors/explorer", health = 60, damageable = true,
                    relationship_group = 5, eye_bone = "eye", aware_dist = 20 }
Def.run_flasher = { class = "Explorer", model = "models/actors/explorer", health = 60, damageable = true,
                    relationship_group = 2, eye_bone = "eye", attack_dist = 1.8, aware_dist = 25,
                    sector_to_face = 90 }
Def.run_ghost = { class = "Sparg", model = "models/actors/sparg", health = 150, damageable = true,
                  relationship_group = 4, spawn_invisible = true }
Def.run_terminator = { class = "Terminator", model = "models/actors/terminator", health = 400, damageable = true,
                       relationship_group = 3, eye_offset = 2.0, attack_dist = 3, aware_dist = 40,
                       sector_to_face = 90, ranged_weapon = "TerminatorChainGun" }
Def.ExplorePoint = { class = "TagPoint" }
)";

// The test's blind: counted where the test reads it.
constexpr const char* kBlind = R"(
PostEffects.blinds = 0
function PostEffects.StartBlind()
    PostEffects.blinds = PostEffects.blinds + 1
end
)";

// The camera at z -12 looks along +z over the player (z -8) at the flasher
// (z -2, facing the player). The scanner and its point are 20 to the
// side; the terminator (hating the sparg's group 4, from group 3) stands
// 6 from the sparg at the other side, facing it. Groups 1 (the player) and
// 2 are enemies.
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/><Relationship entryIdx="100" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="160 2 160"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1 -12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 -8" Relationship="1"/>
  <Entity Name="flasher" Def="run_flasher" Pos="0 0.05 -2" Relationship="2"/>
  <Entity Name="scanner" Def="run_scanner" Pos="30 0.05 10" Relationship="5"/>
  <Entity Name="ExplorePoint1" Def="ExplorePoint" Pos="30 0 5"/>
  <Entity Name="terminator" Def="run_terminator" Pos="-40 0.05 20" Relationship="3"/>
  <Entity Name="ghost" Def="run_ghost" Pos="-40 0.05 14" Relationship="4" spawn_invisible="1"/>
</EntityContainer></Scene>
)";

ai::BaseMonster* MonsterNamed(const char* name) { return ai::BaseMonster::Cast(LevelEntity(name)); }

int Blinds() {
    ScriptDict effects;
    float n = -1.0f;
    if (ScriptDict::GetGlobalTable(effects, "PostEffects")) effects.GetFloat("blinds", n);
    return static_cast<int>(n);
}

struct Seen {
    float firstBlindAt = -1.0f;
    uint32_t beamsWhileScanning = 0;
    bool scanned = false;
    bool ghostTaken = false;
    float hitsFrom = 0.0f;
    int frames = 0;
};
Seen g_seen;

class ExplorerRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        AppendToDataFile(root, "scripts/PostEffects.lua", kBlind);
        WriteWorkLevel(root, "explorer_run", "mainmenu/table", kScene);
    }
};

TEST_F(ExplorerRun, ScanFlashAndGhost) {
    const std::string out = (root / "explorer_sparg_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "explorer_run", "set npc_ignoreDormant 1; "),
        [out]() {
            plat::SeedRandom(5);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !MonsterNamed("flasher") || !MonsterNamed("scanner") ||
                          !MonsterNamed("ghost") || !MonsterNamed("terminator"))
                          return false;
                      ai::Sparg* ghost = ai::Sparg::Cast(LevelEntity("ghost"));
                      Reportf("GHOST %s", ghost && ghost->m_invisibleVal == 1.0f ? "invisible" : "visible");
                      return true;
                  }},
                 // Up to 90 s: the flash, the scan, and the terminator that
                 // never takes the unseen sparg.
                 {"watch", 1800,
                  [] {
                      const float now = GameClock::gameTime;
                      if (g_seen.firstBlindAt < 0.0f && Blinds() > 0) g_seen.firstBlindAt = now;
                      auto* scanner = ai::Explorer::Cast(LevelEntity("scanner"));
                      if (scanner && scanner->m_scanning) {
                          g_seen.scanned = true;
                          // The level has no other beam: a batch of any kind
                          // was made to draw the scan's frame beam.
                          if (rend::BeamSystem* beams = rend::GetBeamSystem())
                              for (uint32_t kind = 0; kind < rend::kBeamKinds; ++kind)
                                  g_seen.beamsWhileScanning += beams->InstanceCount(kind);
                      }
                      ai::BaseMonster* terminator = MonsterNamed("terminator");
                      if (terminator && terminator->GetEnemy() == LevelEntity("ghost")) g_seen.ghostTaken = true;
                      // Done once the scan was seen and 8 s passed since the
                      // first blind (the cooldown is 10 s).
                      const bool done = g_seen.scanned && g_seen.beamsWhileScanning > 0 &&
                                        g_seen.firstBlindAt >= 0.0f && now - g_seen.firstBlindAt > 8.0f;
                      if (!done && ++g_seen.frames == 1750) {
                          auto* flasher = ai::Explorer::Cast(LevelEntity("flasher"));
                          Reportf("PIX scanner state %d at %.1f %.1f scanning %d beams %u point %d flags %x act %d",
                                  scanner->GetCurrentStateId(), double(scanner->GetPos().x),
                                  double(scanner->GetPos().z), int(g_seen.scanned), g_seen.beamsWhileScanning,
                                  scanner->m_exploreTarget, unsigned(scanner->m_flagsB),
                                  scanner->GetCurrentActivity());
                          Reportf("PIX flasher state %d enemy %d flags %x dist %.1f blinds %d", flasher->GetCurrentStateId(),
                                  flasher->m_enemy, unsigned(flasher->m_flagsC), double(flasher->m_distToEnemy2d),
                                  Blinds());
                      }
                      return done;
                  }},
                 {"report", 1,
                  [] {
                      Reportf("SCANNER %s", g_seen.scanned ? "scanned its point" : "never scanned");
                      Reportf("BEAMS %s", g_seen.beamsWhileScanning > 0 ? "drawn while scanning" : "none");
                      Reportf("BLINDS %d", Blinds());
                      Reportf("TERMINATOR %s", g_seen.ghostTaken ? "took the invisible sparg" : "ignored the sparg");
                      g_seen.hitsFrom = GameClock::gameTime;
                      return true;
                  }},
                 // The sparg is hit (1 a frame) until the terminator takes
                 // it, at most 10 s.
                 {"hit", 200,
                  [] {
                      ai::Sparg* ghost = ai::Sparg::Cast(LevelEntity("ghost"));
                      ai::BaseMonster* terminator = MonsterNamed("terminator");
                      if (!ghost || !terminator) return false;
                      if (terminator->GetEnemy() == ghost) {
                          Reportf("HIT SPARG taken by the terminator");
                          return true;
                      }
                      ai::DamageInfo hit;
                      hit.InitWithDirection({0, 0, 1}, ghost->GetCenter(), 1.0f, nullptr, nullptr,
                                            ai::DamageType::kBullet);
                      ghost->TakeDamage(hit);
                      return false;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"GHOST invisible", "SCANNER scanned its point", "BEAMS drawn while scanning",
                                        "BLINDS 1", "TERMINATOR ignored the sparg", "HIT SPARG taken by the terminator",
                                        "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
