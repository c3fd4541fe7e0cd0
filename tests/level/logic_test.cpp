// The logic entities: counter bounds, timer periods, one-shot and relay
// behaviour, branch tests, the HUD message, commands and scripts, and the
// world switches with their save image.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "level/logic_entities.h"
#include "entity/game_logic.h"
#include "level/logic_fixture.h"

namespace vk2::ai::test {
namespace {

using Strings = std::vector<std::string>;

// Exercises the logic entities by sending them actions and comparing what the recorder, the
// message bus, the log or the game logic shows afterwards. Most tests spawn an entity by its class
// name, wire its event lists to the recorder, run an action and then deliver the queue. Tests that
// depend on attribute defaults or on entities wired to each other read a small level text instead.
// The saved-game tests and the level change run on the fixture that writes real files and starts
// the whole game logic.
class LogicTest : public LogicPathsFixture {};

TEST_F(LogicTest, CounterFiresEachBoundOnceUntilTheValueLeavesIt) {
    auto* c = SpawnAs<LogicCounter>("LogicCounter", "counter");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_curValue, 0.0f);
    EXPECT_EQ(c->m_maxValue, 1.0f);
    EXPECT_EQ(c->m_minValue, -1.0f);
    Wire(c->m_onReachedMaxValue, "A");
    Wire(c->m_onChangedValue, "B");
    Wire(c->m_onReachedMinValue, "C");
    // One action, its parameter, the value afterwards and the events in the order they must
    // arrive; a bound's event comes before the changed event.
    struct Row {
        const char* action;
        const char* param;
        float value;
        Strings events;  // A max, B changed, C min
    };
    // The rows run in order on one counter that starts at 0 with the range -1 to 1. Adding 1 at 1
    // stays at 1 and does not fire the maximum again; only after a drop to 0 does it fire anew.
    // Multiplying -1 by 3 is held at -1. Lowering the maximum to -0.5 pulls the value down and
    // counts as reaching it. Dividing by 0 keeps the value but still fires the changed event. A
    // minimum of 2 above the maximum of 1 fires the minimum event and leaves 1.
    const Row rows[] = {
        {"Add", "1", 1.0f, {"A", "B"}},
        {"Add", "1", 1.0f, {"B"}},
        {"Substract", "1", 0.0f, {"B"}},
        {"Add", "1", 1.0f, {"A", "B"}},
        {"Substract", "2", -1.0f, {"C", "B"}},
        {"Multiply", "3", -1.0f, {"B"}},
        {"SetCurValue", "0", 0.0f, {"B"}},
        {"SetMaxValue", "-0.5", -0.5f, {"A", "B"}},
        {"SetMaxValue", "1", -0.5f, {"B"}},
        {"Divide", "0", -0.5f, {"B"}},
        {"Divide", "-0.5", 1.0f, {"A", "B"}},
        {"SetMinValue", "2", 1.0f, {"C", "B"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.param);
        m_recorder->notes.clear();
        LogCapture log;
        ASSERT_TRUE(Act(c, r.action, r.param));
        Deliver();
        EXPECT_FLOAT_EQ(c->m_curValue, r.value);
        EXPECT_EQ(m_recorder->Actions(), r.events);
        // The comparison works both ways: the error must be logged for the division by zero and
        // must be absent for the other rows.
        const bool byZero = std::string(r.action) == "Divide" && std::string(r.param) == "0";
        EXPECT_EQ(log.Has(LogLevel::ERROR, "Design error: divide by zero in LogicCounter 'counter'"), byZero);
    }
    // The events carry the action's activator and the counter as caller.
    ASSERT_FALSE(m_recorder->notes.empty());
    // These notes are left from the last row. The recorder is the activator because Act passes it
    // as such.
    EXPECT_EQ(m_recorder->notes[0].activator, "rec");
    EXPECT_EQ(m_recorder->notes[0].caller, "counter");
}

TEST_F(LogicTest, TimerFromALevelFiresEverySecondFromItsFirstUpdate) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="t" Def="LogicTimer" Pos="0 0 0">
        <ActionList Name="m_onTimer"><FireAction Target="rec" Action="A" TimesToFire="-1"/></ActionList>
      </Entity>)"));
    auto* t = static_cast<LogicTimer*>(m_container->GetEntityByName("t"));
    ASSERT_NE(t, nullptr);
    // The level text has no timeout, so this is the reading default.
    EXPECT_EQ(t->m_timeout, 1.0f);
    EXPECT_TRUE(t->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(t->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(t->HasFlag(EntityFlags::kNoPhysics));
    // Frames of 0.25 s: firings at the first update and then every 4 frames.
    std::vector<int> fired;
    for (int frame = 0; frame < 9; ++frame) {
        m_recorder->notes.clear();
        Step(0.25f);
        if (!m_recorder->notes.empty()) fired.push_back(frame);
    }
    // Four frames of 0.25 s make the 1 s period, and the first firing does not wait for one.
    EXPECT_EQ(fired, (std::vector<int>{0, 4, 8}));
    // Frame 8 fired, so the notes are not empty here. The timer names itself as activator.
    EXPECT_EQ(m_recorder->notes[0].activator, "t");
}

TEST_F(LogicTest, TimerDisableToggleAndForceFire) {
    auto* t = SpawnAs<LogicTimer>("LogicTimer", "t");
    t->m_timeout = 1.0f;
    Wire(t->m_onTimer, "A");
    int count = 0;
    // The frame indices it returns count from 0 in each call, so an expected {4} means four silent
    // frames since the last step outside the lambda.
    auto run = [&](int frames) {
        std::vector<int> at;
        for (int i = 0; i < frames; ++i) {
            m_recorder->notes.clear();
            Step(0.25f);
            if (!m_recorder->notes.empty()) at.push_back(i);
            count += static_cast<int>(m_recorder->notes.size());
        }
        return at;
    };
    EXPECT_EQ(run(2), (std::vector<int>{0}));
    Act(t, "Disable");
    EXPECT_FALSE(t->HasFlag(EntityFlags::kUpdating));
    // 8 frames are 2 s, two full periods, without a firing.
    EXPECT_TRUE(run(8).empty());
    // Forced while disabled: nothing.
    Act(t, "ForceFire");
    Deliver();
    EXPECT_TRUE(m_recorder->notes.empty());
    // Toggled back on: a full period first.
    Act(t, "Toggle");
    EXPECT_TRUE(t->HasFlag(EntityFlags::kUpdating));
    // A fresh timer fires in its first update, but one that is switched back on does not.
    EXPECT_EQ(run(8), (std::vector<int>{4}));
    // Forced while enabled: now, and the next one a full period later.
    m_recorder->notes.clear();
    Act(t, "ForceFire");
    Deliver();
    EXPECT_EQ(m_recorder->notes.size(), 1u);
    // The run before fired at index 4 of 8, so without the restart the next firing would be due at
    // index 0 here.
    EXPECT_EQ(run(5), (std::vector<int>{4}));
    // "Toggle" twice keeps it running.
    Act(t, "Toggle");
    Act(t, "Toggle");
    // Left alone, the timer would be due at index 3. Index 4 shows that switching it off and on
    // starts the period again.
    EXPECT_EQ(run(5), (std::vector<int>{4}));
    // A timeout of 0 fires in every update.
    Act(t, "SetTimeout", "0");
    EXPECT_EQ(run(3), (std::vector<int>{0, 1, 2}));
}

TEST_F(LogicTest, MapLoadFiresOnceAndIsGone) {
    auto* m = SpawnAs<LogicMapLoad>("LogicMapLoad", "onload");
    Wire(m->m_onLoad, "A");
    // The handle is kept to ask the container later whether the entity is gone, without touching
    // the pointer.
    const EntityHandle h = m->GetHandle();
    Step(0.05f);
    EXPECT_EQ(m_recorder->Actions(), Strings{"A"});
    EXPECT_EQ(m_recorder->notes[0].activator, "onload");
    // After the first frame the entity is marked as removed; the handle is checked two frames
    // later.
    EXPECT_TRUE(m->IsRemoved());
    Step(0.05f);
    Step(0.05f);
    EXPECT_EQ(m_container->GetEntity(h), nullptr);
    EXPECT_EQ(m_recorder->notes.size(), 1u);
}

TEST_F(LogicTest, RelayAnswersWhileEnabledAndOnceWithRemoveOnFire) {
    auto* r = SpawnAs<LogicRelay>("LogicRelay", "relay");
    Wire(r->m_onTrigger, "A");
    Act(r, "Disable");
    Act(r, "Trigger");
    Act(r, "Toggle");
    Act(r, "Trigger");
    // One delivery for all four actions. The trigger sent while disabled is dropped at once and
    // not kept for later, so a single A arrives.
    Deliver();
    EXPECT_EQ(m_recorder->Actions(), Strings{"A"});
    EXPECT_EQ(m_recorder->notes[0].activator, "rec");

    m_recorder->notes.clear();
    auto* once = SpawnAs<LogicRelay>("LogicRelay", "once");
    once->m_removeOnFire = true;
    Wire(once->m_onTrigger, "B");
    Act(once, "Trigger");
    // The second trigger comes in the same frame, before any deletion. The relay object still
    // exists then, and its removal mark has to be enough to silence it.
    Act(once, "Trigger");
    Deliver();
    EXPECT_EQ(m_recorder->Actions(), Strings{"B"});
    EXPECT_TRUE(once->IsRemoved());
}

TEST_F(LogicTest, BranchSetsTogglesAndTests) {
    auto* b = SpawnAs<LogicBranch>("LogicBranch", "branch");
    Wire(b->m_onTrue, "A");
    Wire(b->m_onFalse, "B");
    struct Row {
        const char* action;
        const char* param;
        bool value;
        Strings events;
    };
    // The rows share one branch, which starts out false, so ToggleTest makes it true and fires the
    // true event. The actions with Test in their name report the value as it is after any change;
    // plain SetValue and Toggle fire nothing. "2" counts as true, and an empty text reads as 0.
    const Row rows[] = {
        {"ToggleTest", nullptr, true, {"A"}},
        {"SetValue", "true", false, {}},  // text that is not a number reads as 0
        {"Test", nullptr, false, {"B"}},
        {"SetValueTest", "2", true, {"A"}},
        {"Toggle", nullptr, false, {}},
        {"SetValueTest", "", false, {"B"}},
        {"SetValue", "1", true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        m_recorder->notes.clear();
        Act(b, r.action, r.param);
        Deliver();
        EXPECT_EQ(b->m_value, r.value);
        EXPECT_EQ(m_recorder->Actions(), r.events);
    }
}

// Keeps a copy of each message it gets, so a test can look at them after the send has returned.
struct BusProbe : BusListener {
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    std::vector<BusMessage> got;
};

TEST_F(LogicTest, HudMessageSendsItsHandleAndScriptsReadTheText) {
    MessageBus* bus = CreateMessageBus();
    BusProbe probe;
    const int slot = bus->AddListener(&probe);
    // Subscribed to this one message, so the counts below hold HUD messages only.
    ASSERT_TRUE(bus->Subscribe(slot, LogicHudMessage::kMsgHudMessage));
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="hud" Def="LogicHudMessage" Pos="0 0 0" message="Hello there"
        message_mode="3"/><Entity Name="empty" Def="LogicHudMessage" Pos="0 0 0"/>)"));
    auto* hud = static_cast<LogicHudMessage*>(m_container->GetEntityByName("hud"));
    auto* empty = static_cast<LogicHudMessage*>(m_container->GetEntityByName("empty"));
    EXPECT_EQ(hud->m_timeToShow, 1.0f);  // the level file's reading default
    Act(hud, "ShowMessage");
    ASSERT_EQ(probe.got.size(), 1u);  // sent at once, not posted
    EXPECT_EQ(probe.got[0].id, 50024);
    // The message carries only the entity's handle, not the text. A receiver gets the text from
    // the entity, as the script below does.
    EXPECT_EQ(probe.got[0].a, static_cast<int32_t>(hud->GetHandle()));
    EXPECT_EQ(probe.got[0].b, 0);
    ASSERT_TRUE(Run("E = SystemGetGlobalObject('EntityContainer'):FindEntityByName('hud')"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(Show("E:GetMessage() .. ' ' .. E:GetTimeToShow() .. ' ' .. E:GetMessageMode()"), "Hello there 1 3");

    LogCapture log;
    Act(empty, "ShowMessage");
    // Still the one message from before: an empty text logs an error and sends nothing.
    EXPECT_EQ(probe.got.size(), 1u);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "LogicHudMessage: empty message for LogicHudMessage entity 'empty' (" +
                                             std::to_string(empty->GetHandle()) + ")"));
    // The probe is a local object, so it is taken off the bus before the bus goes away.
    bus->RemoveListener(slot);
    DestroyMessageBus();
}

TEST_F(LogicTest, ConsoleCommandScriptAndAutoSave) {
    // Static because the command's lambda captures nothing and could not reach a local variable.
    // It is cleared because it would keep its contents if the test were run again in the same
    // process.
    static std::vector<std::string> ran;
    ran.clear();
    ASSERT_NE(RegisterCommand("level_test_note", [](const CommandArgs& args) {
                  ran.push_back(args.Count() > 1 ? args[1] : "");
              }),
              nullptr);
    auto* cmd = SpawnAs<LogicConsoleCommand>("LogicConsoleCommand", "cmd");
    const int room = CommandBufferRoom();
    Act(cmd, "ExecCommand", "level_test_note first");
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));  // run at once
    // The same room as before means that the line was taken out of the buffer when it ran.
    EXPECT_EQ(CommandBufferRoom(), room);
    // A line that does not fit is dropped whole; the buffer still runs.
    Act(cmd, "ExecCommand", ("level_test_note " + std::string(70000, 'x')).c_str());
    // The count stays at 1: the command was not run with a shortened argument either.
    EXPECT_EQ(ran.size(), 1u);
    Act(cmd, "ExecCommand", "level_test_note second");
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

    auto* eval = SpawnAs<LogicEvalScript>("LogicEvalScript", "eval");
    Act(eval, "Eval", "evalResult = 6 * 7");
    EXPECT_EQ(Show("evalResult"), "42");
    {
        LogCapture log;
        // Does not parse as Lua. The error has to name the entity, so that a level's author can
        // find it.
        Act(eval, "Eval", "this is not lua");
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "LogicEvalScript (eval): ")) << log.All();
    }
    auto* save = SpawnAs<LogicAutoSave>("LogicAutoSave", "autosave");
    {
        LogCapture log;
        // No AutoSave function is defined yet, so the call fails with an error and the test goes
        // on.
        Act(save, "Save");
        EXPECT_TRUE(log.Contains(LogLevel::ERROR,
                                 "LogicAutoSave: failed to invoke AutoSave() script function (for LogicAutoSave "
                                 "'autosave'): "))
            << log.All();
    }
    ASSERT_TRUE(Run("autoSaves = 0\nfunction AutoSave() autoSaves = autoSaves + 1 end"));
    // A new capture, so the errors expected above do not count in the check that follows.
    LogCapture log;
    Act(save, "Save");
    EXPECT_EQ(Show("autoSaves"), "1");
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

TEST_F(LogicTest, ALevelWiresMapLoadToACommandAndACounterToTheHud) {
    static std::vector<std::string> ran;
    ran.clear();
    ASSERT_NE(RegisterCommand("level_test_chain", [](const CommandArgs& args) {
                  ran.push_back(args.Count() > 1 ? args[1] : "");
              }),
              nullptr);
    MessageBus* bus = CreateMessageBus();
    BusProbe probe;
    const int slot = bus->AddListener(&probe);
    ASSERT_TRUE(bus->Subscribe(slot, LogicHudMessage::kMsgHudMessage));
    // Loading fires two entries: one runs the command, the other adds 1 to the counter. The
    // counter has no max_value, so its maximum is 1 and a single addition reaches it, which makes
    // the HUD entity send its message.
    ASSERT_TRUE(ReadLevel(R"(
      <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
        <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="level_test_chain levelCam"/>
          <FireAction Target="count" Action="Add" Params="1"/></ActionList>
      </Entity>
      <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
      <Entity Name="count" Def="LogicCounter" Pos="0 0 0" min_value="0">
        <ActionList Name="m_onReachedMaxValue"><FireAction Target="hud" Action="ShowMessage"/></ActionList>
      </Entity>
      <Entity Name="hud" Def="LogicHudMessage" Pos="0 0 0" message="Counted"/>)"));
    auto* count = static_cast<LogicCounter*>(m_container->GetEntityByName("count"));
    ASSERT_NE(count, nullptr);
    // Three frames give the queued events time to pass from entity to entity. They also show that
    // nothing in the chain runs twice, since the checks below want exactly one of each.
    for (int i = 0; i < 3; ++i) Step(0.05f);
    EXPECT_EQ(ran, (std::vector<std::string>{"levelCam"}));
    EXPECT_EQ(count->m_curValue, 1.0f);
    ASSERT_EQ(probe.got.size(), 1u);
    EXPECT_EQ(probe.got[0].a, static_cast<int32_t>(m_container->GetEntityByName("hud")->GetHandle()));
    bus->RemoveListener(slot);
    DestroyMessageBus();
}

TEST_F(LogicTest, ChangeRelationshipSetsOneEntryAndRefusesUnsetGroups) {
    auto* c = SpawnAs<LogicChangeRelationship>("LogicChangeRelationship", "rel");
    EXPECT_EQ(c->m_group1, -1);
    {
        LogCapture log;
        // A copy of all 1024 values, 32 groups by 32, to prove that the refused action wrote
        // nowhere in the table.
        const std::vector<int32_t> before(m_table->Values(), m_table->Values() + 1024);
        Act(c, "SetEnemies");
        EXPECT_TRUE(log.Has(LogLevel::ERROR,
                            "LogicChangeRelationship: one of group is not specified. Group1: -1, group2: -1"));
        EXPECT_EQ(std::vector<int32_t>(m_table->Values(), m_table->Values() + 1024), before);
    }
    c->m_group1 = 2;
    c->m_group2 = 5;
    // Taken beforehand to show that the relation goes one way: setting 2 towards 5 must leave 5
    // towards 2 alone.
    const int32_t reverse = m_table->Get(5, 2);
    Act(c, "SetEnemies");
    // The stored values are 2 for enemies, 1 for neutral and 0 for friends.
    EXPECT_EQ(m_table->Get(2, 5), 2);
    EXPECT_EQ(m_table->Get(5, 2), reverse);
    Act(c, "SetNeutral");
    EXPECT_EQ(m_table->Get(2, 5), 1);
    Act(c, "SetFriends");
    EXPECT_EQ(m_table->Get(2, 5), 0);
    // Valid groups run from 0 to 31, so 32 is the first one past the end. The entry for 2 and 5
    // must keep the 0 from SetFriends.
    c->m_group2 = 32;
    LogCapture log;
    Act(c, "SetEnemies");
    EXPECT_EQ(m_table->Get(2, 5), 0);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Group1: 2, group2: 32"));
}

using LogicSaveTest = LogicPathsSaveFixture;

TEST_F(LogicSaveTest, CorpseManagerSwitchesForcedDissolvingAndTheSaveKeepsIt) {
    GameLogic* logic = Start(R"(<Entity Name="corpses" Def="LogicCorpseManager" Pos="0 0 0"/>)");
    BaseEntity* c = Named("corpses");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(logic->forcedDissolving);
    c->AcceptEvent("EnableForcedDissolving", nullptr, nullptr, Variant());
    EXPECT_TRUE(logic->forcedDissolving);
    c->AcceptEvent("DisableForcedDissolving", nullptr, nullptr, Variant());
    EXPECT_FALSE(logic->forcedDissolving);
    c->AcceptEvent("EnableForcedDissolving", nullptr, nullptr, Variant());
    ASSERT_TRUE(SaveAndLoad());
    EXPECT_TRUE(logic->forcedDissolving);
    // Set on the game logic directly and not through the entity. The second load must bring back
    // this false, so the value comes from the save and not from the last action the entity
    // received.
    logic->forcedDissolving = false;
    ASSERT_TRUE(SaveAndLoad());
    EXPECT_FALSE(logic->forcedDissolving);
}

TEST_F(LogicSaveTest, TimerAndCounterStateSurviveASavedGameAndTheRulesApplyAgain) {
    GameLogic* logic = Start(R"(<Entity Name="t" Def="LogicTimer" Pos="0 0 0" timeout="2" disabled="1"/>
        <Entity Name="c" Def="LogicCounter" Pos="0 0 0" max_value="3"/>
        <Entity Name="rules" Def="LogicLevelRules" Pos="0 0 0"/>)");
    EXPECT_FALSE(logic->zombieAutoRespawn);
    auto* c = static_cast<LogicCounter*>(Named("c"));
    ASSERT_NE(c, nullptr);
    Variant three;
    three.SetString("3");
    // Adding 3 to 0 reaches the max_value of 3 and sets the mark that is checked again after the
    // load.
    c->AcceptEvent("Add", nullptr, nullptr, three);
    EXPECT_TRUE(c->m_reachedMax);
    ASSERT_TRUE(SaveAndLoad());
    // Clearing the world set the switch back; loading the rules' entity
    // applies it again although no PostSpawn runs.
    EXPECT_FALSE(logic->zombieAutoRespawn);
    auto* t = static_cast<LogicTimer*>(Named("t"));
    // The old pointer belongs to the world that was cleared, so the counter is looked up again.
    c = static_cast<LogicCounter*>(Named("c"));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(t->m_disabled);
    EXPECT_EQ(t->m_timeout, 2.0f);
    EXPECT_EQ(c->m_curValue, 3.0f);
    // The mark has to be saved along with the value. Without it, the next change that leaves the
    // counter at 3 would fire the maximum event a second time.
    EXPECT_TRUE(c->m_reachedMax);
}

TEST_F(LogicTest, LevelRulesAppliesTheSwitchAtPostSpawnAndClearingRestoresIt) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="rules" Def="LogicLevelRules" Pos="0 0 0"/>)"));
    EXPECT_FALSE(m_logic->zombieAutoRespawn);  // absent attribute reads false
    m_logic->ClearWorld();
    // True is the state without any rules entity; clearing the world goes back to it.
    EXPECT_TRUE(m_logic->zombieAutoRespawn);
    auto* r = SpawnAs<LogicLevelRules>("LogicLevelRules", "rules2");
    // Spawned without a level node, the entity keeps its member default of true. The absent
    // attribute above read as false, so the two ways of creating it differ.
    EXPECT_TRUE(r->m_zombieAutoRespawn);
    ASSERT_TRUE(r->PostSpawn());
    EXPECT_TRUE(m_logic->zombieAutoRespawn);
}

TEST_F(LogicTest, DebugColoursAndTheBaseClass) {
    BaseEntity* base = m_container->SpawnEntityByDefName("LogicBase", "base");
    ASSERT_NE(base, nullptr);
    EXPECT_NE(LogicBase::Cast(base), nullptr);
    // LogicBase has no description of its own and answers with the BaseEntity one.
    EXPECT_EQ(base->GetClassDesc(), &BaseEntity::StaticClassDesc());
    EXPECT_FALSE(base->HasFlag(EntityFlags::kUpdating));
    auto* counter = SpawnAs<LogicCounter>("LogicCounter", "c");
    EXPECT_NE(LogicBase::Cast(counter), nullptr);
    // The recorder derives straight from BaseEntity, so the cast must give null and not a wrong
    // pointer.
    EXPECT_EQ(LogicBase::Cast(m_recorder), nullptr);
    EXPECT_FALSE(counter->HasFlag(EntityFlags::kUpdating));
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

TEST_F(LogicSaveTest, ChangeLevelFindsBareNamesNormalisesPathsAndRefusesMissingLevels) {
    Start(R"(<Entity Name="next" Def="LogicChangeLevel" Pos="0 0 0"/>)");
    auto* c = static_cast<LogicChangeLevel*>(Named("next"));
    ASSERT_NE(c, nullptr);
    // Uses the bus that is already there, if any, so the level change and the test look at the
    // same one.
    MessageBus* bus = GetMessageBus() ? GetMessageBus() : CreateMessageBus();
    struct Row {
        const char* name;
        const char* requested;  // null: nothing requested
        bool logged;
    };
    // A bare name is looked up and becomes the full path; a path is put in lower case with
    // backslashes. Both give the same request. An empty name does nothing and logs nothing, while
    // a missing level logs an error and requests nothing.
    const Row rows[] = {
        {"", nullptr, false},
        {"LV", "levels\\work\\lv\\lv", false},
        {"Levels/Work/LV/lv", "levels\\work\\lv\\lv", false},
        {"missing", nullptr, true},
        {"levels/work/missing", nullptr, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A marker that is no level name, so a row that requests nothing can be told from one that
        // sets the name again.
        cvars::cl_levelName.SetString("unset");
        // Two passes, so that messages posted while the first one runs get a pass as well before
        // the count is taken.
        bus->DispatchQueued();
        bus->DispatchQueued();
        const uint32_t pending = bus->PendingCount();
        c->m_nextLevelName = r.name;
        LogCapture log;
        c->AcceptEvent("ChangeLevel", nullptr, nullptr, Variant());
        EXPECT_EQ(std::string(cvars::cl_levelName.GetString()), r.requested ? r.requested : "unset");
        // An accepted request posts exactly one message and leaves it queued; a refused one posts
        // none.
        EXPECT_EQ(bus->PendingCount(), pending + (r.requested ? 1u : 0u));
        // The error shows the name as it was given, not the normalised path.
        EXPECT_EQ(log.Has(LogLevel::ERROR, std::string("Level '") + r.name + "' does not exist"), r.logged)
            << log.All();
    }
}

}  // namespace
}  // namespace vk2::ai::test
