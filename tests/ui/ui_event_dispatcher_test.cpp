// The UI event dispatcher: the two queues and the this-frame window, the
// flush of a full queue, delivery during delivery, subscriptions and the
// script callbacks of events.
#include <string>

#include "ui/events/ui_callbacks.h"
#include "ui/events/ui_event_dispatcher.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/objects/ui_handle_table.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

// Drives the dispatcher with real handles and recording receivers. An event posted for a frame
// waits in a queue until SwapQueues and then DeliverThisFrame run, while mode 2 delivers at once.
// Delivery goes to the subscribers of the event id, first through the native OnUiEvent and then,
// if the receiver has a script table, to the function named by the callback registry. The fixture
// wires the handle table, the manager receiver and the registry into the dispatcher before Init,
// and the tests read the order of arrival from what the receivers stored.
class ReceiverRegistry : public UiClassRegistry {
public:
    UiObj* CreateObject(const char* name) override {
        if (name && std::string(name) == "TestReceiver") return new TestReceiver();
        return base.CreateObject(name);
    }
    // Test receivers are destroyed through the base registry too, like the objects it created
    // itself.
    void DestroyObject(UiObj*& o) override { base.DestroyObject(o); }
    DefaultUiClassRegistry base;
};

// Stands outside the handle table and is reached through the reserved handle -2.
class Manager : public IUiEventReceiver {
public:
    void SubscribeOnEvents() override {}
    void UnsubscribeFromEvents() override {}
    bool OnUiEvent(const UiEvent& e) override {
        ids.push_back(e.id);
        return true;
    }
    std::vector<int> ids;
};

class UiEventDispatcherTest : public UiScriptTest {
protected:
    void SetUp() override {
        UiScriptTest::SetUp();
        table = std::make_unique<UiHandleTable>(2, new ReceiverRegistry());
        callbacks.RegisterUserScriptCallbackInfo();
        d.SetHandleTable(table.get());
        d.SetManagerReceiver(&manager);
        d.SetCallbackRegistry(&callbacks);
        // Makes 0 to 31 the valid event ids; the tests use 32 as the first one refused.
        ASSERT_TRUE(d.Init(32));
    }
    void TearDown() override {
        // Receivers can hold a script table, as ScriptCallbacksOfEvents gives one, so they go
        // before the script fixture is torn down.
        table.reset();
        UiScriptTest::TearDown();
    }
    // The default -1 means no subscription. The handle table keeps ownership, so callers must not
    // delete the result.
    TestReceiver* NewReceiver(int subscribeTo = -1) {
        const UiHandle h = table->Create(-1, "TestReceiver");
        if (subscribeTo >= 0) {
            EXPECT_TRUE(d.Subscribe(h, subscribeTo));
        }
        return static_cast<TestReceiver*>(table->Get(h));
    }
    static UiValue Int(int i) {
        UiValue v;
        v.SetInt(i);
        return v;
    }
    // Reduces what arrived to the first value of the events, in order of arrival. Tests number
    // their events through that value.
    static std::vector<int> Values(const TestReceiver* r) {
        std::vector<int> out;
        for (const Received& e : r->received) out.push_back(e.a);
        return out;
    }

    std::unique_ptr<UiHandleTable> table;
    UiCallbackRegistry callbacks;
    Manager manager;
    UiEventDispatcher d;
};

std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

// A queue holds 64 events. Posting one more does not drop any: the 64 waiting are delivered on the
// spot, and the new one then becomes the only entry.
TEST_F(UiEventDispatcherTest, FullQueueIsDeliveredFirst) {
    TestReceiver* r = NewReceiver(3);
    for (int i = 0; i < 64; ++i) d.PostEvent(3, -1, -1, 1, Int(i));
    EXPECT_TRUE(r->received.empty());
    d.PostEvent(3, -1, -1, 1, Int(64));
    EXPECT_EQ(Values(r), Range(0, 64));
    EXPECT_EQ(d.NextFrameCount(), 1);
    d.SwapQueues();
    d.DeliverThisFrame();
    EXPECT_EQ(Values(r), Range(0, 65));

    // Handlers of a flushed next-frame queue that post for the next frame
    // find their events still queued afterwards, behind the 65th.
    r->received.clear();
    r->onEvent = [&](const UiEvent& e) {
        // Only values 0 and 1 post again, so the flush adds exactly 100 and 101 and these cause no
        // further posts.
        if (e.value1.AsInt() < 2) d.PostEvent(3, -1, -1, 1, Int(100 + e.value1.AsInt()));
    };
    for (int i = 0; i < 65; ++i) d.PostEvent(3, -1, -1, 1, Int(i));
    EXPECT_EQ(Values(r), Range(0, 64));
    // The two events from the handlers plus the 65th post, which is stored only after the flush
    // has returned. That is why 100 and 101 arrive ahead of 64 below.
    EXPECT_EQ(d.NextFrameCount(), 3);
    d.SwapQueues();
    d.DeliverThisFrame();
    std::vector<int> expected = Range(0, 64);
    for (int v : {100, 101, 64}) expected.push_back(v);
    EXPECT_EQ(Values(r), expected);
}

TEST_F(UiEventDispatcherTest, TheThisFrameWindow) {
    TestReceiver* r = NewReceiver(3);
    // Mode 0 outside the window waits for the next swap.
    d.PostEvent(3, -1, -1, 0, Int(1));
    d.DeliverThisFrame();
    EXPECT_TRUE(r->received.empty());
    // The swap opens the window and moves event 1 into this frame, so it stands ahead of event 2,
    // posted afterwards.
    d.SwapQueues();
    // Inside the window mode 0 joins this frame; modes 1, 3 and -1 the next.
    d.PostEvent(3, -1, -1, 0, Int(2));
    d.PostEvent(3, -1, -1, 3, Int(10));
    d.PostEvent(3, -1, -1, -1, Int(11));
    d.PostEvent(3, -1, -1, 1, Int(12));
    d.DeliverThisFrame();
    EXPECT_EQ(Values(r), (std::vector<int>{1, 2}));
    // The pass closes the window again; the next swap reopens it.
    EXPECT_FALSE(d.IsThisFrameWindowOpen());
    d.SwapQueues();
    d.DeliverThisFrame();
    EXPECT_EQ(Values(r), (std::vector<int>{1, 2, 10, 11, 12}));

    // Immediate delivery, and ids out of range.
    d.PostEvent(3, -1, -1, 2, Int(20));
    EXPECT_EQ(Values(r).back(), 20);
    const size_t before = r->received.size();
    d.PostEvent(-1, -1, -1, 2, Int(21));
    d.PostEvent(32, -1, -1, 2, Int(22));
    // Ids outside 0 to 31 are dropped in the queued mode as well and take no place in the queue.
    d.PostEvent(32, -1, -1, 1, Int(23));
    EXPECT_EQ(d.NextFrameCount(), 0);
    EXPECT_EQ(r->received.size(), before);
}

TEST_F(UiEventDispatcherTest, EventsPostedDuringThePassJoinIt) {
    TestReceiver* r = NewReceiver(3);
    // The first event's handler posts 70 more with mode 0: more than the
    // queue holds. Each comes once, in posting order, in the same pass.
    r->onEvent = [&](const UiEvent& e) {
        // Only value 0 posts, so the pass comes to an end after 71 events.
        if (e.value1.AsInt() == 0)
            for (int i = 1; i <= 70; ++i) d.PostEvent(3, -1, -1, 0, Int(i));
    };
    d.SwapQueues();
    d.PostEvent(3, -1, -1, 0, Int(0));
    d.DeliverThisFrame();
    EXPECT_EQ(Values(r), Range(0, 71));
    EXPECT_EQ(d.ThisFrameCount(), 0);
    // A further swap and pass bring nothing, which shows that none of the 70 was also left for the
    // next frame.
    d.SwapQueues();
    d.DeliverThisFrame();
    EXPECT_EQ(r->received.size(), 71u);

    // The same when the queue was already full before the pass.
    r->received.clear();
    r->onEvent = [&](const UiEvent& e) {
        // All 64 places are taken when event 5 is handled, yet 100 is neither lost nor allowed to
        // overtake: it comes after 63.
        if (e.value1.AsInt() == 5) d.PostEvent(3, -1, -1, 0, Int(100));
    };
    for (int i = 0; i < 64; ++i) d.PostEvent(3, -1, -1, 1, Int(i));
    d.SwapQueues();
    d.DeliverThisFrame();
    std::vector<int> expected = Range(0, 64);
    expected.push_back(100);
    EXPECT_EQ(Values(r), expected);
}

// Subscribers may change the list while it is being walked. One removed before its turn is
// skipped, and one added has to wait for the next broadcast.
TEST_F(UiEventDispatcherTest, BroadcastsDuringChanges) {
    TestReceiver* a = NewReceiver(3);
    TestReceiver* b = NewReceiver(3);
    TestReceiver* c = NewReceiver(3);
    TestReceiver* late = NewReceiver();
    a->onEvent = [&](const UiEvent&) {
        d.Unsubscribe(b->GetUiHandle(), 3);
        d.Subscribe(late->GetUiHandle(), 3);
    };
    d.PostEvent(3, 7, -1, 2, Int(1));
    EXPECT_EQ(a->received.size(), 1u);
    EXPECT_TRUE(b->received.empty());
    EXPECT_EQ(c->received.size(), 1u);
    EXPECT_TRUE(late->received.empty());
    EXPECT_EQ(a->received[0].sender, 7);
    EXPECT_FALSE(d.IsSubscribed(b->GetUiHandle(), 3));
    // a, c and late remain; the place b held is gone.
    EXPECT_EQ(d.ListSize(3), 3);  // compacted once the broadcast ended
    // Without this the next broadcast would change the subscriptions again.
    a->onEvent = nullptr;
    d.PostEvent(3, -1, -1, 2);
    EXPECT_EQ(late->received.size(), 1u);

    // A target not subscribed gets nothing; a subscribed one alone gets it.
    d.PostEvent(3, -1, b->GetUiHandle(), 2);
    EXPECT_TRUE(b->received.empty());
    // The third event for c, after two broadcasts; a stays at two because a target excludes the
    // other subscribers.
    d.PostEvent(3, -1, c->GetUiHandle(), 2);
    EXPECT_EQ(c->received.size(), 3u);
    EXPECT_EQ(a->received.size(), 2u);

    // A removed object is skipped.
    table->ScheduleRemoval(c);
    d.PostEvent(3, -1, -1, 2);
    EXPECT_EQ(c->received.size(), 3u);
}

TEST_F(UiEventDispatcherTest, Subscriptions) {
    EXPECT_TRUE(d.Subscribe(-2, 5));
    // Subscribing twice succeeds but does not double the delivery: ids holds 5 only once.
    EXPECT_TRUE(d.Subscribe(-2, 5));
    EXPECT_FALSE(d.Subscribe(-1, 5));
    EXPECT_FALSE(d.Subscribe(-2, 32));
    EXPECT_FALSE(d.Subscribe(-2, -1));
    // The handle is valid, but a plain UiObj is not an event receiver, so it is refused just like
    // 4242, which names no object.
    const UiHandle plain = table->Create(-1, "UiObj");
    EXPECT_FALSE(d.Subscribe(plain, 5));
    EXPECT_FALSE(d.Subscribe(4242, 5));
    d.PostEvent(5, -1, -1, 2);
    // The manager never subscribed to 6, so addressing it directly does not help.
    d.PostEvent(6, -1, -2, 2);
    EXPECT_EQ(manager.ids, (std::vector<int>{5}));

    TestReceiver* r = NewReceiver(4);
    ASSERT_TRUE(d.Subscribe(r->GetUiHandle(), 9));
    d.UnsubscribeAll(r->GetUiHandle());
    // Outside a broadcast the entry is only emptied, so the list keeps its length until Compact()
    // runs, while IsSubscribed already says no.
    EXPECT_EQ(d.ListSize(4), 1);
    d.Compact();
    EXPECT_EQ(d.ListSize(4), 0);
    EXPECT_FALSE(d.IsSubscribed(r->GetUiHandle(), 4));
    EXPECT_FALSE(d.IsSubscribed(r->GetUiHandle(), 9));
}

TEST_F(UiEventDispatcherTest, ScriptCallbacksOfEvents) {
    ASSERT_TRUE(Run("win = {}\n"
                    "function win:F_OnEventComboOpen(...) got = {self == win, ...} end\n"
                    "function win:F_OnNewFrame(sender, dt, gdt) frames = (frames or 0) + 1 end"));
    TestReceiver* r = NewReceiver(26);
    ASSERT_TRUE(d.Subscribe(r->GetUiHandle(), 5));
    // From here on, delivered events also look for their function in win.
    r->table = Global("win");
    UiValue p, f;
    p.SetPointI(4, 5);
    f.SetPointF(0.5f, 1.0f);
    // The script sees the sender and then both points spread out: 9, then 4 and 5, then 0.5 and 1.
    // With the self check in front, got has six entries.
    d.PostEvent(26, 9, -1, 2, p, f);
    ASSERT_EQ(r->received.size(), 1u);  // the native handler first
    ASSERT_TRUE(Run("s = tostring(got[1]) .. ',' .. table.concat({got[2], got[3], got[4], "
                    "got[5], got[6]}, ',') .. ',' .. #got"));
    EXPECT_EQ(GlobalString("s"), "true,9,4,5,0.5,1,6");

    UiValue dt;
    dt.SetFloat(0.25f);
    d.PostEvent(5, -1, -1, 2, dt, dt);
    d.PostEvent(5, -1, -1, 2, dt, dt);
    int frames = 0;
    g_scriptServer.Globals().GetInt("frames", frames);
    EXPECT_EQ(frames, 2);

    // A callback info the scripts add later is found too.
    ASSERT_TRUE(callbacks.RegisterCallbackInfoForEvent(2, "F_OnTwo", d.NumEvents()));
    ASSERT_TRUE(Run("function win:F_OnTwo(sender, v) two = v end"));
    ASSERT_TRUE(d.Subscribe(r->GetUiHandle(), 2));
    d.PostEvent(2, -1, -1, 2, Int(77));
    int two = 0;
    g_scriptServer.Globals().GetInt("two", two);
    EXPECT_EQ(two, 77);
}

}  // namespace
}  // namespace vk2::test
