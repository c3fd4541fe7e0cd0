/*
 * Drives MessageBus through RecordingListener. A test builds its own bus on the stack, gets a slot
 * number from AddListener, subscribes that slot to ids and then compares what the listener
 * recorded. Post holds a message back until DispatchQueued, while Send and Broadcast deliver
 * before they return. The listener's action hook lets a test post, remove or subscribe from inside
 * a delivery.
 */
#include <gtest/gtest.h>

#include "core/kernel/message_bus.h"
#include "recording_listener.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using kernel_test::RecordingListener;
using Ids = std::vector<int32_t>;

TEST(MessageBus, PostsArriveNextFrameInOrderAndTheQueueRefusesThe257th)
{
    MessageBus bus;
    RecordingListener r;
    int slot = bus.AddListener(&r);
    ASSERT_TRUE(bus.Subscribe(slot, 200));
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(bus.Post(BusMessage{200, i, 0}));
    // The loop filled the queue with the values 0 to 255. This post carries 256, so had it been
    // kept, it would show up below as a 257th value.
    EXPECT_FALSE(bus.Post(BusMessage{200, 256, 0}));
    EXPECT_TRUE(r.ids.empty());
    bus.DispatchQueued();
    ASSERT_EQ(r.values.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(r.values[i], i);
    // The queue is empty again: the next frame delivers nothing.
    bus.DispatchQueued();
    EXPECT_EQ(r.values.size(), 256u);
}

TEST(MessageBus, UnenabledListenerGetsAddressedAndBroadcastsButNoTick)
{
    MessageBus bus;
    RecordingListener r;
    int slot = bus.AddListener(&r);
    EXPECT_FALSE(bus.IsEnabled(slot));
    ASSERT_TRUE(bus.Subscribe(slot, 116));
    bus.Send(BusMessage{116, 0, 0});
    for (int32_t id : {kMsgStart, kMsgExit, kMsgPause, kMsgResume})
        bus.Broadcast(BusMessage{id, 0, 0});
    bus.BroadcastTick();
    // Only 116 needed a subscription; the four broadcast ids arrive without one. The tick sent
    // after them leaves no entry, because the slot is still disabled.
    EXPECT_EQ(r.ids, (Ids{116, 0, 1, 3, 4}));
    ASSERT_TRUE(bus.EnableListener(slot, true));
    bus.BroadcastTick();
    EXPECT_EQ(r.ids.back(), kMsgTick);
}

TEST(MessageBus, SubscribeRulesAndDoubleSubscriptionDeliversOnce)
{
    MessageBus bus;
    RecordingListener r;
    int slot = bus.AddListener(&r);
    EXPECT_FALSE(bus.Subscribe(slot, 100));
    EXPECT_FALSE(bus.Subscribe(slot, 2));
    EXPECT_FALSE(bus.Subscribe(slot + 1, 150));  // never taken
    EXPECT_FALSE(bus.Subscribe(-1, 150));
    // 101 + 49 is 150, so the next line subscribes the same slot to the same id again. That
    // succeeds too, yet must not add a second delivery.
    EXPECT_TRUE(bus.Subscribe(slot, 101 + 49));
    EXPECT_TRUE(bus.Subscribe(slot, 150));
    bus.Send(BusMessage{150, 0, 0});
    EXPECT_EQ(r.Count(150), 1);
    // Broadcast ids never travel by Send.
    bus.Send(BusMessage{kMsgTick, 0, 0});
    EXPECT_EQ(r.ids.size(), 1u);
    EXPECT_EQ(bus.AddListener(nullptr), -1);
    EXPECT_FALSE(bus.EnableListener(7, true));
}

TEST(MessageBus, RepostDuringDispatchArrivesOneFrameLater)
{
    MessageBus bus;
    RecordingListener r;
    int slot = bus.AddListener(&r);
    bus.Subscribe(slot, 300);
    // The action posts again on every delivery, so a dispatch must stop at what was queued when it
    // began or it would never end. The first one delivers 0 and queues 1, the second delivers 1
    // and queues 2, which is the one still pending at the end.
    r.action = [&](const BusMessage& m) { bus.Post(BusMessage{300, m.a + 1, 0}); };
    bus.Post(BusMessage{300, 0, 0});
    bus.DispatchQueued();
    EXPECT_EQ(r.values, (Ids{0}));
    bus.DispatchQueued();
    EXPECT_EQ(r.values, (Ids{0, 1}));
    EXPECT_EQ(bus.PendingCount(), 1u);
}

TEST(MessageBus, RemovalAndSubscriptionDuringSend)
{
    MessageBus bus;
    RecordingListener a, b, c, late;
    int sa = bus.AddListener(&a);
    int sb = bus.AddListener(&b);
    int sc = bus.AddListener(&c);
    for (int s : {sa, sb, sc})
        bus.Subscribe(s, 400);
    // a removes b: b's index leaves the list and delivery goes on to c.
    a.action = [&](const BusMessage&) { bus.RemoveListener(sb); };
    // c subscribes a new listener to the same id and adds a record for a new
    // id: the new subscriber is served in the same send.
    c.action = [&](const BusMessage&) {
        int s = bus.AddListener(&late);
        bus.Subscribe(s, 400);
        // Forty new ids, 500 to 539, are added while Send is still busy with id 400, so its walk
        // has to survive the growth of the subscriptions.
        for (int32_t id = 500; id < 540; ++id)
            bus.Subscribe(s, id);
        c.action = nullptr;
    };
    bus.Send(BusMessage{400, 0, 0});
    EXPECT_EQ(a.Count(400), 1);
    EXPECT_EQ(b.Count(400), 0);
    EXPECT_EQ(c.Count(400), 1);
    EXPECT_EQ(late.Count(400), 1);
    // The freed slot of b was reused by `late`.
    EXPECT_EQ(bus.ListenerAt(sb), &late);
}

TEST(MessageBus, ReusedSlotKeepsItsEnabledFlag)
{
    MessageBus bus;
    RecordingListener first, second, third;
    int slot = bus.AddListener(&first);
    bus.EnableListener(slot, true);
    bus.RemoveListener(slot);
    // The count covers slots handed out, not live listeners: it stays 1 after the removal.
    EXPECT_EQ(bus.ListenerCount(), 1u);
    EXPECT_EQ(bus.AddListener(&second), slot);
    bus.BroadcastTick();
    // `second` was never enabled itself. It gets the tick because the flag belongs to the slot and
    // outlives the listener that was removed.
    EXPECT_EQ(second.Count(kMsgTick), 1);
    // A new slot starts disabled.
    int other = bus.AddListener(&third);
    EXPECT_NE(other, slot);
    bus.BroadcastTick();
    EXPECT_EQ(third.Count(kMsgTick), 0);
}

TEST(MessageBus, The31stListenerIsRefused)
{
    MessageBus bus;
    RecordingListener listeners[MessageBus::kMaxListeners + 1];
    for (int i = 0; i < MessageBus::kMaxListeners; ++i)
        ASSERT_EQ(bus.AddListener(&listeners[i]), i);
    test::LogCapture log;
    EXPECT_EQ(bus.AddListener(&listeners[MessageBus::kMaxListeners]), -1);
    EXPECT_TRUE(log.Contains(8, "listener table full"));
    EXPECT_EQ(bus.ListenerCount(), static_cast<uint32_t>(MessageBus::kMaxListeners));
    bus.Broadcast(BusMessage{kMsgStart, 0, 0});
    // The refused listener must not be reached by a broadcast either.
    EXPECT_EQ(listeners[MessageBus::kMaxListeners].ids.size(), 0u);
    // A freed slot takes a listener again.
    bus.RemoveListener(4);
    EXPECT_EQ(bus.AddListener(&listeners[MessageBus::kMaxListeners]), 4);
}

}  // namespace
}  // namespace vk2
