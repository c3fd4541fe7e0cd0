// The save state machine's frame step: its queue, and the deferred warning
// of a content package that failed to load, shown once no box is open and
// no state is running.
#include "entity/save_state_machine.h"

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/kernel/message_bus.h"
#include "entity/warning_message.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

class SaveStateMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_scriptServer.Init());
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        // The UI scripts' box: each call answers a new box id and is counted.
        ASSERT_TRUE(g_scriptServer.ExecString(
            "__shown = {} __removed = {} __next = 10 "
            "UI = { ShowErrorMessage = function(title, text, buttons) "
            "  __next = __next + 1 __shown[#__shown + 1] = title .. ' ' .. text .. ' ' .. buttons return __next end, "
            "  RemoveUiObj = function(id) __removed[#__removed + 1] = id end }",
            "test"));
        SaveStateMachine::Init();
        SaveStateMachine::contentLoadFailed = false;
        GameClock::gameTime = 1.0f;
    }
    void TearDown() override
    {
        SaveStateMachine::Shutdown();
        SaveStateMachine::ClearStateFunctions();
        SaveStateMachine::contentLoadFailed = false;
        ResetErrorMessage();
        if (m_bus) DestroyMessageBus();
        g_scriptServer.Shutdown();
        GameClock::gameTime = 0.0f;
    }
    int Shown()
    {
        int n = -1;
        g_scriptServer.ExecString("__count = #__shown", "test");
        g_scriptServer.Globals().GetInt("__count", n);
        return n;
    }
    MessageBus* m_bus = nullptr;
};

TEST_F(SaveStateMachineTest, NothingQueuedAndNothingFailedDoesNothing)
{
    SaveStateMachine::Update();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(ShownErrorMessage(), -1);
    EXPECT_EQ(SaveStateMachine::GetThread().QueuedCount(), 0);
}

TEST_F(SaveStateMachineTest, TheWarningWaitsForARunningStateThenShowsOnce)
{
    int waits = 5;
    ASSERT_TRUE(SaveStateMachine::SetStateFunction(7, [&](int&) { return waits-- > 0 ? 4 : 0; }));
    ASSERT_EQ(SaveStateMachine::QueueState(7), 2);
    SaveStateMachine::contentLoadFailed = true;
    for (int frame = 0; frame < 5; ++frame) {
        SaveStateMachine::Update();
        EXPECT_EQ(Shown(), 0) << frame;
    }
    SaveStateMachine::Update();  // the state finishes: the warning goes up
    EXPECT_EQ(Shown(), 1);
    EXPECT_FALSE(SaveStateMachine::contentLoadFailed);
    const char* text = nullptr;
    g_scriptServer.ExecString("__first = __shown[1]", "test");
    ASSERT_TRUE(g_scriptServer.Globals().GetString("__first", text));
    EXPECT_STREQ(text, "Warning_Title WARNING_DLC_LOAD_FAILED 1");
    SaveStateMachine::Update();
    EXPECT_EQ(Shown(), 1);
}

TEST_F(SaveStateMachineTest, AnOpenBoxHoldsTheWarningUntilItCloses)
{
    ASSERT_TRUE(ShowErrorMessage("OTHER", true));
    const int box = ShownErrorMessage();
    ASSERT_EQ(box, 11);
    SaveStateMachine::contentLoadFailed = true;
    SaveStateMachine::Update();
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(SaveStateMachine::contentLoadFailed);
    // A close of another box changes nothing; of this one lets the warning up.
    GetMessageBus()->Send(BusMessage{kMsgUiBoxClosed, 0, box + 5});
    EXPECT_EQ(ShownErrorMessage(), box);
    GetMessageBus()->Send(BusMessage{kMsgUiBoxClosed, 0, box});
    EXPECT_EQ(ShownErrorMessage(), -1);
    SaveStateMachine::Update();
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(ShownErrorMessage(), 12);
    // Showing another box removes the one shown.
    ASSERT_TRUE(ShowErrorMessage("THIRD", false));
    int removed = 0;
    g_scriptServer.ExecString("__r = __removed[1]", "test");
    ASSERT_TRUE(g_scriptServer.Globals().GetInt("__r", removed));
    EXPECT_EQ(removed, 12);
}

TEST_F(SaveStateMachineTest, AFailingStateIsLoggedUnderTheMachinesName)
{
    ASSERT_TRUE(SaveStateMachine::SetStateFunction(3, [](int&) { return 1; }));
    ASSERT_EQ(SaveStateMachine::QueueState(3), 2);
    test::LogCapture log;
    SaveStateMachine::Update();
    EXPECT_TRUE(log.Contains("(stage: 0) failed for 'SaveStateMachine'")) << log.All();
    SaveStateMachine::Update();  // the failed state stays; it fails again
    EXPECT_EQ(log.Count(kLogMaskAll, "failed for 'SaveStateMachine'"), 2);
    EXPECT_EQ(SaveStateMachine::QueueState(99), 1);  // no function for that id
}

}  // namespace
}  // namespace vk2::ai
