/*
 * Exercises thread creation, the event pair, the processor count and the time stamp with real
 * threads. Workers report through ThreadFacts or atomics, and the tests read those results after
 * the join. Where a test needs the other thread to have reached a certain point, it spins with
 * YieldThread on a condition instead of sleeping.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/os/thread_name.h"
#include "platform/threads/cpu_count.h"
#include "platform/threads/event_pair.h"
#include "platform/threads/thread.h"
#include "platform/threads/time_stamp.h"

namespace vk2::plat {
namespace {

// The thread writes stackBytes and id, which are read only after JoinThread and so need no
// atomics; release goes the other way while both threads run.
struct ThreadFacts {
    size_t stackBytes = 0;
    uint64_t id = 0;
    std::atomic<bool> release{false};
};

void ReportFacts(void* raw)
{
    auto* facts = static_cast<ThreadFacts*>(raw);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &facts->stackBytes);
        pthread_attr_destroy(&attributes);
    }
    facts->id = CurrentThreadId();
    // Keeps the thread alive until the test has looked up its name.
    while (!facts->release.load())
        YieldThread();
}

TEST(PlatformThread, HasItsStackSizeAndItsNameAtOnce)
{
    ThreadFacts facts;
    Thread* thread = CreateThread(ReportFacts, &facts, "backworker_thread#4");
    ASSERT_NE(thread, nullptr);
    uint64_t id = GetThreadSystemId(thread);
    EXPECT_NE(id, CurrentThreadId());
    char name[kThreadNameCapacity];
    // There is no wait after CreateThread, so the name must be in place when that call returns.
    ASSERT_TRUE(GetThreadName(id, name, sizeof(name)));
    // The name has 19 characters, more than the 15 that Linux keeps for a thread, so this checks
    // that it is not cut.
    EXPECT_STREQ(name, "backworker_thread#4");
    facts.release = true;
    JoinThread(thread);
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    EXPECT_GE(facts.stackBytes, kDefaultThreadStackBytes);  // sanitizers enlarge stacks
#else
    EXPECT_EQ(facts.stackBytes, kDefaultThreadStackBytes);
#endif
    EXPECT_EQ(facts.id, id);
    EXPECT_FALSE(GetThreadName(facts.id, name, sizeof(name)));
    JoinThread(nullptr);
}

TEST(PlatformEventPair, SignalResetsItselfDoneStays)
{
    EventPair pair;
    EXPECT_EQ(pair.WaitEither(), EventPair::kNone);  // never created: at once
    pair.SetSignal();
    pair.Create();
    pair.SetSignal();
    EXPECT_EQ(pair.WaitEither(), EventPair::kSignal);
    pair.SetDone();
    EXPECT_EQ(pair.WaitEither(), EventPair::kDone);
    // The second wait shows that waiting does not use done up; only ResetDone clears it here.
    EXPECT_EQ(pair.WaitEither(), EventPair::kDone);
    pair.ResetDone();
    EXPECT_FALSE(pair.IsDone());
    pair.Destroy();
    EXPECT_EQ(pair.WaitEither(), EventPair::kNone);
}

TEST(PlatformEventPair, WakesAWaiterOnAnotherThread)
{
    EventPair pair;
    pair.Create();
    // The signal round must come first: done stays set, so after it a new waiter would return at
    // once and the WaiterCount loop could spin forever.
    for (bool useDone : {false, true}) {
        std::atomic<int> woke{-1};
        std::thread waiter([&] { woke = pair.WaitEither(); });
        while (pair.WaiterCount() == 0)
            YieldThread();
        if (useDone)
            pair.SetDone();
        else
            pair.SetSignal();
        waiter.join();
        EXPECT_EQ(woke.load(), useDone ? EventPair::kDone : EventPair::kSignal);
    }
    // Destroying the pair releases a waiter.
    pair.ResetDone();
    std::thread waiter([&] { pair.WaitEither(); });
    while (pair.WaiterCount() == 0)
        YieldThread();
    pair.Destroy();
    waiter.join();
}

TEST(PlatformCpuCount, FollowsTheAffinityMask)
{
    EXPECT_GT(GetCpuCount(), 0u);
    std::atomic<uint32_t> pinned{0};
    // The mask is narrowed on a thread of its own, so it ends with that thread and the test's
    // thread keeps its processors.
    std::thread one([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        CPU_SET(sched_getcpu(), &mask);
        if (pthread_setaffinity_np(pthread_self(), sizeof(mask), &mask) == 0)
            pinned = GetCpuCount();
    });
    one.join();
    EXPECT_EQ(pinned.load(), 1u);
}

TEST(PlatformTimeStamp, AdvancesAndPinningIsUndone)
{
    uint64_t first = ReadTimeStamp();
    SleepMs(1);
    EXPECT_GT(ReadTimeStamp(), first);
    uint32_t before = GetCpuCount();
    AffinityMask saved;
    // Pinning may be refused; the count must then be unchanged as well.
    if (PinThreadToCurrentCpu(saved)) {
        EXPECT_EQ(GetCpuCount(), 1u);
        RestoreThreadAffinity(saved);
    }
    EXPECT_EQ(GetCpuCount(), before);
}

}  // namespace
}  // namespace vk2::plat
