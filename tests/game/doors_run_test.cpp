// Doors, levers, buttons and generators in the running game: on a level
// the test writes, "Use" on a lever opens a door through the lever's
// "OnUsed", and the door's "OnFullyOpen" (the frame command of its OPEN
// animation) shows a HUD message; a hit on a monster button switches a
// generator on, which runs its start-up into its working state.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/game_app.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "level/doors.h"
#include "level/generators.h"
#include "level/levers.h"
#include "level/logic_entities.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The lever's use opens the door; the door's full opening shows the HUD
// message; the button's press switches the generator on.
const char* const kScene = R"(<Scene><EntityContainer>
  <Entity Name="lever" Def="doors_run_lever" Pos="2 0 0">
    <ActionList Name="m_usedEvent"><FireAction Target="door" Action="Open"/></ActionList>
  </Entity>
  <Entity Name="door" Def="doors_run_door" Pos="0 0 -3">
    <ActionList Name="m_fullyOpen"><FireAction Target="hud" Action="ShowMessage"/></ActionList>
  </Entity>
  <Entity Name="hud" Def="LogicHudMessage" Pos="0 0 0" message="The door is open"/>
  <Entity Name="button" Def="doors_run_button" Pos="-2 1 0">
    <ActionList Name="m_activatedEvent"><FireAction Target="generator" Action="Activate"/></ActionList>
  </Entity>
  <Entity Name="generator" Def="doors_run_generator" Pos="0 0 3" usable="1"/>
</EntityContainer></Scene>
)";

// Writes a small level of its own into the test's data: two box models, four entity definitions
// and a scene that wires them together. The lever, the button and the generator share the
// "machine" model.
class DoorsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path models = root / "data" / "models" / "work";
        WriteSlidingBoxModel(models, "door", true);
        WriteSlidingBoxModel(models, "machine", false);
        // Appends to the bundled definitions instead of replacing them, so the rest of the game
        // still finds its own. The old text is read in full before the file is written.
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") +
                      "\nDef.doors_run_door = { class = \"SimpleDoor\", model = \"models/work/door\" }\n"
                      "Def.doors_run_lever = { class = \"SwitchLever\", model = \"models/work/machine\","
                      " physics = { solid_type = 2, static = true } }\n"
                      "Def.doors_run_button = { class = \"MonsterButton\", model = \"models/work/machine\" }\n"
                      "Def.doors_run_generator = { class = \"Generator\", model = \"models/work/machine\" }\n");
        // The map file is empty. The entities come from Scene.xml in the folder of the same name.
        WriteFile(root / "data" / "levels" / "work" / "doors.map", "");
        WriteFile(root / "data" / "levels" / "work" / "doors" / "Scene.xml", kScene);
    }
    std::string OutPath() const { return (root / "out.txt").string(); }
};

// What the bus listener saw, for the steps to read. The times are game time, and -1 marks an event
// that has not happened yet.
struct Seen {
    int hudMessages = 0;
    std::string hudText;
    float usedAt = -1.0f, shownAt = -1.0f;
};

TEST_F(DoorsRun, UsingTheLeverOpensTheDoorAndAButtonPressStartsTheGenerator)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"wait 1; map levels/work/doors\"",
        [out]() {
            // Held by the listener and the steps together, since both run long after this lambda
            // has returned.
            auto seen = std::make_shared<Seen>();
            const int slot = ListenToBus([seen](const BusMessage& m) {
                if (m.id != ai::LogicHudMessage::kMsgHudMessage) return;
                ++seen->hudMessages;
                seen->shownAt = GameClock::gameTime;
                ai::EntityContainer* c = ai::GetEntityContainer();
                // The message carries the handle of its sender. The text is read from that entity,
                // and "?" is kept when the handle does not lead to a HUD message, so the report
                // shows the mismatch.
                auto* hud = c ? dynamic_cast<ai::LogicHudMessage*>(c->GetEntity(ai::EntityHandle(m.a))) : nullptr;
                seen->hudText = hud ? hud->m_message : "?";
            });
            GetMessageBus()->Subscribe(slot, ai::LogicHudMessage::kMsgHudMessage);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      // Also waits for the lever, as the steps after this one look the entities up
                      // by name.
                      if (!logic || !logic->levelRunning || !LevelEntity("lever")) return false;
                      // A fixed step of 0.05 s makes the animation times below the same on a slow
                      // machine and a fast one: half a second is ten frames.
                      cvars::timer_fixedstep.SetInt(1);
                      cvars::timer_fixedvalue.SetFloat(0.05f);
                      return true;
                  }},
                 {"use the lever", 1,
                  [seen] {
                      auto* lever = dynamic_cast<ai::SwitchLever*>(LevelEntity("lever"));
                      auto* door = dynamic_cast<ai::SimpleDoor*>(LevelEntity("door"));
                      // Reported before the lever is used, so the line shows the door's state at
                      // rest. A state of -1 means that the door is missing or of another class.
                      Reportf("LEVER usable %s, DOOR state %d", lever && lever->HasFlag(ai::EntityFlags::kUsable)
                                                                    ? "yes" : "no",
                              door ? door->GetState() : -1);
                      // Taken before the event, so that the measured time includes the whole of
                      // the lever's own animation.
                      seen->usedAt = GameClock::gameTime;
                      // The result of the event is the result of the step, so a missing lever or a
                      // refused "Use" does not count as done.
                      return lever && lever->AcceptEvent("Use", nullptr, nullptr, ai::Variant{});
                  }},
                 {"the door open", 600,
                  [seen] {
                      auto* door = dynamic_cast<ai::SimpleDoor*>(LevelEntity("door"));
                      // Both are needed: the message is sent at 0.9 of the opening animation, so
                      // it can arrive while the door is still short of its open state.
                      return seen->hudMessages > 0 && door && door->GetState() == ai::SimpleDoor::kOpen;
                  }},
                 {"report the door", 1,
                  [seen] {
                      auto* lever = dynamic_cast<ai::SwitchLever*>(LevelEntity("lever"));
                      Reportf("HUD %d '%s'", seen->hudMessages, seen->hudText.c_str());
                      // OPEN of the lever (0.5 s), then the door's to 0.9 of
                      // its 0.5 s, with a few frames of hand-over.
                      const float took = seen->shownAt - seen->usedAt;
                      // The expected time is 0.5 + 0.9 * 0.5 = 0.95 s. The upper bound of 1.3
                      // leaves 0.35 s, seven fixed steps, for the hand-over from lever to door.
                      Reportf("SHOWN %s", took > 0.9f && took < 1.3f ? "after both animations" : "off time");
                      // Written only when the time is off. The extra line gives the measured value
                      // in the failure output.
                      if (!(took > 0.9f && took < 1.3f)) Reportf("TOOK %.2f", double(took));
                      Reportf("LEVER used %s", lever && lever->m_used ? "yes" : "no");
                      return true;
                  }},
                 {"press the button", 1,
                  [] {
                      ai::BaseEntity* button = LevelEntity("button");
                      if (!button) return false;
                      ai::DamageInfo hit;
                      hit.InitAtPoint(button->GetPos(), 5.0f, nullptr, nullptr, 0x4);
                      // The button is pressed by damage, not by "Use" as the lever is. Its
                      // activation event then reaches the generator through the scene's action
                      // list.
                      button->TakeDamage(hit);
                      return true;
                  }},
                 {"the generator working", 600,
                  [] {
                      auto* g = dynamic_cast<ai::Generator*>(LevelEntity("generator"));
                      // Waits for the glow to reach its full 2.0 as well as for the active state,
                      // so the report below describes a finished start-up.
                      return g && g->CurrentStateId() == ai::Generator::kStateActive && g->GetGlow() == 2.0f;
                  }},
                 {"report the generator", 1, [] {
                      auto* g = dynamic_cast<ai::Generator*>(LevelEntity("generator"));
                      auto* b = dynamic_cast<ai::MonsterButton*>(LevelEntity("button"));
                      // The generator needs no null check here, because the step before finishes
                      // only once it was found. The button was not part of that condition and is
                      // checked below.
                      Reportf("GENERATOR active %s, usable %s", g->m_active ? "yes" : "no",
                              g->HasFlag(ai::EntityFlags::kUsable) ? "yes" : "no");
                      Reportf("BUTTON closed %s", b && b->IsDisabled() ? "yes" : "no");
                      return true;
                  }}})();
        },
        300);
    // Read before the assertions, so that their failure messages can include it.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The whole list is compared, so a missing, extra or reordered line fails, including the
    // "TOOK" line of a badly timed door.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"LEVER usable yes, DOOR state 3", "HUD 1 'The door is open'",
                                        "SHOWN after both animations", "LEVER used yes",
                                        "GENERATOR active yes, usable yes", "BUTTON closed yes", "DONE"}))
        << log;
    // Searches both the process output and the game's log, line by line, so a failure names the
    // line that holds the error.
    for (const std::string& line : Lines(r.output + log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
