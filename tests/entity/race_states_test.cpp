// The race states: the start countdown, the finish, a racer's repair and
// respawn, and the gameplay test runs.
#include "entity/race_flow_fixture.h"

namespace vk2::ai::test {
namespace {

using Lines = std::vector<std::string>;

// Steps of 0.05 s until the thread has moved past CountDown; the UI calls
// with the game time (from the countdown's start) at which they came.
std::vector<std::pair<float, std::string>> RunCountDown(GameplayRules& rules, const FlowCar& car, float& goAt) {
    std::vector<std::pair<float, std::string>> seen;
    const float start = GameClock::gameTime;
    // Minus one means the car has not been released yet; the first release overwrites it.
    goAt = -1.0f;
    EXPECT_EQ(rules.States().QueueStateById(GameplayState::kCountDown), StageResult::kQueued);
    // 120 steps cover 6 seconds, enough for the networked countdown, which ends about 5 seconds
    // in.
    for (int i = 0; i < 120; ++i) {
        GameClock::delta = 0.05f;
        rules.UpdateServer();
        // A free function cannot use the fixture's Calls, so the table is read here by hand. The
        // vector the lambda returns lives until the loop over it ends.
        for (const std::string& call : [&] {
                 std::vector<std::string> out;
                 ScriptDict calls;
                 if (ScriptDict::GetGlobalTable(calls, "calls"))
                     for (int k = 0; k < calls.GetLength(); ++k) {
                         const char* line = nullptr;
                         if (calls.GetStringAt(k, line)) out.push_back(line);
                     }
                 return out;
             }())
            seen.push_back({GameClock::gameTime - start, call});
        EXPECT_TRUE(g_scriptServer.ExecString("calls = {}", "test"));
        // Read after the update, because the car starts unbraked and the first update has to brake
        // it. Otherwise the release would be noted at time 0. Only the first release counts.
        if (goAt < 0.0f && !car.brake) goAt = GameClock::gameTime - start;
        // Time moves after the update here, unlike in Step, so the first update runs at exactly 0
        // and a call at step 20 is stamped 1.0.
        GameClock::gameTime += 0.05f;
    }
    return seen;
}

TEST_F(RaceFlowTest, CountDownLightsThenGoAndNetworkedOneSecondLater) {
    for (bool networked : {false, true}) {
        SCOPED_TRACE(networked ? "network game" : "single player");
        logic->isNetworkGame = networked;
        logic->isServer = networked;
        FlowCar* human = Racer(0);
        FlowCar* bot = Racer(2, true);
        // Both cars start with the opposite of what is expected at the end, so the checks below
        // cannot pass unless the countdown changed them.
        bot->ai = true;
        human->controlled = false;
        RecordingNetwork network;
        SetNetworkHooks(&network);
        float goAt = 0.0f;
        const auto seen = RunCountDown(*rules, *human, goAt);
        // Stage 0 handed each car to its driver, braked, AI off.
        const float offset = networked ? 1.0f : 0.0f;
        const std::vector<std::pair<float, std::string>> expected = {
            {1.0f + offset, "ShowHud"},        {1.0f + offset, "SvetophoreStart"}, {2.0f + offset, "SvetophoreNext"},
            {3.0f + offset, "SvetophoreNext"}, {4.0f + offset, "SvetophoreNext"},  {4.0f + offset, "SvetophoreHide"}};
        // The sizes must match before the loop below indexes both lists.
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            // The tolerance is just over half a step of 0.05, which absorbs float rounding but
            // rejects a call that comes one step early or late.
            EXPECT_NEAR(seen[i].first, expected[i].first, 0.026f) << seen[i].second;
            EXPECT_EQ(seen[i].second, expected[i].second);
        }
        // Reading the speech also clears the log, so the second pass starts with none of the first
        // pass's lines.
        EXPECT_EQ(Speech(), (Lines{"speech_one", "speech_two", "speech_three", "speech_go"}));
        EXPECT_NEAR(goAt, 4.0f + offset, 0.026f);
        EXPECT_TRUE(human->controlled);
        EXPECT_FALSE(bot->controlled);
        EXPECT_FALSE(bot->ai);  // the race's own Active turns the bots on
        EXPECT_FALSE(human->brake);
        EXPECT_FALSE(bot->brake);
        EXPECT_EQ(bot->throttle, 0.0f);
        // A server tells its clients of each light; single player sends nothing.
        EXPECT_EQ(network.announcements.size(), networked ? 4u : 0u);
        if (networked) EXPECT_EQ(network.announcements[3].value, 4.0f);
        // The recorder dies with this pass of the loop, so it is unhooked first.
        SetNetworkHooks(nullptr);
        // The next pass spawns "car0" and "car2" again, so both cars are marked removed and then
        // really deleted. The two pointers are dead after that.
        human->Remove();
        bot->Remove();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(RaceFlowTest, ReadyCheckWaitsForTheJoinersThenCountsDown) {
    logic->isNetworkGame = true;
    logic->isServer = true;
    FlowCar* car = Racer(0);
    // Set beforehand so that the clearing checked two steps later is a real change.
    logic->playerSlots[0].flags[kSlotFlagReady] = 1;
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kReadyCheck), StageResult::kQueued);
    Step(0.05f);
    EXPECT_TRUE(car->brake);
    EXPECT_FALSE(car->controlled);
    // Alone in the game: the local ready flag is cleared while it waits.
    Step(0.05f);
    EXPECT_EQ(logic->playerSlots[0].flags[kSlotFlagReady], 0);
    // Slot 1 is still joining while slot 3 is active. The local racer is no longer alone, yet the
    // check must hold until slot 1 reaches state 4.
    logic->playerSlots[1].state = 2;
    Racer(3);
    Step(0.05f);
    EXPECT_EQ(rules->States().QueueHead()->stateId, GameplayState::kReadyCheck);
    logic->playerSlots[1].state = 4;
    Step(0.05f);
    EXPECT_EQ(rules->States().QueueHead()->stateId, GameplayState::kCountDown);
    EXPECT_TRUE(car->controlled);

    // Single player skips the wait.
    logic->isNetworkGame = false;
    // The countdown from the first half is still queued and would stay at the head, so the queue
    // is emptied before the second half.
    rules->States().ClearStates();
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kReadyCheck), StageResult::kQueued);
    Step(0.05f);
    EXPECT_EQ(rules->States().QueueHead()->stateId, GameplayState::kCountDown);
}

TEST_F(RaceFlowTest, FinishNamesTheHighestSlotOnPlaceOneAndShowsTheFinalScreenLater) {
    FlowCar* local = Racer(0);
    Racer(3);
    Racer(6);
    // Slots 3 and 6 both hold place 1, which makes a tie; the announcement checked below has to
    // name slot 6.
    logic->playerSlots[3].kind = 1;
    logic->playerSlots[6].kind = 1;
    logic->playerSlots[0].kind = 3;
    // The stub also notes whether self is Profile.Career, so the test fails if the function is
    // called without its table.
    Run("Profile = { Career = { OnFinishLevel = function(self, name) finished = name; same = self == Profile.Career end } }");
    rules->SetCareerLevelName("career_03");
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kFinish), StageResult::kQueued);
    RecordingNetwork network;
    SetNetworkHooks(&network);
    // Set after the state was queued but before the first step, which is when the state runs and
    // reads them.
    logic->isNetworkGame = logic->isServer = true;
    logic->playerSlots[1].state = 4;
    Step(0.05f);
    EXPECT_TRUE(local->brake);
    EXPECT_FALSE(local->controlled);
    // Slot 6 won: this machine's racer (slot 0) lost.
    ASSERT_FALSE(network.announcements.empty());
    EXPECT_EQ(network.announcements[0].racer, 6);
    EXPECT_EQ(network.announcements[0].event, 3);
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById Game_over"}));
    EXPECT_EQ(rules->GetGpsTarget(), kNoEntity);
    // Racer 1 is remote: its client is told.
    ASSERT_EQ(network.targets.size(), 1u);
    EXPECT_EQ(network.targets[0], std::make_pair(1, kNoEntity));
    EXPECT_TRUE(Run("assert(finished == 'career_03' and same)"));
    // After the first step, 58 more make 2.9 seconds with nothing shown. Four more make 3.1, so
    // the screen comes about 3 seconds after the finish, with a margin for rounding on both sides.
    for (int i = 0; i < 58; ++i) Step(0.05f);
    EXPECT_TRUE(Calls().empty());
    for (int i = 0; i < 4; ++i) Step(0.05f);
    EXPECT_EQ(Calls(), (Lines{"ShowFinalScreen"}));
    EXPECT_EQ(rules->States().QueuedCount(), 0);
}

TEST_F(RaceFlowTest, RepairCountdownAnnouncesTheSecondsAndHandsTheCarBack) {
    FlowCar* car = Racer(0);
    // Before the race runs nothing is repaired.
    EXPECT_FALSE(rules->RequestRespawn(0));
    // Keep Active queued while the race runs (the base's ends at once).
    struct HoldActive : GameplayRules {
        StageHandler GetStateHandler(int id) override {
            return id == GameplayState::kActive ? static_cast<StageHandler>(&HoldActive::Hold)
                                                : GameplayRules::GetStateHandler(id);
        }
        int Hold(int&) { return StageResult::kWait; }
    };
    // The fixture's rules are replaced, and TearDown deletes the new object. The mode from SetUp
    // went with the old one, so it is set again.
    delete rules;
    rules = new HoldActive();
    rules->SetGameMode(1);
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kActive), StageResult::kQueued);
    EXPECT_FALSE(rules->RequestRespawn(5));  // no vehicle
    EXPECT_TRUE(rules->RequestRespawn(0));
    EXPECT_EQ(Speech(), (Lines{"speech_repairing"}));
    EXPECT_TRUE(car->brake);
    EXPECT_FALSE(car->controlled);
    // A second request while it runs: false and silent.
    EXPECT_FALSE(rules->PlayerWantRespawn(0));
    EXPECT_TRUE(Speech().empty());
    Lines shown;
    // The repair takes 3 seconds, or about 60 steps. The limit of 70 stops the loop if the car
    // never comes back.
    for (int i = 0; i < 70 && car->respawns == 0; ++i) {
        Step(0.05f);
        // Collecting after every step means a message repeated within its second would show up as
        // an extra line, so the check below proves that each is shown once.
        for (const std::string& c : Calls()) shown.push_back(c);
    }
    EXPECT_EQ(shown, (Lines{"ShowInfoTextById Repair_in_3_sec", "ShowInfoTextById Repair_in_2_sec",
                            "ShowInfoTextById Repair_in_1_sec"}));
    EXPECT_EQ(car->respawns, 1);
    EXPECT_EQ(car->restores, 1);
    EXPECT_EQ(car->health, 100.0f);
    EXPECT_FALSE(car->brake);
    EXPECT_TRUE(car->controlled);
    EXPECT_EQ(rules->GetRespawnCountdown(0), 0.0f);

    // sv_respawnTime 0: repaired at once, after the announcement.
    cvars::sv_respawnTime.SetFloat(0.0f);
    car->controlled = false;
    // No step follows this request, so the checks below see what happened inside the call itself.
    EXPECT_TRUE(rules->RequestRespawn(0));
    EXPECT_EQ(Speech(), (Lines{"speech_repairing"}));
    EXPECT_EQ(car->respawns, 2);
    EXPECT_TRUE(car->controlled);

    // A bot's car goes back to its AI.
    FlowCar* bot = Racer(4, true);
    bot->controlled = false;
    EXPECT_TRUE(rules->RequestRespawn(4));
    EXPECT_TRUE(bot->ai);
    EXPECT_FALSE(bot->controlled);
}

TEST_F(RaceFlowTest, LobbyRepairsAtOnceAndOutsideTheRaceTheCarStaysFrozen) {
    FlowCar* car = Racer(0);
    car->controlled = false;
    car->brake = true;
    // With no mode the request is granted although Active is not queued; in mode 1 the same
    // request is refused.
    rules->SetGameMode(kGameplayNone);
    EXPECT_TRUE(rules->RequestRespawn(0));
    EXPECT_TRUE(Speech().empty());
    EXPECT_EQ(car->respawns, 1);
    EXPECT_TRUE(car->controlled);
    EXPECT_FALSE(car->brake);
    // A race mode without Active queued: repaired, but frozen.
    rules->SetGameMode(1);
    // Calls the repair directly, since RequestRespawn would refuse before the race runs. The
    // second restore is this one, the first came from the lobby.
    rules->RespawnRacer(0);
    EXPECT_EQ(car->restores, 2);
    EXPECT_TRUE(car->brake);
    EXPECT_FALSE(car->controlled);
}

TEST_F(RaceFlowTest, TestRunsMoveOnAfterTheWaitOrTheirTime) {
    // An empty queue clears the flag and runs nothing.
    QueueTestGameplay("level_a", 1);
    StartNextTestGameplay();
    ASSERT_TRUE(IsGameplayTestRun());
    // Starting a test gameplay writes its map command to the buffer. It is cleared so that the
    // later checks see only what the next start adds.
    ClearCommandBuffer();
    StartNextTestGameplay();
    EXPECT_FALSE(IsGameplayTestRun());
    EXPECT_TRUE(CommandBuffer().empty());

    // A finished gameplay: the idle thread waits 5 s of real time, then the
    // next one starts.
    QueueTestGameplay("level_b", 2);
    QueueTestGameplay("level_c", 13);
    StartNextTestGameplay();
    ClearCommandBuffer();
    rules->StartGame();
    Step(0.05f);
    ASSERT_NE(rules->States().QueueHead(), nullptr);
    EXPECT_EQ(rules->States().QueueHead()->stateId, GameplayState::kAutotestWait);
    // 99 steps after the wait began make 4.95 seconds, so level_c is still queued. Four more make
    // 5.15 and start it.
    for (int i = 0; i < 99; ++i) Step(0.05f);
    EXPECT_EQ(GameplayTestQueue().size(), 1u);
    for (int i = 0; i < 4; ++i) Step(0.05f);
    EXPECT_TRUE(GameplayTestQueue().empty());
    EXPECT_EQ(CommandBuffer(), "map level_c\n");
    EXPECT_EQ(cvars::sv_gameMode.GetInt(), 13);

    // A gameplay whose thread never idles ends after test_gameplaysTime.
    QueueTestGameplay("level_d", 3);
    ClearCommandBuffer();
    cvars::test_gameplaysTime.SetFloat(2.0f);
    // Active never finishes, so the queue never runs empty and the idle wait cannot begin. Only
    // the time limit can end this run.
    struct NeverIdle : GameplayRules {
        StageHandler GetStateHandler(int id) override {
            return id == GameplayState::kActive ? static_cast<StageHandler>(&NeverIdle::Hold)
                                                : GameplayRules::GetStateHandler(id);
        }
        int Hold(int&) { return StageResult::kWait; }
    };
    NeverIdle busy;
    busy.SetGameMode(1);
    busy.StartGame();
    ASSERT_EQ(busy.States().QueueStateById(GameplayState::kActive), StageResult::kQueued);
    // Step would update the fixture's rules, so this loop drives the local ones. Only real time
    // moves, which shows that the limit does not depend on game time. 38 steps make 1.9 seconds,
    // under the limit of 2, and four more make 2.1.
    for (int i = 0; i < 38; ++i) {
        GameClock::realTime += 0.05f;
        busy.UpdateServer();
    }
    EXPECT_TRUE(CommandBuffer().empty());
    for (int i = 0; i < 4; ++i) {
        GameClock::realTime += 0.05f;
        busy.UpdateServer();
    }
    EXPECT_EQ(CommandBuffer(), "map level_d\n");
}

TEST_F(RaceFlowTest, AStateAtAStageItLacksFails) {
    struct AtStage : GameplayRules {
        int Run(int state, int stage) {
            // The handler takes the stage by reference and may change it, so it gets a copy of its
            // own.
            int s = stage;
            return (this->*GetStateHandler(state))(s);
        }
    } at;
    for (auto [state, stage] : {std::pair{GameplayState::kCountDown, 6}, {GameplayState::kReadyCheck, 2},
                                {GameplayState::kFinish, 2}, {GameplayState::kAutotestWait, 2}})
        EXPECT_EQ(at.Run(state, stage), StageResult::kFailed) << state;
    // Through the thread the failure is logged with the state and stage.
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kCountDown), StageResult::kQueued);
    // The queue shows its head only as const. The cast lets the test put the state at a stage it
    // lacks without running through the earlier ones.
    const_cast<detail::StateNode<GameplayRules::StageHandler>*>(rules->States().QueueHead())->stage = 6;
    // Cleared so that the single error counted below can only come from this step.
    m_log.Clear();
    Step(0.05f);
    ASSERT_EQ(m_log.Errors().size(), 1u);
    EXPECT_EQ(m_log.Errors()[0], "state 'CountDown' (stage: 6) failed for 'Gameplay'");
}

}  // namespace
}  // namespace vk2::ai::test
