// Event lists, their firing and the queue that delivers the events.
#include "base_entity_fixture.h"

namespace vk2::ai::test {
namespace {

// These tests wire the m_onOpen lists of named doors to targets, fire the lists, and advance the
// shared event queue by hand with Queue().Update, so each delivery happens at a known time. Firing
// only puts events in the queue; the doors open during Update. The outcome is read from the
// journal of opened doors, the number of events still waiting and the captured errors.
class ActionEventTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    }
    // PushFront makes the entry wired last the first in the list, so tests that depend on firing
    // order wire in reverse. A times of -1 or 0 means no limit. An empty params leaves the value
    // carried by Fire to be passed on.
    static FireAction* Wire(ActionList& list, const char* target, const char* action = "Open", int times = 1,
                            float delay = 0, const char* params = "") {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = action;
        f->timesToFire = times;
        f->delay = delay;
        f->params = params;
        return f;
    }
    ActionEventQueue& Queue() { return *GetActionEventQueue(); }
};

// Four firings of three entries: the one with its own parameter runs 3 times and ignores the
// carried value. The single-shot entry passes "given" once and the unlimited one 4 times, which
// makes 1 + 4 = 5.
TEST_F(ActionEventTest, RepeatCountsAndParameters) {
    Door* sender = SpawnDoor("sender");
    SpawnDoor("target");
    Wire(sender->m_onOpen, "target", "Open", 3, 0, "fixed");
    Wire(sender->m_onOpen, "target", "Open", 1);
    Wire(sender->m_onOpen, "target", "Open", 0);
    Variant carried;
    carried.SetString("given");
    for (int i = 0; i < 4; ++i) {
        sender->m_onOpen.Fire(carried, nullptr, sender);
        Queue().Update(0.1f);
    }
    // Entries are fired front first: the 0 one never runs out.
    EXPECT_EQ(sender->m_onOpen.count, 1);
    // A count of 0 is turned into -1, the stored form of "no limit", once the entry has fired.
    EXPECT_EQ(sender->m_onOpen.first->timesToFire, -1);
    int fixed = 0, given = 0;
    for (const std::string& line : Journal()) {
        fixed += line == "target open fixed from sender by -";
        given += line == "target open given from sender by -";
    }
    EXPECT_EQ(fixed, 3);
    EXPECT_EQ(given, 5);
}

// A leading '!' marks a keyword, matched without regard to case, while a plain name is looked up
// among the entities. An empty name and "!player" resolve to null quietly; the unknown keyword is
// the one that logs.
TEST_F(ActionEventTest, TargetNames) {
    Door* caller = SpawnDoor("caller");
    Door* activator = SpawnDoor("activator");
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    struct Row {
        const char* name;
        BaseEntity* expected;
    } rows[] = {{"!ACTIVATOR", activator}, {"!Caller", caller}, {"!player", nullptr},
                {"activator", activator},  {"", nullptr},       {"!foo", nullptr}};
    for (const Row& r : rows) EXPECT_EQ(ResolveEventTarget(r.name, activator, caller), r.expected) << r.name;
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad target name"), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad target name '!foo' while firing event"));
}

// One entry more than the queue holds is fired. The front entry takes slot 0, so the event refused
// is that of the entry wired first, and those already waiting stay.
TEST_F(ActionEventTest, AFullQueueRefusesTheNewEvent) {
    Door* sender = SpawnDoor("sender");
    for (int i = 0; i < ActionEventQueue::kCapacity; ++i) Wire(sender->m_onOpen, "nobody", "Open", 1, 5.0f);
    Wire(sender->m_onOpen, "", "", 1, 5.0f, "p");  // fired first
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    sender->m_onOpen.Fire(Variant{}, nullptr, sender);
    EXPECT_EQ(Queue().Count(), ActionEventQueue::kCapacity);
    EXPECT_TRUE(log.Has(LogLevel::ERROR,
                        "Error: ActionEvent queue is full! Event ignored : sender 'sender', activator 'n/a', "
                        "target 'nobody:Open()'"));
    EXPECT_STREQ(Queue().At(0)->targetName.CStr(), "");
    FixedString<187> text;
    EXPECT_STREQ(Queue().At(0)->Describe(text),
                 "sender 'sender', activator 'n/a', target '<empty target name>:<empty action name>(p)'");
    Queue().Clear();
    EXPECT_EQ(Queue().Count(), 0);
}

// The relay fires its own list when it is opened, so its three events join the queue while Update
// is running. The journal gets 1 relay line and 3 end lines from that single call.
TEST_F(ActionEventTest, EventsQueuedByADeliveryArriveInTheSamePass) {
    Door* first = SpawnDoor("first");
    Door* relay = SpawnDoor("relay");
    SpawnDoor("end");
    relay->fireOnOpen = true;
    Wire(first->m_onOpen, "relay");
    for (int i = 0; i < 3; ++i) Wire(relay->m_onOpen, "end", "Open", -1);
    first->m_onOpen.Fire(Variant{}, first, first);
    Queue().Update(0.016f);
    EXPECT_EQ(Journal().size(), 4u);
    EXPECT_EQ(Queue().Count(), 0);
}

TEST_F(ActionEventTest, RemovedTargetsAndDelays) {
    Door* sender = SpawnDoor("sender");
    Door* target = SpawnDoor("target");
    Wire(sender->m_onOpen, "target", "Open", 1, 0.2f);
    sender->m_onOpen.Fire(Variant{}, nullptr, sender);
    Queue().Update(0.1f);
    EXPECT_EQ(Queue().Count(), 1);
    target->Remove();
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    Queue().Update(0.15f);  // removed, not yet deleted
    EXPECT_EQ(Queue().Count(), 0);
    sender->m_onOpen.Fire(Variant{}, nullptr, sender);  // the entry ran out: nothing
    Wire(sender->m_onOpen, "target", "Open", 1, 0.2f);
    sender->m_onOpen.Fire(Variant{}, nullptr, sender);
    Frame();
    Frame();
    Queue().Update(0.25f);  // deleted
    EXPECT_EQ(Queue().Count(), 0);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(log.Errors().empty());
}

// Two doors that open each other without delay would keep one Update busy forever, so a pass stops
// at kMaxDeliveriesPerUpdate and logs one error.
TEST_F(ActionEventTest, EntitiesFiringEachOtherAtNoDelayLetTheFrameEnd) {
    Door* ping = SpawnDoor("ping");
    Door* pong = SpawnDoor("pong");
    ping->fireOnOpen = pong->fireOnOpen = true;
    Wire(ping->m_onOpen, "pong", "Open", -1);
    Wire(pong->m_onOpen, "ping", "Open", -1);
    ping->m_onOpen.Fire(Variant{}, nullptr, ping);
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    Queue().Update(0.016f);
    EXPECT_EQ(Journal().size(), static_cast<size_t>(ActionEventQueue::kMaxDeliveriesPerUpdate));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "deliveries in one frame"), 1);
    // Each delivery takes one event out and puts one in, so one is left for the next pass to go on
    // from.
    EXPECT_EQ(Queue().Count(), 1);
    Queue().Update(0.016f);
    EXPECT_EQ(Journal().size(), 2u * ActionEventQueue::kMaxDeliveriesPerUpdate);
}

}  // namespace
}  // namespace vk2::ai::test
