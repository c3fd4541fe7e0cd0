/*
 * Runs the main loop on a fresh message bus and compares the message ids that a listener records.
 * Listeners steer the loop from inside: a posted message waits for a later dispatch, while a sent
 * one is delivered at once. Bus, clock and event source are global, so the fixture replaces them
 * before each test and restores usable ones afterwards.
 */
#include <gtest/gtest.h>

#include "core/kernel/kernel_clock.h"
#include "core/kernel/main_loop.h"
#include "core/kernel/message_bus.h"
#include "recording_listener.h"

namespace vk2 {
namespace {

using kernel_test::RecordingListener;
using Ids = std::vector<int32_t>;

uint64_t g_fakeCounter = 0;
// Each reading moves time on by 1000 ticks, 1 ms at this frequency, so frames take time without
// any waiting.
uint64_t ReadFake() { return g_fakeCounter += 1000; }
uint64_t FakeFrequency() { return 1000000; }

// Each test runs the loop on a fresh kernel bus with a fake counter.
class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DestroyMessageBus();
        bus = CreateMessageBus();
        SetCounterSource(CounterSource{ReadFake, FakeFrequency});
        StartFrameClock();
    }
    void TearDown() override
    {
        SetEventSource(nullptr);
        DestroyMessageBus();
        // Leaves an empty bus behind for whichever test runs next.
        CreateMessageBus();
        ResetCounterSource();
        StartFrameClock();
    }
    // Adds an enabled listener.
    int Add(RecordingListener& r)
    {
        int slot = bus->AddListener(&r);
        bus->EnableListener(slot, true);
        return slot;
    }
    MessageBus* bus = nullptr;
};

TEST_F(MainLoopTest, FrameThatReceivesQuitFinishesWithItsTick)
{
    RecordingListener r;
    int slot = Add(r);
    // Start, tick and exit arrive without a subscription, but quit has to be asked for.
    bus->Subscribe(slot, kMsgQuit);
    int ticks = 0;
    r.action = [&](const BusMessage& m) {
        // Posted during the third tick, so the quit is dispatched in the fourth frame.
        if (m.id == kMsgTick && ++ticks == 3)
            bus->Post(BusMessage{kMsgQuit, 0, 0});
    };
    // The test compares a difference, so it does not depend on where the count stood before.
    uint32_t framesBefore = GetKernelClock().frameCount;
    EXPECT_EQ(RunMainLoop(), 0);
    // start, three ticks, the fourth frame dispatches 101 and still ticks, exit.
    EXPECT_EQ(r.ids, (Ids{kMsgStart, kMsgTick, kMsgTick, kMsgTick, kMsgQuit, kMsgTick, kMsgExit}));
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetKernelClock().frameCount - framesBefore, 4u);
}

TEST_F(MainLoopTest, QuitBeforeTheLoopBroadcastsNothing)
{
    RecordingListener r;
    Add(r);
    // Sent, not posted, so the request is already in force when the loop starts and not even the
    // start message goes out.
    bus->Send(BusMessage{kMsgQuit, 0, 0});
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_TRUE(r.ids.empty());
}

TEST_F(MainLoopTest, PausedLoopDispatchesPostsButDoesNotTick)
{
    RecordingListener r;
    int slot = Add(r);
    bus->Subscribe(slot, 600);
    int received = 0;
    r.action = [&](const BusMessage& m) {
        if (m.id == kMsgTick) {
            PauseMainLoop();
            bus->Post(BusMessage{600, 0, 0});
        } else if (m.id == 600) {
            // The first two arrivals post another 600 and the third posts the quit, giving three
            // in all with no tick between them. The quit itself is not recorded because the
            // listener never subscribed to it.
            if (++received < 3)
                bus->Post(BusMessage{600, received, 0});
            else
                bus->Post(BusMessage{kMsgQuit, 0, 0});
        }
    };
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_EQ(r.ids, (Ids{kMsgStart, kMsgTick, kMsgPause, 600, 600, 600, kMsgExit}));
    EXPECT_TRUE(IsMainLoopPaused());
    // The pause outlasts the loop, so it is lifted here before other tests run.
    ResumeMainLoop();
    EXPECT_FALSE(IsMainLoopPaused());
    EXPECT_EQ(r.ids.back(), kMsgResume);
}

class ListEventSource : public EventSource {
public:
    int PumpEvents(const BusMessage** out) override
    {
        ++pumps;
        *out = events.data();
        int n = static_cast<int>(events.size());
        handed = events;
        events.clear();
        return n;
    }
    std::vector<BusMessage> events;
    std::vector<BusMessage> handed;
    int pumps = 0;
};

TEST_F(MainLoopTest, WindowEventsAreSentInOrderToSubscribers)
{
    EXPECT_FALSE(PumpWindowEvents());  // no event source
    ListEventSource source;
    SetEventSource(&source);
    RecordingListener r;
    // Never enabled, yet the subscribed messages still reach it.
    int slot = bus->AddListener(&r);
    bus->Subscribe(slot, 109);
    bus->Subscribe(slot, 110);
    // 113 has no subscriber here and must be missing from the record, while 109 and 110 keep their
    // order.
    source.events = {{109, 1, 0}, {113, 5, 5}, {110, 1, 0}};
    EXPECT_TRUE(PumpWindowEvents());
    EXPECT_EQ(r.ids, (Ids{109, 110}));
    source.events = {{kMsgQuit, 0, 0}};
    // False tells the caller to stop: a quit was among the events.
    EXPECT_FALSE(PumpWindowEvents());
    // One pump per call; the call made without a source is not counted.
    EXPECT_EQ(source.pumps, 2);
}

}  // namespace
}  // namespace vk2
