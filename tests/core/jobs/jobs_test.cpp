/*
 * These tests check which thread runs a submitted job, when its slot becomes free again and who is
 * woken by that. Each job gets a Probe, which records the thread it ran on and can hold the job
 * open, so a test can look at the system while the job is still running. Ring jobs are run by
 * workers or by the thread that waits for them, while background jobs run on threads of their own.
 * The job system is shared by the whole process, so the fixture stops its threads before and after
 * each test. A probe must outlive its job, which is why tests wait for the run count before they
 * return.
 */
#include "core/jobs/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/console/cvar_table.h"
#include "platform/os/thread_name.h"
#include "platform/threads/thread.h"

namespace vk2 {
namespace {

// Waits (bounded) for a condition that other threads make true.
template <typename Condition>
bool Eventually(Condition condition)
{
    // With at least 1 ms per round the limit is 20 seconds or more, so a slow machine does not
    // fail the test but a hang still ends.
    for (int i = 0; i < 20000; ++i) {
        if (condition())
            return true;
        plat::SleepMs(1);
    }
    // One last look catches a condition that became true during the final sleep.
    return condition();
}

std::string ThreadName(uint64_t id)
{
    char name[plat::kThreadNameCapacity];
    return plat::GetThreadName(id, name, sizeof(name)) ? name : "";
}

// A job that notes where it ran and can be held until released.
struct Probe {
    std::atomic<uint64_t> threadId{0};
    // The start value -2 means that the job has not run. It differs from -1, which a thread
    // unknown to the engine gets, and from 0, the main thread's index.
    std::atomic<int> threadIndex{-2};
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    std::atomic<bool> hold{false};
};

// The order of the stores matters. The thread's identity is written before started, so a test that
// sees started may read it, and the run count is raised last, after which the job no longer
// touches the probe.
void ProbeJob(void* raw, void*)
{
    auto* probe = static_cast<Probe*>(raw);
    probe->threadId = plat::CurrentThreadId();
    probe->threadIndex = GetThreadIndex();
    probe->started = true;
    while (probe->hold.load())
        plat::YieldThread();
    probe->runs.fetch_add(1);
}

class Jobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStaticCVars();
        StopWorkerThreads();
    }
    void TearDown() override
    {
        StopWorkerThreads();
        // The variable outlives the test, so a 0 left here would change how jobs are served in the
        // next one.
        cvars::tm_enable.SetInt(1);
    }
};

TEST_F(Jobs, WorkerCountFollowsTheProcessorCount)
{
    struct Case {
        uint32_t cpus;
        int workers;
    } cases[] = {{3, 2}, {8, 3}, {0, 3}, {1, 0}, {2, 1}, {4, 3}};
    // One processor is left for the main thread and the result is capped at three, so 3 gives 2
    // workers and 8 gives 3. A count of 0 also gives three.
    for (const Case& c : cases) {
        StartWorkerThreadsFor(c.cpus);
        EXPECT_EQ(WorkerThreadCount(), c.workers) << c.cpus;
        // Worker indices start at 0 but the numbers in the thread names start at 1.
        for (int i = 0; i < c.workers; ++i)
            EXPECT_EQ(ThreadName(WorkerThreadId(i)), "worker_thread#" + std::to_string(i + 1));
        StopWorkerThreads();
        EXPECT_EQ(WorkerThreadCount(), 0);
    }
}

TEST_F(Jobs, WithoutWorkersRingJobsRunInTheWaiter)
{
    StartWorkerThreadsFor(1);
    Probe probe;
    int slot = SubmitWorkerJob(ProbeJob, &probe);
    ASSERT_GE(slot, 0);
    // With no workers the job stays queued until the wait below runs it on the calling thread.
    EXPECT_EQ(WorkerJobState(slot), kJobQueued);
    WaitWorkerJob(slot);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.threadId.load(), plat::CurrentThreadId());
    EXPECT_EQ(WorkerJobState(slot), kJobFree);
}

TEST_F(Jobs, WorkersServeTheRingAndTmEnableZeroLeavesJobsToTheWaiter)
{
    StartWorkerThreadsFor(3);
    ASSERT_EQ(WorkerThreadCount(), 2);
    // With tm_enable 1 a worker runs the job without anyone waiting.
    Probe served;
    int slot = SubmitWorkerJob(ProbeJob, &served);
    ASSERT_TRUE(Eventually([&] { return served.runs.load() == 1; }));
    // The job raises its run count before the worker frees the slot, so the slot's state needs a
    // wait of its own.
    EXPECT_TRUE(Eventually([&] { return WorkerJobState(slot) == kJobFree; }));
    EXPECT_GE(served.threadIndex.load(), 1);
    EXPECT_NE(served.threadId.load(), plat::CurrentThreadId());

    // Once both workers sleep and tm_enable is 0, nobody wakes them.
    ASSERT_TRUE(Eventually([] { return SleepingWorkerCount() == 2; }));
    ASSERT_TRUE(cvars::tm_enable.SetInt(0));
    Probe direct;
    slot = SubmitWorkerJob(ProbeJob, &direct);
    // This pause gives a worker the chance to take the job if one was woken by mistake.
    plat::SleepMs(2);
    EXPECT_EQ(direct.runs.load(), 0);
    WaitWorkerJob(slot);
    EXPECT_EQ(direct.runs.load(), 1);
    EXPECT_EQ(direct.threadId.load(), plat::CurrentThreadId());
    EXPECT_EQ(direct.threadIndex.load(), 0);

    // Back to 1: new jobs go to the workers again.
    ASSERT_TRUE(cvars::tm_enable.SetInt(1));
    Probe again;
    SubmitWorkerJob(ProbeJob, &again);
    EXPECT_TRUE(Eventually([&] { return again.runs.load() == 1; }));
    EXPECT_NE(again.threadId.load(), plat::CurrentThreadId());
}

TEST_F(Jobs, WaitingForAJobAWorkerIsRunning)
{
    StartWorkerThreadsFor(2);
    Probe probe;
    // The hold is set before submitting, because a worker may start the job at once and finish it
    // before the test can look.
    probe.hold = true;
    int slot = SubmitWorkerJob(ProbeJob, &probe);
    ASSERT_TRUE(Eventually([&] { return probe.started.load(); }));
    EXPECT_EQ(WorkerJobState(slot), kJobRunning);
    // The release has to come from another thread, since this one is about to block in
    // WaitWorkerJob.
    std::thread release([&] {
        plat::SleepMs(6);
        probe.hold = false;
    });
    WaitWorkerJob(slot);
    EXPECT_EQ(probe.runs.load(), 1);
    release.join();
    // The same slot again, held: the earlier job's finish must not count
    // for this one. Three quick jobs take the other slots first.
    for (int i = 0; i < kRingSlots - 1; ++i) {
        Probe filler;
        int other = SubmitWorkerJob(ProbeJob, &filler);
        // The first slot is free again, yet the fillers are given other slots. The submission
        // after them comes back to it, as the check on next shows.
        EXPECT_NE(other, slot);
        WaitWorkerJob(other);
        EXPECT_EQ(filler.runs.load(), 1);
    }
    Probe next;
    next.hold = true;
    ASSERT_EQ(SubmitWorkerJob(ProbeJob, &next), slot);
    ASSERT_TRUE(Eventually([&] { return next.started.load(); }));
    std::thread releaseNext([&] {
        plat::SleepMs(6);
        next.hold = false;
    });
    WaitWorkerJob(slot);
    EXPECT_EQ(next.runs.load(), 1);
    releaseNext.join();
}

// A waiter that runs the job itself reports it done as a worker does, so a
// second waiter of the same slot wakes up.
TEST_F(Jobs, ASecondWaiterWakesWhenTheFirstRanTheJobItself)
{
    StartWorkerThreadsFor(2);
    // Two processors give one worker. Once it sleeps and tm_enable is 0, the job is left for the
    // first waiter to run.
    ASSERT_TRUE(Eventually([] { return SleepingWorkerCount() == 1; }));
    ASSERT_TRUE(cvars::tm_enable.SetInt(0));
    Probe probe;
    probe.hold = true;
    int slot = SubmitWorkerJob(ProbeJob, &probe);
    std::atomic<bool> firstDone{false}, secondDone{false};
    std::thread first([&] {
        WaitWorkerJob(slot);
        firstDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return probe.started.load(); }));
    EXPECT_EQ(WorkerJobState(slot), kJobRunning);
    std::thread second([&] {
        WaitWorkerJob(slot);
        secondDone = true;
    });
    plat::SleepMs(20);  // the second waiter is asleep on the slot now
    // The probe is still held, so a second waiter that had returned by now would have taken a
    // running job for a finished one.
    EXPECT_FALSE(secondDone.load());
    probe.hold = false;
    EXPECT_TRUE(Eventually([&] { return firstDone.load(); }));
    const bool woke = Eventually([&] { return secondDone.load(); });
    EXPECT_TRUE(woke) << "the second waiter was never woken";
    first.join();
    // Joining a waiter that never wakes would hang the test run, and destroying a std::thread that
    // is still joinable ends the process.
    if (woke)
        second.join();
    else
        second.detach();  // asleep for good; the process still ends
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.threadIndex.load(), -1);  // ran in the first waiter, not a worker
}

TEST_F(Jobs, FifthRingSubmissionWaitsForAFreeSlot)
{
    // Without workers nothing empties the ring, so the four submissions below keep their slots
    // until someone waits for them.
    StartWorkerThreadsFor(1);
    Probe probes[5];
    int slots[4];
    for (int i = 0; i < 4; ++i)
        slots[i] = SubmitWorkerJob(ProbeJob, &probes[i]);
    std::atomic<int> fifth{-1};
    std::thread submitter([&] { fifth = SubmitWorkerJob(ProbeJob, &probes[4]); });
    plat::SleepMs(3);
    EXPECT_EQ(fifth.load(), -1);
    // Waiting runs the third job on this thread and frees its slot, which lets the blocked
    // submitter go on with that same slot.
    WaitWorkerJob(slots[2]);
    submitter.join();
    EXPECT_EQ(fifth.load(), slots[2]);
    for (int i : {0, 1, 3})
        WaitWorkerJob(slots[i]);
    // The slot now belongs to the fifth job, so this second wait on the same number runs
    // probes[4].
    WaitWorkerJob(fifth.load());
    for (Probe& probe : probes)
        EXPECT_EQ(probe.runs.load(), 1);
}

TEST_F(Jobs, BackgroundSlotsGetTheirThreadsOnFirstUse)
{
    Probe busy;
    busy.hold = true;
    // No workers were started in this test: background jobs do not depend on them.
    EXPECT_EQ(SubmitBackgroundJob(ProbeJob, &busy), 0);
    ASSERT_TRUE(Eventually([&] { return busy.started.load(); }));
    EXPECT_EQ(ThreadName(BackgroundThreadId(0)), "backworker_thread#1");
    // An id of 0 means that the slot has no thread yet.
    EXPECT_EQ(BackgroundThreadId(1), 0u);
    EXPECT_EQ(BackgroundBusyCount(), 1u);

    Probe second;
    EXPECT_EQ(SubmitBackgroundJob(ProbeJob, &second), 1);
    EXPECT_EQ(ThreadName(BackgroundThreadId(1)), "backworker_thread#2");
    ASSERT_TRUE(Eventually([] { return BackgroundJobState(1) == kJobFree; }));
    EXPECT_EQ(second.runs.load(), 1);
    EXPECT_GE(second.threadIndex.load(), 1);

    busy.hold = false;
    ASSERT_TRUE(Eventually([] { return BackgroundJobState(0) == kJobFree; }));
    // A finished slot with its thread is used again before a new one starts.
    Probe third;
    // Slot 0 is chosen over an unused slot, and the equal thread ids below show that its old
    // thread was kept.
    EXPECT_EQ(SubmitBackgroundJob(ProbeJob, &third), 0);
    ASSERT_TRUE(Eventually([] { return BackgroundJobState(0) == kJobFree; }));
    EXPECT_EQ(third.threadId.load(), busy.threadId.load());
}

TEST_F(Jobs, AllBackgroundSlotsBusy)
{
    Probe held[kBackgroundSlots];
    for (int i = 0; i < kBackgroundSlots; ++i) {
        held[i].hold = true;
        ASSERT_EQ(SubmitBackgroundJob(ProbeJob, &held[i]), i);
    }
    Probe extra;
    // The Try variant returns -1 at once when no slot is free. It does not keep the job, so the
    // same probe can be submitted again and still ends with one run.
    EXPECT_EQ(TrySubmitBackgroundJob(ProbeJob, &extra), -1);
    // The value -2 means that the call has not returned yet, which keeps it apart from the -1 of a
    // failed submission.
    std::atomic<int> slot{-2};
    std::thread submitter([&] { slot = SubmitBackgroundJob(ProbeJob, &extra); });
    plat::SleepMs(3);
    EXPECT_EQ(slot.load(), -2);
    // Ending the job in slot 2 frees just that slot, so the blocked call must return 2.
    held[2].hold = false;
    submitter.join();
    EXPECT_EQ(slot.load(), 2);
    for (Probe& probe : held)
        probe.hold = false;
    // Every job ends before its probe goes out of scope.
    EXPECT_TRUE(Eventually([&] { return extra.runs.load() == 1; }));
    for (Probe& probe : held)
        EXPECT_TRUE(Eventually([&] { return probe.runs.load() == 1; }));
}

TEST_F(Jobs, ThreadIndices)
{
    EXPECT_EQ(GetThreadIndex(), 0);
    EXPECT_TRUE(IsMainThread());
    std::atomic<int> foreign{-2};
    std::atomic<bool> foreignMain{true};
    // A plain std::thread is not started through the engine, so it has no index and does not count
    // as the main thread.
    std::thread library([&] {
        foreign = GetThreadIndex();
        foreignMain = IsMainThread();
    });
    library.join();
    EXPECT_EQ(foreign.load(), -1);
    EXPECT_FALSE(foreignMain.load());

    // Engine threads take the lowest free index and give it back.
    Probe first, second;
    first.hold = true;
    plat::Thread* a = StartThread([](void* p) { ProbeJob(p, nullptr); }, &first, "index_a");
    // The second thread may start only after the first has its index, or the two could come out in
    // either order.
    ASSERT_TRUE(Eventually([&] { return first.started.load(); }));
    plat::Thread* b = StartThread([](void* p) { ProbeJob(p, nullptr); }, &second, "index_b");
    JoinEngineThread(b);
    // The first thread is still held and keeps its index, so the second gets the next one. If the
    // first has 1, the second has 2, and the third gets 1 again once both have ended.
    EXPECT_EQ(second.threadIndex.load(), first.threadIndex.load() + 1);
    first.hold = false;
    JoinEngineThread(a);
    Probe third;
    JoinEngineThread(StartThread([](void* p) { ProbeJob(p, nullptr); }, &third, "index_c"));
    EXPECT_EQ(third.threadIndex.load(), first.threadIndex.load());
}

TEST_F(Jobs, StopLetsRunningJobsFinishAndEndsEveryThread)
{
    StartWorkerThreadsFor(4);
    ASSERT_EQ(WorkerThreadCount(), 3);
    Probe background;
    background.hold = true;
    SubmitBackgroundJob(ProbeJob, &background);
    ASSERT_TRUE(Eventually([&] { return background.started.load(); }));
    // The ids are collected before the stop, because the slots no longer give them afterwards.
    uint64_t ids[4] = {WorkerThreadId(0), WorkerThreadId(1), WorkerThreadId(2), BackgroundThreadId(0)};
    std::thread release([&] {
        plat::SleepMs(3);
        background.hold = false;
    });
    // This call blocks until the held background job has finished, so the releasing thread must
    // already be running.
    StopWorkerThreads();
    release.join();
    EXPECT_EQ(background.runs.load(), 1);
    EXPECT_EQ(WorkerThreadCount(), 0);
    EXPECT_EQ(BackgroundThreadId(0), 0u);
    // A thread's name goes when the thread ends.
    for (uint64_t id : ids)
        EXPECT_EQ(ThreadName(id), "");

    // After the stop a background job starts its thread again.
    Probe later;
    // The stop is not final for background slots: the next submission starts a thread for slot 0
    // without any call to start the workers.
    int slot = SubmitBackgroundJob(ProbeJob, &later);
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(Eventually([&] { return later.runs.load() == 1; }));
}

TEST(CountBits, CountsSetBits)
{
    EXPECT_EQ(CountBits(0), 0u);
    EXPECT_EQ(CountBits(0xFFFFFFFFu), 32u);
    // The highest and the lowest bit are set, so the count must reach both ends of the word.
    EXPECT_EQ(CountBits(0x80000001u), 2u);
}

}  // namespace
}  // namespace vk2
