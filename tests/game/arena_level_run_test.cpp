// The arena "levels/work/arena" (written by tools/arenagen, its world graph
// linked by the build's headless run) in the running game: it loads with
// no error, the player at its start, one entity at least of every monster
// kind, and the graph loaded valid with linked nodes; a monster ordered
// after the player finds a route over the graph's nodes from room 2 out to
// the yard. With the graph file damaged or gone, the level still plays and
// its monsters stand, the log naming a damaged graph file once.
//
// The level also places the props, sounds and effects that other parts of
// the data bring (names shared in the arena's scene). While a prop's
// definition is not in the bundled data, the test's copy of the data gives
// it a stand-in (a sliding box for the door and the lever, a small body
// for the hanging lamp, a point for the others); while a sound is not, the
// error lines naming it are let through.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "ai/world_graph.h"
#include "entity/damage_info.h"
#include "level/doors.h"
#include "level/levers.h"
#include "level/logic_entities.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/game_logic.h"
#include "entity/traces.h"
#include "game_run.h"
#include "arena_run_helpers.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

const char* const kMonsterDefs[] = {"Soldier",   "Marauder",    "Kamikadze", "Hunter", "Terminator",
                                    "SentryGun", "Disrupter",   "Annihilator", "Colossus", "Surgeon",
                                    "Parasite",  "Explorer",    "Sparg",      "Gunner"};

// The props' definitions the arena's scene names.
const char* const kPropDefs[] = {"Arena_SkyDome", "Arena_Plant", "Arena_Bird",      "Arena_Door",  "Arena_Lever",
                                 "Arena_Valve",   "Arena_Button", "Arena_Generator", "Arena_Crate", "Arena_Lamp"};
// The sounds and soundscapes it names.
const char* const kSoundNames[] = {"vd/ambience/arena_wind", "vd/ambience/room_tone", "vd/level/machine_hum",
                                   "vd/level/thunder", "ArenaYard", "ArenaRooms"};

// Whether any file below the folder holds the text.
bool FolderMentions(const fs::path& folder, const std::string& text) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) return true;
    return false;
}

// The stand-ins for the props' definitions the bundled data lacks.
std::string PropStandIns(const fs::path& bundled) {
    std::string out = "\n-- Stand-ins of the arena test for props not yet in the data.\n";
    for (const char* name : kPropDefs) {
        if (FolderMentions(bundled / "gamedata" / "def", std::string("Def.") + name + " ")) continue;
        const std::string n = name;
        if (n == "Arena_SkyDome") out += "Def.Arena_SkyDome = { class = \"SkyDome\", model = \"models/chess/pawn\" }\n";
        else if (n == "Arena_Door") out += "Def.Arena_Door = { class = \"SimpleDoor\", model = \"models/work/arena_door\" }\n";
        else if (n == "Arena_Lever")
            out += "Def.Arena_Lever = { class = \"SwitchLever\", model = \"models/work/arena_machine\","
                   " physics = { solid_type = 2, static = true } }\n";
        else if (n == "Arena_Lamp")
            out += "Def.Arena_Lamp = { class = \"BaseEntity\", model = \"models/objects/items/grenade_box\","
                   " physics = { solid_type = 1, mass = 4 } }\n";
        else out += "Def." + n + " = { class = \"TagPoint\" }\n";
    }
    return out;
}

// The error lines of the run that name none of the sounds the bundled data
// still lacks.
std::vector<std::string> UnexpectedErrors(const std::string& text, const fs::path& bundled) {
    std::vector<std::string> absent;
    for (const char* name : kSoundNames) {
        bool present = FolderMentions(bundled / "sound", name);
#ifdef VK2_CHESS_DATA_DIR
        present = present || FolderMentions(fs::path(VK2_CHESS_DATA_DIR) / "sound", name);
#endif
        if (!present) absent.push_back(name);
    }
    std::vector<std::string> out;
    for (const std::string& line : Lines(text)) {
        if (line.find("[ERROR]") == std::string::npos) continue;
        bool shared = false;
        for (const std::string& name : absent) shared = shared || line.find(name) != std::string::npos;
        if (!shared) out.push_back(line);
    }
    return out;
}

ai::BaseMonster* Monster(const char* name) { return ArenaMonster(name); }

// The monsters of each kind standing in the level.
std::string MissingKinds() {
    std::string missing;
    ai::EntityContainer* c = ai::GetEntityContainer();
    for (const char* kind : kMonsterDefs) {
        bool found = false;
        for (int i = 0; c && i < c->Entities().Count() && !found; ++i) {
            ai::BaseEntity* e = c->Entities().At(i);
            const char* def = e && !e->IsRemoved() ? e->GetEntityDefName() : nullptr;
            found = def && std::string(def) == kind && ai::BaseMonster::Cast(e);
        }
        if (!found) missing += std::string(" ") + kind;
    }
    return missing;
}

struct Watch {
    float orderAt = 0.0f;
    Vec3 marauderAt;
};
Watch g_watch;

class ArenaLevelRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
#ifndef VK2_ARENA_DATA_DIR
        GTEST_SKIP() << "the build wrote no arena";
#else
        UseBundledSettings(320, 240);
        arena = VK2_ARENA_DATA_DIR;
        baseSources = ReadFile(root / "sources.txt");
        AppendToDataFile(root, "gamedata/def/level.lua", PropStandIns(BundledData()));
        WriteSlidingBoxModel(root / "data" / "models" / "work", "arena_door", true);
        WriteSlidingBoxModel(root / "data" / "models" / "work", "arena_machine", false);
        WriteFile(root / "sources.txt", baseSources + "\"" + arena.string() + "\"\n");
#endif
    }
    fs::path arena;
    std::string baseSources;
};

TEST_F(ArenaLevelRun, LoadsWithThePlayerEveryMonsterKindAndALinkedGraph) {
    const std::string out = (root / "arena_run.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
                      if (!logic || !logic->levelRunning || !player) return false;
                      const Vec3 at = player->GetPos();
                      const bool atStart = std::fabs(at.x) < 1.0f && std::fabs(at.z + 30.0f) < 1.0f;
                      Reportf("PLAYER %s", atStart ? "at the start" : "elsewhere");
                      if (!atStart) Reportf("PLAYER AT %.2f %.2f %.2f", double(at.x), double(at.y), double(at.z));
                      const std::string missing = MissingKinds();
                      Reportf("MONSTERS %s", missing.empty() ? "of every kind" : ("lacking" + missing).c_str());
                      ai::WorldGraph* graph = ai::GetWorldGraph();
                      const bool linked = graph && graph->valid && graph->nodes.size() > 100 && !graph->links.empty();
                      Reportf("GRAPH %s", linked ? "valid with linked nodes" : "unusable");
                      if (!linked && graph)
                          Reportf("GRAPH %zu nodes, %zu links, %s", graph->nodes.size(), graph->links.size(),
                                  graph->valid ? "valid" : "invalid");
                      // The building's west wall (x -18) stops a trace from
                      // the yard where it stands, not at the origin.
                      ai::TraceResult hit;
                      ai::TraceLine(nullptr, {-21.0f, 1.5f, 16.0f}, {-15.0f, 1.5f, 16.0f}, hit, 3, 0x10B3);
                      const bool wall = hit.count > 0 && std::fabs(hit.point.x + 18.2f) < 0.1f;
                      Reportf("WALL %s", wall ? "where it stands" : "missing");
                      if (!wall) Reportf("WALL hit %u at %.2f", hit.count, double(hit.point.x));
                      return true;
                  }},
                 Frames(10),
                 {"order", 1,
                  [] {
                      ai::BaseMonster* m = Monster("marauder");
                      if (!m) return Reportf("MARAUDER missing"), true;
                      g_watch.orderAt = GameClock::gameTime;
                      g_watch.marauderAt = m->GetPos();
                      return ExecuteCommandLine("e_event marauder ActivateMonster") &&
                             ExecuteCommandLine("e_event marauder IgnoreEnemies") &&
                             ExecuteCommandLine("e_event marauder ForceScriptRunTo Player");
                  }},
                 {"route", 400,
                  [] {
                      ai::BaseMonster* m = Monster("marauder");
                      if (!m) return true;
                      int graphPoints = 0;
                      bool outside = false;
                      for (uint32_t i = 0; i < m->m_route.count; ++i) {
                          if (m->m_route.points[i].node >= 0) ++graphPoints;
                          if (m->m_route.points[i].z < 10.0f) outside = true;
                      }
                      const bool found = graphPoints >= 3 && outside;
                      if (!found && GameClock::gameTime - g_watch.orderAt < 10.0f) return false;
                      Reportf("ROUTE %s", found ? "over the graph out to the yard" : "not found");
                      if (!found)
                          Reportf("ROUTE %u points, %d on the graph, flags %x", m->m_route.count, graphPoints,
                                  unsigned(m->m_flagsB));
                      return true;
                  }}})();
        },
        240);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"PLAYER at the start", "MONSTERS of every kind", "GRAPH valid with linked nodes",
                                        "WALL where it stands", "ROUTE over the graph out to the yard", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : UnexpectedErrors(r.output + log, BundledData())) ADD_FAILURE() << line;
}

// The level's wiring: lever_1 opens door_1 and the door's clip goes when it
// is fully open; the four monsters of room 2 killed, the counter opens
// exit_door and its clip goes too; the player walking through the squad's
// trigger has the three soldiers after it.
constexpr uint32_t kClipOff = 0x4;  // the clip's collisions-off bit of its physics flags
const char* const kRoomTwo[] = {"marauder", "hunter", "terminator", "gunner"};

bool DoorOpen(const char* name) {
    auto* door = dynamic_cast<ai::SimpleDoor*>(LevelEntity(name));
    return door && door->GetState() == ai::SimpleDoor::kOpen;
}
bool ClipOff(const char* name) {
    ai::BaseEntity* clip = LevelEntity(name);
    return clip && (clip->GetPhysicsFlags() & kClipOff);
}

TEST_F(ArenaLevelRun, TheLeverOpensDoorOneAndTheClearedRoomOpensTheExit) {
    const std::string out = (root / "arena_wiring.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !LevelEntity("lever_1")) return false;
                      Reportf("DOORS %s", !DoorOpen("door_1") && !DoorOpen("exit_door") && !ClipOff("door_1_clip") &&
                                                  !ClipOff("exit_door_clip")
                                              ? "closed"
                                              : "open at the start");
                      return LevelEntity("lever_1")->AcceptEvent("Use", nullptr, nullptr, ai::Variant{});
                  }},
                 {"door_1 open", 600,
                  [] {
                      if (!DoorOpen("door_1") || !ClipOff("door_1_clip")) return false;
                      Reportf("DOOR_1 open, its doorway clear; exit_door %s", DoorOpen("exit_door") ? "open" : "closed");
                      return true;
                  }},
                 {"clear room 2", 200,
                  [] {
                      // Blasts until each is dead (the terminator goes down
                      // at the first and dies of one while down).
                      int dead = 0;
                      for (const char* name : kRoomTwo) {
                          ai::BaseMonster* m = Monster(name);
                          if (!m || m->IsDead()) {
                              ++dead;
                              continue;
                          }
                          ai::DamageInfo hit;
                          hit.InitAtPoint(m->GetPos() + Vec3{0, 1, 0}, 100000.0f, nullptr, ai::PlayerCharacter::s_player,
                                          ai::DamageType::kExplosion);
                          m->TakeDamage(hit);
                      }
                      g_watch.orderAt = GameClock::gameTime;
                      return dead == 4;
                  }},
                 {"the exit open", 600,
                  [] {
                      const bool open = DoorOpen("exit_door") && ClipOff("exit_door_clip");
                      if (!open && GameClock::gameTime - g_watch.orderAt < 20.0f) return false;
                      int dead = 0;
                      for (const char* name : kRoomTwo) dead += !Monster(name) || Monster(name)->IsDead() ? 1 : 0;
                      Reportf("EXIT %s after %d of 4 died", open ? "open" : "closed", dead);
                      if (!open) {
                          auto* counter = dynamic_cast<ai::LogicCounter*>(LevelEntity("room_counter"));
                          Reportf("COUNTER %.1f, door %s", counter ? double(counter->m_curValue) : -1.0,
                                  DoorOpen("exit_door") ? "open" : "shut");
                          for (const char* name : kRoomTwo)
                              if (ai::BaseMonster* m = Monster(name))
                                  Reportf("%s health %.1f dead %d", name, double(m->GetHealth()), m->IsDead() ? 1 : 0);
                      }
                      return true;
                  }},
                 WalkThroughTheSquadTrigger("through the squad's trigger")})();
        },
        240);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"DOORS closed", "DOOR_1 open, its doorway clear; exit_door closed",
                                        "EXIT open after 4 of 4 died", "SQUAD of 3 after the player", "DONE"}))
        << ReadFile(out) << log;
}

// The level's graph file damaged (a cut binary) or gone: the level starts
// and the monsters stand where the level put them; a damaged file is named
// by one log line.
TEST_F(ArenaLevelRun, WithoutAUsableGraphTheMonstersStandAndTheLevelPlays) {
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        // A copy of the arena in the test's own data folder, the generated
        // one not mounted, with the graph files cut or removed.
        WriteFile(root / "sources.txt", baseSources);
        fs::copy(arena, root / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path level = root / "data" / "levels" / "work" / "arena";
        const std::string wgb = ReadFile(level / "worldgraph.wgb");
        ASSERT_GT(wgb.size(), 100u);
        fs::remove(level / "worldgraph.wga");
        if (damaged) WriteFile(level / "worldgraph.wgb", wgb.substr(0, 60));
        else fs::remove(level / "worldgraph.wgb");
        const std::string out = (root / "arena_nograph.txt").string();
        fs::remove(out);
        fs::remove(UserFolder() / "game.log");
        ChildResult r = Run(
            FixedStepLevelArgs(Sources(), "arena"),
            [out]() {
                StartSteps(
                    out,
                    {{"the level", 3000,
                      [] {
                          ai::GameLogic* logic = ai::GetGameLogic();
                          if (!logic || !logic->levelRunning || !ai::PlayerCharacter::s_player || !Monster("colossus"))
                              return false;
                          g_watch.marauderAt = Monster("colossus")->GetPos();
                          g_watch.orderAt = GameClock::gameTime;
                          ai::WorldGraph* graph = ai::GetWorldGraph();
                          Reportf("GRAPH %s", graph && graph->valid && !graph->links.empty() ? "usable" : "unusable");
                          return ExecuteCommandLine("e_event colossus ForceScriptRunTo Player");
                      }},
                     {"standing", 400,
                      [] {
                          if (GameClock::gameTime - g_watch.orderAt < 5.0f) return false;
                          ai::BaseMonster* m = Monster("colossus");
                          const Vec3 d = m ? m->GetPos() - g_watch.marauderAt : Vec3{};
                          const float moved = std::sqrt(d.x * d.x + d.z * d.z);
                          Reportf("COLOSSUS %s", m && moved < 1.0f ? "standing" : "moved");
                          if (!(m && moved < 1.0f)) Reportf("MOVED %.2f", double(moved));
                          ai::GameLogic* logic = ai::GetGameLogic();
                          Reportf("LEVEL %s", logic && logic->levelRunning ? "running" : "stopped");
                          return true;
                      }}})();
            },
            240);
        const std::string log = ReadFile(UserFolder() / "game.log");
        ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
        EXPECT_EQ(Lines(ReadFile(out)),
                  (std::vector<std::string>{"GRAPH unusable", "COLOSSUS standing", "LEVEL running", "DONE"}))
            << ReadFile(out) << log;
        // A damaged file is named once; a missing one at most once (the
        // level's graph loader passes it in silence today).
        int graphLines = 0;
        for (const std::string& line : Lines(log))
            if (line.find("worldgraph") != std::string::npos) ++graphLines;
        if (damaged) EXPECT_EQ(graphLines, 1) << log;
        else EXPECT_LE(graphLines, 1) << log;
    }
}

}  // namespace
}  // namespace vk2::game_test
