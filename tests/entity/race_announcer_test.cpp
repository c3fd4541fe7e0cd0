// The race announcer: each event's messages and speech for this machine's
// views, and what a server sends its clients.
#include <cmath>
#include <limits>

#include "entity/race_flow_fixture.h"

namespace vk2::ai::test {
namespace {

using Lines = std::vector<std::string>;

// One announcement and all it may cause. The lists are compared whole, so an extra, missing or
// reordered line fails, and an empty list demands silence.
struct EventCase {
    const char* what;
    int event, racer;
    float value;
    Lines calls, speech;
};

TEST_F(RaceFlowTest, AnnouncerEventTable) {
    // Single view: the local racer is slot 0 and is viewed.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Racer 10 stands for no single slot: event 27 with 10 reaches the view, with rival 3 it does
    // not. Fractions are handled per event: a repair of 0.2 still shows 1, while gate 7.9 is
    // spoken as 7. NaN, infinity and 3e9 do not fit an int, so converting them would be undefined;
    // these cases must stay silent. The last five events produce nothing.
    const std::vector<EventCase> cases = {
        {"repair 3.0", 2, 0, 3.0f, {"ShowInfoTextById Repair_in_3_sec"}, {}},
        {"repair 5.5", 2, 0, 5.5f, {}, {}},
        {"repair 0.2", 2, 0, 0.2f, {"ShowInfoTextById Repair_in_1_sec"}, {}},
        {"repair of a rival", 2, 4, 1.0f, {}, {}},
        {"repairing", 1, 0, 0.0f, {}, {"speech_repairing"}},
        {"gate 31", 24, 0, 31.0f, {}, {"speech_gateWon"}},
        {"gate 0", 24, 0, 0.0f, {}, {"speech_gateWon"}},
        {"gate 7", 24, 0, 7.9f, {}, {"speech_gate7"}},
        {"gate NaN from a peer", 24, 0, nan, {}, {}},
        {"laps of every view", 27, 10, 2.0f, {"SetLapsCounterCurVal 2 0"}, {}},
        {"laps of a rival", 27, 3, 2.0f, {}, {}},
        {"laps shown", 26, 10, 3.0f, {"ShowLapsCounter 0", "SetLapsCounterMaxVal 3 0"}, {}},
        {"finish 2nd", 29, 0, 2.0f, {"ShowWowMsgById You_Finish_2 0", "ShowWowMsgById Rival_Finish_2 1"}, {}},
        {"finish 5th", 29, 0, 5.0f, {"ShowWowMsgById Rival_Finish_5 1"}, {}},
        {"finish too far", 29, 0, 3e9f, {}, {}},
        {"gates left", 32, 10, 4.0f, {"ShowInfoTextById Gates_Left_4"}, {}},
        {"gates left infinite", 32, 10, std::numeric_limits<float>::infinity(), {}, {}},
        {"won", 3, 0, 0.0f, {"ShowWowMsgById You_win"}, {"speech_youWin"}},
        {"lost", 12, 5, 0.0f, {"ShowWowMsgById Game_over"}, {"speech_gameOver"}},
        {"knocked out", 25, 0, 0.0f, {"ShowWowMsgById You_KnockedOut"}, {"speech_youWrecked"}},
        {"rival knocked out", 25, 2, 0.0f, {"ShowWowMsgById Rival_KnockedOut"}, {}},
        {"bonus", 13, 0, 0.0f, {}, {"speech_bonusWon"}},
        {"rival bonus", 14, 2, 0.0f, {}, {"speech_rivalGetBonus"}},
        {"lap", 7, 0, 0.0f, {"ShowWowMsgById New_Lap 0"}, {"speech_lapComplete"}},
        {"rival gate", 23, 3, 0.0f, {}, {"speech_rivalWinsGate"}},
        {"own gate", 23, 0, 0.0f, {}, {}},
        {"two left, leading", 31, 0, 4.0f, {"ShowWowMsgById Knock_Two_Left_You_Lead 0"}, {}},
        {"two left, second", 31, 4, 0.0f, {"ShowWowMsgById Knock_Two_Left_You_Second 0"}, {}},
        {"wheel", 28, 0, 0.0f, {"ShowWowMsgById Wheel_Broken 0"}, {"broken_wheel"}},
        {"bonus dropped", 34, 10, 0.0f, {"ShowInfoTextById Drop_Silver_Bonus"}, {}},
        {"final screen", 4, 10, 0.0f, {"ShowFinalScreen"}, {}},
        {"9", 9, 0, 1.0f, {}, {}},
        {"10", 10, 0, 1.0f, {}, {}},
        {"30", 30, 0, 1.0f, {}, {}},
        {"39", 39, 0, 1.0f, {}, {}},
        {"255", 255, 0, 1.0f, {}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        rules->PlayAnnouncement(c.event, c.racer, c.value);
        // Calls and Speech hand over what was recorded since they were last called and clear it,
        // so each case starts empty.
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Speech(), c.speech);
    }
}

TEST_F(RaceFlowTest, AnnouncerSplitScreenAndTheSpectatedRacer) {
    logic->splitScreen = true;
    // The trailing number of a call is the view it goes to. One event can give the views different
    // messages: when slot 1 wins, view 0 gets Game_over and view 1 You_win, but only one speech is
    // played for both.
    const std::vector<EventCase> cases = {
        {"laps of every view", 27, 10, 2.0f, {"SetLapsCounterCurVal 2 0", "SetLapsCounterCurVal 2 1"}, {}},
        {"laps of view 1", 27, 1, 2.0f, {"SetLapsCounterCurVal 2 1"}, {}},
        {"repair of view 1", 2, 1, 2.0f, {"ShowInfoTextById Repair_in_2_sec"}, {}},
        {"slot 1 won", 3, 1, 0.0f, {"ShowWowMsgById Game_over 0", "ShowWowMsgById You_win 1"}, {"speech_gameOver"}},
        {"lap of view 1", 8, 1, 0.0f, {"ShowWowMsgById Last_Lap 1"}, {"speech_lapComplete"}},
        {"finish of view 1", 29, 1, 1.0f, {"ShowWowMsgById Rival_Finish_1 0", "ShowWowMsgById You_Finish_1 1"}, {}},
        {"infected view 1", 15, 1, 0.0f, {"ShowWowMsgById Infected 1"}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        rules->PlayAnnouncement(c.event, c.racer, c.value);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Speech(), c.speech);
    }
    // Spectating an active racer makes it the viewed one.
    logic->splitScreen = false;
    logic->playerSlots[5].state = 4;
    logic->spectatorTarget = 5;
    rules->PlayAnnouncement(7, 5, 0.0f);
    // The message goes to view 0 although the racer is slot 5: the number is the view, not the
    // slot.
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById New_Lap 0"}));
    rules->PlayAnnouncement(7, 0, 0.0f);
    // The local racer's own lap is silent while another racer is being viewed.
    EXPECT_TRUE(Calls().empty());
    // A spectated slot that left the game leaves the view to the local racer.
    logic->playerSlots[5].state = 0;
    rules->PlayAnnouncement(7, 0, 0.0f);
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById New_Lap 0"}));
}

TEST_F(RaceFlowTest, WrongCheckpointKeepsQuietForSevenSecondsAfterACheckpointSpeech) {
    // The clock is set by hand, so the window is tested without waiting. The second try, at 56,
    // comes 6 seconds after the first and must be silent, with neither message nor speech.
    GameClock::gameTime = 50.0f;
    rules->PlayAnnouncement(6, 0, 0.0f);
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById Wrong_checkpoint 0"}));
    EXPECT_EQ(Speech(), (Lines{"speech_WrongCheckpoint"}));
    GameClock::gameTime = 56.0f;
    rules->PlayAnnouncement(6, 0, 0.0f);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Speech().empty());
    // A checkpoint restarts the window.
    GameClock::gameTime = 57.5f;
    rules->PlayAnnouncement(5, 0, 0.0f);
    EXPECT_EQ(Speech(), (Lines{"speech_checkpoint"}));
    // This is 14 seconds after the first warning but only 6.5 after the checkpoint at 57.5, so it
    // is the checkpoint that keeps it quiet.
    GameClock::gameTime = 64.0f;
    rules->PlayAnnouncement(6, 0, 0.0f);
    EXPECT_TRUE(Speech().empty());
    // 7.1 seconds after the checkpoint the warning speaks again. The silent try at 64.0 did not
    // restart the window, or this one would still fall inside it.
    GameClock::gameTime = 64.6f;
    rules->PlayAnnouncement(6, 0, 0.0f);
    EXPECT_EQ(Speech(), (Lines{"speech_WrongCheckpoint"}));
}

TEST_F(RaceFlowTest, FlagEventsTellTheHudAtOnce) {
    // Each pair is an event and the flag state the HUD must get. Events 18 and 20 share state 0,
    // so only their speech tells them apart.
    for (auto [event, state] : {std::pair{17, 2}, {19, 1}, {18, 0}, {20, 0}}) {
        bus.seen.clear();
        rules->PlayAnnouncement(event, 3, 0.0f);
        // Checked right after the call, with nothing else run in between, so the message must be
        // sent from inside PlayAnnouncement.
        ASSERT_EQ(bus.seen.size(), 1u) << event;
        EXPECT_EQ(bus.seen[0].id, 50032);
        EXPECT_EQ(bus.seen[0].a, state) << event;
    }
    // Speech was not read inside the loop, so the lines of all four events are here, in the loop's
    // order.
    EXPECT_EQ(Speech(), (Lines{"speech_flagSeized", "speech_flagStolen", "speech_flagLost", "speech_rivalReturnFlag"}));
}

TEST_F(RaceFlowTest, AnnounceGoesToTheClientsOnlyFromAServerAndAWheelOnlyHere) {
    RecordingNetwork network;
    SetNetworkHooks(&network);
    FlowCar* car = Racer(0);
    // Outside a network game the announcement is played here and nothing is sent.
    rules->Announce(0, 7, 1.5f);
    EXPECT_TRUE(network.announcements.empty());
    logic->isNetworkGame = logic->isServer = true;
    rules->Announce(0, 7, 1.5f);
    ASSERT_EQ(network.announcements.size(), 1u);
    EXPECT_EQ(network.announcements[0].racer, 0);
    EXPECT_EQ(network.announcements[0].event, 7);
    EXPECT_EQ(network.announcements[0].value, 1.5f);
    // Two equal lines: one from the offline call and one from the server's. A server plays what it
    // sends as well.
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById New_Lap 0", "ShowWowMsgById New_Lap 0"}));
    // A broken wheel of a racer's car is played here only.
    Speech();
    rules->AnnounceWheelBroken(car);
    // Without a car there is nothing to announce. The checks below still find one message and one
    // speech, both from the call before, and the network count stays at 1.
    rules->AnnounceWheelBroken(nullptr);
    EXPECT_EQ(network.announcements.size(), 1u);
    EXPECT_EQ(Calls(), (Lines{"ShowWowMsgById Wheel_Broken 0"}));
    EXPECT_EQ(Speech(), (Lines{"broken_wheel"}));
}

}  // namespace
}  // namespace vk2::ai::test
