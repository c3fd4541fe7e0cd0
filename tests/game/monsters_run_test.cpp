// Monsters in the running game, on a level the test writes: the player and
// two monsters of a class of the test's own, seen through a camera entity.
// The near monster, turned toward the player, sees it for the first time
// (its event fires once) and makes it its enemy while its debug label is
// drawn; the far one, 40 units behind the camera, sleeps in STATE_IDLE 5 s
// into the level and wakes on the frame it comes within 30 units of the
// camera; the AI overlay counts both; "Die" through e_event fires the near
// one's OnDie and removes it; a saved and reloaded game keeps the far one's
// target memory.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/entity_classes.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The test's monster class: a BaseMonster that walks with its animation.
class RunMonster : public ai::BaseMonster {
public:
    // One record for the whole class. It starts without its base class; the test body fills in
    // parent before start-up.
    static ClassInfo s_classInfo;
    // Each instance carries the test's record, so the IsKindOf check in the first step can tell a
    // RunMonster from a plain BaseMonster.
    RunMonster() { SetClassInfo(&s_classInfo); }
    // MoveCharacter takes a displacement, not a speed: a velocity of 2 units per second over dt
    // 0.5 moves the monster 1 unit.
    void MoveByVelocity(const Vec3& velocity, float dt) override { MoveCharacter(velocity * dt, dt); }
};
// The name has to equal the class given in Def.run_monster, or the level's two monsters would not
// be made from this class.
ClassInfo RunMonster::s_classInfo("RunMonster", sizeof(RunMonster), &CreateClassInstance<RunMonster>,
                                  &DestroyClassInstance, nullptr);

// Added to the game's own definitions. The markers are bare entities whose only use is to vanish:
// an event that fires removes its marker, which a step can then observe.
constexpr const char* kDefs = R"(
Def.run_monster = { class = "RunMonster", health = 100, damageable = true, relationship_group = 2 }
Def.run_marker = { class = "BaseEntity" }
)";

// The camera entity at z -12 looks along +z at the near monster (at the
// origin, facing the camera); the player stands 10 behind the monster; the
// far monster is 40 behind the camera. The monsters (group 2) and the
// player (group 1) are enemies.
constexpr const char* kScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="120 2 120"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1 -12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 10" Relationship="1"/>
  <Entity Name="seen_marker" Def="run_marker" Pos="0 0 0"/>
  <Entity Name="died_marker" Def="run_marker" Pos="0 0 0"/>
  <Entity Name="near" Def="run_monster" Pos="0 0.05 0" Relationship="2">
    <ActionList Name="m_firstTimeSeePlayerEvent"><FireAction Target="seen_marker" Action="Remove"/></ActionList>
    <ActionList Name="m_diedEvent"><FireAction Target="died_marker" Action="Remove"/></ActionList>
  </Entity>
  <Entity Name="far" Def="run_monster" Pos="0 0.05 -52" Relationship="2"/>
</EntityContainer></Scene>
)";

constexpr int kWidth = 320, kHeight = 240;

// Looked up afresh in each step instead of being kept, because the death removes one monster and
// the load brings in the saved ones, so a held pointer could dangle.
ai::BaseMonster* MonsterNamed(const char* name) { return ai::BaseMonster::Cast(LevelEntity(name)); }
ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }

// The debug texts drawn since the last clear.
std::vector<std::string>& Texts() {
    // A local static is built on first use, so the list exists whenever the observer is first
    // called. The observer, TextSeen and the steps share it.
    static std::vector<std::string> texts;
    return texts;
}
// Receives each drawn text with its length. The characters are copied, as the list is read in
// later frames, and a null or empty text is dropped.
void ObserveText(float, float, const char* text, int count, uint32_t) {
    if (text && count > 0) Texts().emplace_back(text, size_t(count));
}
// Matches a part of a text, so whatever the overlay draws before or after the wanted words does
// not matter.
bool TextSeen(const std::string& what) {
    for (const std::string& t : Texts())
        if (t.find(what) != std::string::npos) return true;
    return false;
}

// What one step measures and a later one compares. The step lambdas capture nothing, so these
// values travel through a global.
struct Seen {
    // Game time at which the first step found the level running; negative until then.
    float levelAt = -1.0f;
    // Handle, time and position copied from the far monster's memory of the player before the
    // save, to be compared after the load.
    ai::EntityHandle player = ai::kNoEntity;
    float updateTime = 0.0f;
    Vec3 lastKnown;
};
Seen g_seen;

class MonstersRun : public GameRunTest {
protected:
    // The base set-up comes first because the lines after it write below root. The level name
    // written here must be the one the test passes to FixedStepLevelArgs.
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteWorkLevel(root, "monsters_run", "mainmenu/table", kScene);
    }
    // The steps write their report to this file and the test reads it back after the run, so both
    // sides must use the same path.
    std::string OutPath() const { return (root / "monsters_run.txt").string(); }
};

TEST_F(MonstersRun, SightDormancyOverlaysDeathAndASavedMemory) {
    const std::string out = OutPath();
    // The game runs as a child, so nothing it sets in this file's globals is relied on here; its
    // result is read from the exit code, the output, the report and the log.
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "monsters_run"),
        [out]() {
            // The class joins the entity records before the start-up
            // registers them (and reads the defs).
            ai::RegisterMonsterClasses();
            // The base class is linked before the record is appended, so the record is complete
            // when start-up comes to register it.
            RunMonster::s_classInfo.parent = ai::BaseMonster::s_record;
            ai::AppendEntityClassRecord(RunMonster::s_classInfo);
            DebugText::SetTextObserver(ObserveText);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      // Waits until the level runs and all three actors exist; later steps use the
                      // near and far monsters without checking them for null.
                      if (!logic || !logic->levelRunning || !Player() || !MonsterNamed("near") ||
                          !MonsterNamed("far"))
                          return false;
                      // Taken when this step first sees the level, which may be a little after it
                      // began, so the wait measured from here can come out shorter than 5 s.
                      g_seen.levelAt = GameClock::gameTime;
                      Reportf("MONSTERS of the test class %s",
                              MonsterNamed("near")->IsKindOf(RunMonster::s_classInfo) ? "yes" : "no");
                      return ExecuteCommandLine("set npc_drawDebugInfo 1") && ExecuteCommandLine("set npc_stat 1");
                  }},
                 {"the far one sleeps", 200,
                  [] {
                      ai::BaseMonster* far = MonsterNamed("far");
                      ai::BaseMonster* near = MonsterNamed("near");
                      if (!far->IsDormant()) return false;
                      const float after = GameClock::gameTime - g_seen.levelAt;
                      // The open window from 4.0 to 5.3 allows for that late start and for whole
                      // frames. With levelAt 1.0, sleep at 5.9 gives 4.9 and counts as "5 s",
                      // while sleep at 6.4 gives 5.4 and is "off time".
                      Reportf("DORMANT %s in %s, the near one %s", after > 4.0f && after < 5.3f ? "5 s" : "off time",
                              far->GetCurrentStateId() == ai::MonsterState::kIdle ? "STATE_IDLE" : "another state",
                              near->IsDormant() ? "asleep" : "awake");
                      // Written only outside the window. The expected report has no such line; it
                      // shows the measured time when the test fails.
                      if (!(after > 4.0f && after < 5.3f)) Reportf("AFTER %.3f", double(after));
                      // The player stands behind the near monster, so the bit must still be clear
                      // here. Otherwise the turn in the next step would prove nothing about first
                      // sight.
                      const bool unseen = !(near->m_memory & ai::MonsterMemory::kSeenPlayer);
                      Reportf("PLAYER behind the near one %s", unseen ? "unseen" : "seen");
                      return true;
                  }},
                 {"turn toward the player", 1, [] { return ExecuteCommandLine("e_event near ScriptRotateTo Player"); }},
                 {"first sight", 100,
                  [] {
                      ai::BaseMonster* near = MonsterNamed("near");
                      // The marker goes away only through the near monster's
                      // m_firstTimeSeePlayerEvent, so its absence shows that the event fired. The
                      // memory bit is then checked separately.
                      if (LevelEntity("seen_marker")) return false;
                      Reportf("FIRST SIGHT event %s", near->m_memory & ai::MonsterMemory::kSeenPlayer ? "fired"
                                                                                                   : "without sight");
                      return true;
                  }},
                 {"the enemy", 40,
                  [] {
                      ai::BaseMonster* near = MonsterNamed("near");
                      if (near->GetEnemy() != Player()) return false;
                      Reportf("ENEMY the player");
                      // Drops the texts gathered so far, so the overlay step judges only what is
                      // drawn from here on, after the monster has its enemy.
                      Texts().clear();
                      return true;
                  }},
                 Frames(3),
                 {"the overlays", 20,
                  [] {
                      ai::BaseMonster* near = MonsterNamed("near");
                      // The label is the handle, a colon and the name: handle 7 gives "7:near".
                      const std::string label = std::to_string(near->GetHandle()) + ":near";
                      // The colour code and the spaces are part of the text looked for, so a
                      // change to the overlay's layout must be repeated here. The total of 2
                      // includes the sleeping monster.
                      if (!TextSeen(label) || !TextSeen("^2Total NPC           : 2")) return false;
                      Reportf("LABEL and TOTAL drawn");
                      return true;
                  }},
                 {"bring the far one near", 1,
                  [] {
                      ai::BaseMonster* far = MonsterNamed("far");
                      const rend::Camera* camera = rend::GetActiveCamera();
                      if (!camera) return false;
                      // 29 units from the camera, still behind it.
                      far->SetPosition(camera->position + Vec3{0, -camera->position.y + 0.05f, -29});
                      return true;
                  }},
                 {"awake", 1,
                  [] {
                      if (MonsterNamed("far")->IsDormant()) return false;
                      Reportf("AWAKE the next frame");
                      // Gives the far monster an enemy by command, so that its target memory has
                      // an entry for the player to save.
                      return ExecuteCommandLine("e_event far SetEnemy Player");
                  }},
                 Frames(2),
                 {"remember", 1,
                  [] {
                      ai::BaseMonster* far = MonsterNamed("far");
                      const ai::TargetEntry* e = far->m_targetMemory.GetEntry(Player());
                      // Without an entry the step still ends, but "Die" is not sent and the added
                      // line is not in the expected report, so the test fails with the cause on
                      // record.
                      if (!e) {
                          Reportf("FAR remembers nothing");
                          return true;
                      }
                      // Copied by value, since the load step clears the memory that e points into.
                      g_seen.player = Player()->GetHandle();
                      g_seen.updateTime = e->updateTime;
                      g_seen.lastKnown = e->lastKnownPos;
                      return ExecuteCommandLine("e_event near Die");
                  }},
                 {"died", 20,
                  [] {
                      // Both must be gone: the marker shows that m_diedEvent fired, the missing
                      // entity that the monster was removed.
                      if (LevelEntity("near") || LevelEntity("died_marker")) return false;
                      Reportf("DIED: OnDie fired and the monster removed");
                      return true;
                  }},
                 Frames(2),
                 {"save", 1, [] { return ExecuteCommandLine("testSave monsters_run"); }},
                 Frames(5),
                 {"load", 1,
                  [] {
                      // Forgotten here: only the saved game can bring it back.
                      MonsterNamed("far")->m_targetMemory.Clear();
                      return ExecuteCommandLine("testLoad monsters_run");
                  }},
                 {"loaded", 400,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::BaseMonster* far = MonsterNamed("far");
                      // Just after the load command the old level may still be running with its
                      // far monster. Its memory was cleared, so a filled one is the sign that the
                      // saved state has arrived.
                      if (!logic || !logic->levelRunning || !far || far->m_targetMemory.Count() == 0 || !Player())
                          return false;
                      const ai::TargetEntry* e = far->m_targetMemory.GetEntry(Player());
                      // Kept means exactly one entry, for the same player handle, with time and
                      // position within 0.001 of the values noted before the save.
                      const bool same = e && far->m_targetMemory.Count() == 1 && e->entity == g_seen.player &&
                                        std::fabs(e->updateTime - g_seen.updateTime) < 1e-3f &&
                                        (e->lastKnownPos - g_seen.lastKnown).Length() < 1e-3f;
                      // The near monster died before the save, so the loaded level must not bring
                      // it back.
                      Reportf("LOADED memory %s, the near one %s", same ? "kept" : "changed",
                              LevelEntity("near") ? "back" : "gone");
                      if (!same)
                          Reportf("COUNT %u", far->m_targetMemory.Count());
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // A failed run stops the test here with the report, output and log attached, since comparing a
    // half-written report would add nothing.
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The whole report must match in order and number, so any extra diagnostic line, such as AFTER
    // or COUNT, also fails the test.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"MONSTERS of the test class yes",
                                        "DORMANT 5 s in STATE_IDLE, the near one awake",
                                        "PLAYER behind the near one unseen", "FIRST SIGHT event fired",
                                        "ENEMY the player", "LABEL and TOTAL drawn", "AWAKE the next frame",
                                        "DIED: OnDie fired and the monster removed",
                                        "LOADED memory kept, the near one gone", "DONE"}))
        << ReadFile(out) << log;
    // An error logged during the run fails the test even when every step passed, and is shown by
    // its own line.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
