// State threads: the order states run in, waits, failures, limits and the
// saved form.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/save_game.h"
#include "entity/state_thread.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Checks which handlers a state thread calls in one update, in what order and at what stage. A
// Stater logs each call and lets the test's answer function choose the result; RunStates works
// through the queue and acts on that result. In these tests 0 ends a state, 1 reports failure, 3
// and 4 make it wait, and 6 keeps it while the next one runs. Delays are measured against
// GameClock::gameTime, which the tests set by hand. The last tests use StateThread with plain
// owners that supply handlers through GetStateHandler instead of a class description.
constexpr int kIdle = 1, kOpen = 6, kApproach = 17, kSeek = 21, kMelee = 23, kReturn = 51;

// Each handler records "<state>:<stage>" and answers what `answer` says.
class Stater : public BaseEntity {
public:
    const ClassDesc* GetClassDesc() const override { return &Desc(); }
    static const ClassDesc& Desc();

    int Idle(int& stage) { return Handle(kIdle, stage); }
    int Approach(int& stage) { return Handle(kApproach, stage); }
    int Seek(int& stage) { return Handle(kSeek, stage); }
    int Melee(int& stage) { return Handle(kMelee, stage); }
    int Return(int& stage) { return Handle(kReturn, stage); }

    // The stage is logged before answer can change it through the reference. Without an answer
    // function every state ends on its first call.
    int Handle(int id, int& stage) {
        calls.push_back(std::string(StateName(id)) + ":" + std::to_string(stage));
        return answer ? answer(id, stage) : 0;
    }

    EntityStateThread thread{this};
    std::vector<std::string> calls;
    std::function<int(int, int&)> answer;
};

// Overrides Idle; adds nothing else.
class DerivedStater : public Stater {
public:
    // The thread is a member built inside Stater, so it can reach the entries of this class only
    // through a virtual call.
    const ClassDesc* GetClassDesc() const override { return &DerivedDesc(); }
    static const ClassDesc& DerivedDesc() {
        static const ClassDescEntry entries[] = {DescState("OwnIdle", kIdle, &DerivedStater::OwnIdle)};
        // The count is written by hand and must match the array. The link to Stater's description
        // is what lets states not listed here, such as Seek, still be found.
        static const ClassDesc desc{entries, 1, "DerivedStater", &Stater::Desc()};
        return desc;
    }
    // Registered for kIdle but logged as kOpen, so the log tells a call of this handler apart from
    // one of Stater::Idle.
    int OwnIdle(int& stage) { return Handle(kOpen, stage); }
};

const ClassDesc& Stater::Desc() {
    static const ClassDescEntry entries[] = {
        DescState("Idle", kIdle, &Stater::Idle),         DescState("Approach", kApproach, &Stater::Approach),
        DescState("Seek", kSeek, &Stater::Seek),         DescState("Melee", kMelee, &Stater::Melee),
        DescState("Return", kReturn, &Stater::Return),
    };
    // The 5 has to follow the number of entries above whenever a state is added or removed.
    static const ClassDesc desc{entries, 5, "Stater", &BaseEntity::StaticClassDesc()};
    return desc;
}

class StateThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameClock::gameTime = 1.0f;
        // The name is what the error messages quote as entity 'orc'.
        e.SetProperty("name", "orc");
    }
    void TearDown() override { GameClock::gameTime = 0.0f; }
    // Clears the log first, so the result holds this update's calls only. Tests that call
    // RunStates directly keep adding to the old log.
    std::vector<std::string> Run() {
        e.calls.clear();
        e.thread.RunStates();
        return e.calls;
    }
    Stater e;
};

using Calls = std::vector<std::string>;

TEST_F(StateThreadTest, SwitchingInsideAHandler) {
    // Answer 0 after switching runs the new state now; 3 waits a frame.
    struct Case {
        int answer;
        Calls first, second;
    };
    for (const Case& c : {Case{0, {"Idle:0", "Approaching:0"}, {}}, Case{3, {"Idle:0"}, {"Approaching:0"}}}) {
        // The fixture's thread is shared by both cases, so whatever the first one left must go.
        e.thread.ClearStates();
        e.answer = [&](int id, int&) {
            if (id == kIdle) {
                e.thread.SwitchState(kApproach);
                return c.answer;
            }
            return 0;
        };
        // QueueState answers 2 when it has taken the state and 1 when it refuses.
        ASSERT_EQ(e.thread.QueueState(kIdle), 2);
        EXPECT_EQ(Run(), c.first) << c.answer;
        EXPECT_EQ(Run(), c.second) << c.answer;
    }
}

TEST_F(StateThreadTest, QueuedFromAHandlerRunsNextAheadOfOlderStates) {
    e.answer = [&](int id, int&) {
        if (id == kIdle) {
            e.thread.QueueState(kMelee);
            e.thread.QueueState(kSeek);
        }
        return 0;
    };
    e.thread.QueueState(kIdle);
    e.thread.QueueState(kReturn);
    // ReturnToIdle was waiting before Idle ran, yet the two states Idle queues go in ahead of it
    // and keep their own order. The logged texts come from StateName and differ from the handlers'
    // member names, as MeleeAttack does from Melee.
    EXPECT_EQ(Run(), (Calls{"Idle:0", "MeleeAttack:0", "Seek:0", "ReturnToIdle:0"}));
    EXPECT_EQ(e.thread.QueuedCount(), 0);
}

TEST_F(StateThreadTest, DelayCountsFromTheFirstReach) {
    int waits = 2;
    // Idle answers 4 on its first two calls and 0 on the third, which keeps Approaching unreached
    // until the third update.
    e.answer = [&](int id, int&) { return id == kIdle && waits-- > 0 ? 4 : 0; };
    e.thread.QueueState(kIdle);
    e.thread.QueueState(kApproach, 2.0f);
    EXPECT_EQ(Run(), Calls{"Idle:0"});
    GameClock::gameTime = 5.0f;
    EXPECT_EQ(Run(), Calls{"Idle:0"});
    GameClock::gameTime = 6.0f;  // Idle ends, Approaching is first reached now
    EXPECT_EQ(Run(), Calls{"Idle:0"});
    // Approaching was first reached at 6.0 with a delay of 2.0, so it is due at 8.0 and 7.5 is too
    // early. Counted from queueing at 1.0, it would have been due at 3.0 and would have run at 6.0
    // already.
    GameClock::gameTime = 7.5f;
    EXPECT_EQ(e.thread.RunStates(), 4);
    GameClock::gameTime = 8.01f;
    EXPECT_EQ(Run(), Calls{"Approaching:0"});
}

TEST_F(StateThreadTest, ContinueAtAStageKeepsTheStateAndRunsTheNext) {
    e.answer = [](int id, int& stage) { return id == kIdle && stage == 0 ? 6 : 0; };
    e.thread.QueueState(kIdle);
    e.thread.QueueState(kSeek);
    EXPECT_EQ(Run(), (Calls{"Idle:0", "Seek:0"}));
    // The handler never writes its stage, so the step from 0 to 1 is made by the thread on the
    // answer 6.
    EXPECT_EQ(e.thread.QueueHead()->stage, 1);
    EXPECT_EQ(Run(), Calls{"Idle:1"});
    EXPECT_EQ(e.thread.QueuedCount(), 0);
}

TEST_F(StateThreadTest, FailuresAndUnknownStates) {
    LogCapture log;
    e.answer = [](int, int& stage) {
        // The message below shows stage 2, so it reports the stage as the handler left it and not
        // the 0 it was called with.
        stage = 2;
        return 1;
    };
    e.thread.QueueState(kMelee);
    EXPECT_EQ(e.thread.RunStates(), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "state 'MeleeAttack' (stage: 2) failed for entity 'orc' (def: '')"));
    // A failed state stays at the head of the queue, although the thread no longer counts as
    // running.
    EXPECT_EQ(e.thread.QueuedCount(), 1);
    EXPECT_FALSE(e.thread.IsRunning());

    // Stater has no entry for kOpen. The lookup happens while queueing, so an unknown state is
    // refused there and the queue keeps its one entry.
    EXPECT_EQ(e.thread.QueueState(kOpen), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Could not find state 'Open' for entity 'orc' (def: '')"));
    EXPECT_EQ(e.thread.QueuedCount(), 1);
}

TEST_F(StateThreadTest, ASixthQueuedStateIsRefused) {
    LogCapture log;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e.thread.QueueState(kSeek), 2);
    EXPECT_EQ(e.thread.QueueState(kSeek), 1);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(e.thread.QueuedCount(), 5);
}

TEST_F(StateThreadTest, ThirtyCallsAnUpdate) {
    // Counts the states queued so far, beginning with the one queued below. Each call queues
    // another until 31 exist, one more than an update will run.
    int made = 1;
    e.answer = [&](int, int&) {
        if (made < 31) {
            ++made;
            e.thread.QueueState(kSeek);
        }
        return 0;
    };
    e.thread.QueueState(kSeek);
    EXPECT_EQ(Run().size(), 30u);
    EXPECT_EQ(e.thread.RunStates(), 0);
    EXPECT_EQ(e.thread.QueuedCount(), 0);
    // The second update ran through RunStates directly, so its one call is added to the 30 already
    // in the log.
    EXPECT_EQ(e.calls.size(), 31u);
}

TEST_F(StateThreadTest, FindStateTakesTheMostDerivedEntry) {
    DerivedStater d;
    ASSERT_NE(d.thread.FindState(kIdle), nullptr);
    EXPECT_STREQ(d.thread.FindState(kIdle)->memberName, "OwnIdle");
    d.thread.QueueState(kIdle);
    d.thread.RunStates();
    EXPECT_EQ(d.calls, Calls{"Open:0"});
    EXPECT_STREQ(d.thread.FindState(kSeek)->memberName, "Seek");
}

TEST_F(StateThreadTest, SaveAndLoad) {
    // Idle never finishes, so at the save it is still the head with a start time, and Melee behind
    // it has not been reached.
    e.answer = [](int, int&) { return 4; };
    e.thread.QueueState(kIdle);
    e.thread.QueueState(kMelee, 1.5f);
    e.thread.RunStates();  // Idle reached at game time 1
    SaveGame save;
    e.thread.Save(save);
    // One byte, two counts of 4 bytes and two nodes of five 4-byte values: 1 + 8 + 40 = 49.
    EXPECT_EQ(save.Size(), 49u);
    save.SetReadPos(0);

    // A state the loading owner lacks is dropped; the rest come back in order.
    DerivedStater d;
    d.thread.Load(save);
    ASSERT_EQ(d.thread.QueuedCount(), 2);
    EXPECT_EQ(d.thread.QueueHead()->stateId, kIdle);
    EXPECT_EQ(d.thread.QueueHead()->startTime, 1.0f);
    EXPECT_EQ(d.thread.QueueHead()->next->delay, 1.5f);
    // The image holds state ids, not handlers. Each id is looked up again in the loading owner, so
    // Idle now leads to OwnIdle.
    EXPECT_STREQ(d.thread.QueueHead()->state->memberName, "OwnIdle");

    SaveGame other;
    // An image made by hand: the leading byte, one queued node for kOpen, which Stater lacks, and
    // a pending count of 0.
    other.WriteByte(0);
    other.WriteUInt(1);
    for (uint32_t v : {uint32_t(kOpen), 0u, 0u, 0u, 0u}) other.WriteUInt(v);
    other.WriteUInt(0);
    other.SetReadPos(0);
    e.thread.Load(other);
    EXPECT_EQ(e.thread.QueuedCount(), 0);
}

TEST_F(StateThreadTest, LoadedPendingStatesMoveInAtTheFirstRun) {
    SaveGame save;
    save.WriteByte(0);
    save.WriteUInt(0);
    save.WriteUInt(2);
    // Each node takes five values, the state id first and the stage second, so Seek resumes at
    // stage 3.
    for (uint32_t v : {uint32_t(kSeek), 3u, 7u, 0u, 0u, uint32_t(kReturn), 0u, 0u, 0u, 0u}) save.WriteUInt(v);
    save.SetReadPos(0);
    e.thread.Load(save);
    // The two nodes follow the second count, so they load as pending; the first run moves them
    // into the queue before it calls a handler.
    EXPECT_EQ(e.thread.PendingCount(), 2);
    EXPECT_EQ(Run(), (Calls{"Seek:3", "ReturnToIdle:0"}));
    EXPECT_EQ(e.thread.PendingCount(), 0);
}

TEST_F(StateThreadTest, BrokenSavesStayInsideTheirBytes) {
    // A huge count, more nodes than a pool holds and a cut-off node.
    SaveGame save;
    save.WriteByte(0x5);
    save.WriteUInt(0xFFFFFFFFu);
    for (int i = 0; i < 7; ++i)
        for (uint32_t v : {uint32_t(kSeek), 0u, 0u, 0u, 0u}) save.WriteUInt(v);
    // Only 4 of a node's 20 bytes. The count claims over four billion nodes and seven whole ones
    // are present, but loading stops at the five a queue can hold.
    save.WriteUInt(kIdle);
    save.SetReadPos(0);
    e.thread.Load(save);
    EXPECT_EQ(e.thread.QueuedCount(), 5);
    EXPECT_FALSE(e.thread.IsRunning());
    EXPECT_EQ(e.thread.PendingCount(), 0);
}

TEST_F(StateThreadTest, TimerKeepsTheTimeLeft) {
    struct Case {
        float t, now, saved;
    };
    // The image holds the time left, not the end time: 5 - 2 = 3 is saved, and loading at 10 gives
    // 13. An end time already past is saved as 0, not as -1, and loads as the current time.
    for (const Case& c : {Case{5.0f, 2.0f, 3.0f}, Case{1.0f, 2.0f, 0.0f}}) {
        GameClock::gameTime = c.now;
        float t = c.t;
        SaveGame save;
        StateTimerSerializer::Instance().Save(&t, save);
        save.SetReadPos(0);
        float saved = -1;
        save.ReadFloat(saved);
        EXPECT_EQ(saved, c.saved);
        GameClock::gameTime = 10.0f;
        // Reading the float above moved the position past it, so it is rewound for Load.
        save.SetReadPos(0);
        StateTimerSerializer::Instance().Load(&t, save);
        EXPECT_EQ(t, 10.0f + c.saved);
    }
}

// For owners of any class.
class Rules {
public:
    using Handler = int (Rules::*)(int&);
    // A null handler marks the id as unknown, and QueueStateById then refuses it with 1.
    Handler GetStateHandler(int id) { return id == kIdle ? &Rules::Tick : nullptr; }
    int Tick(int&) {
        // Calls 1 to 25 each queue another tick and end with 0; call 26 queues nothing and fails.
        if (++ticks < 26) thread.QueueStateById(kIdle);
        return ticks == 26 ? 1 : 0;
    }
    StateThread<Rules> thread{this};
    int ticks = 0;
};

TEST(StateThreadOfAnyOwner, LimitsAndMessages) {
    LogCapture log;
    Rules r;
    EXPECT_EQ(r.thread.QueueStateById(kOpen), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Could not find state 'Open' for entity ''"));
    r.thread.QueueStateById(kIdle);
    EXPECT_EQ(r.thread.RunStates(), 0);
    // This thread stops an update after 25 calls, where the entity thread above allows 30. The
    // 26th call, the failing one, therefore falls into the next update.
    EXPECT_EQ(r.ticks, 25);
    EXPECT_EQ(r.thread.RunStates(), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "state 'Idle' (stage: 0) failed for 'unknown'"));
}

// A handler reads the param its entry was queued with; a delay holds the
// entry back from its first run; a switch from inside a handler carries its
// param into the same update.
class Timed {
public:
    using Handler = int (Timed::*)(int&);
    Handler GetStateHandler(int id) { return id == kIdle || id == kOpen ? &Timed::Read : nullptr; }
    int Read(int&) {
        seen.push_back(thread.CurrentParam());
        if (switchTo) {
            const float p = switchParam;
            // Cleared before the switch, since kOpen leads to this same handler and would
            // otherwise switch again on every call.
            switchTo = 0;
            return thread.SwitchState(kOpen, p);
        }
        return 0;
    }
    StateThread<Timed> thread{this};
    std::vector<float> seen;
    int switchTo = 0;
    float switchParam = 0.0f;
};

TEST(StateThreadOfAnyOwner, ParamAndDelay) {
    GameClock::gameTime = 1.0f;
    Timed t;
    // The param comes before the delay here, while the entity thread takes the delay as its second
    // argument. The entry is first reached at 1.0 and held until 1.5, so it runs at 1.6.
    EXPECT_EQ(t.thread.QueueState(kIdle, 2.5f, 0.5f), 2);
    EXPECT_EQ(t.thread.QueueHead()->param, 2.5f);
    EXPECT_EQ(t.thread.RunStates(), 4);  // held back by its delay
    EXPECT_TRUE(t.seen.empty());
    GameClock::gameTime = 1.6f;
    EXPECT_EQ(t.thread.RunStates(), 0);
    EXPECT_EQ(t.seen, (std::vector<float>{2.5f}));
    EXPECT_EQ(t.thread.CurrentParam(), 0.0f);  // outside a handler

    t.seen.clear();
    t.switchTo = kOpen;
    t.switchParam = 7.0f;
    t.thread.QueueStateById(kIdle);  // param 0, delay 0
    EXPECT_EQ(t.thread.RunStates(), 0);
    // Idle reads its own param 0, then the switch runs Open in the same update with 7.
    EXPECT_EQ(t.seen, (std::vector<float>{0.0f, 7.0f}));
}

}  // namespace
}  // namespace vk2::ai::test
