// The worker ring and the background job threads.
#include "core/jobs/jobs.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/console/cvar_table.h"
#include "core/jobs/cpu_clock.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/logger.h"
#include "platform/threads/event_pair.h"
#include "platform/threads/thread.h"

namespace vk2 {

namespace {

constexpr int kEventPairs = 16;
// A ring slot that a submission has claimed but not filled yet.
constexpr uint32_t kJobClaimed = 3;

enum Mode : uint32_t {
    kModeDirect = 0,   // ring jobs run in their waiters
    kModeWorkers = 1,  // workers serve the ring
    kModeStopping = 2,
};

struct EventPool {
    plat::EventPair pairs[kEventPairs];
    std::atomic<uint32_t> taken[kEventPairs] = {};
    std::atomic<uint32_t> next{0};
};

// Never destroyed: background threads that nobody stopped may still wait on
// these events while the process runs its static destructors.
EventPool& Events()
{
    static EventPool* pool = new EventPool;
    return *pool;
}

struct JobSlot {
    JobFunction function = nullptr;
    void* argument1 = nullptr;
    void* argument2 = nullptr;
    std::atomic<uint32_t> state{kJobFree};
    int events = -1;
};

struct BackgroundSlot {
    JobSlot job;
    plat::Thread* thread = nullptr;
    std::atomic<uint64_t> threadId{0};
};

struct JobSystem {
    std::mutex lock;  // serialises submissions, start and stop
    std::atomic<uint32_t> submitTicket{0};
    std::atomic<uint32_t> takeTicket{0};
    std::atomic<uint32_t> mode{kModeDirect};
    int workerCount = 0;
    plat::Thread* workers[kMaxWorkers] = {};
    std::atomic<uint64_t> workerIds[kMaxWorkers] = {};
    int wakeEvents = -1;
    JobSlot ring[kRingSlots];
    BackgroundSlot background[kBackgroundSlots];
    std::atomic<uint32_t> backgroundBusy{0};
};

JobSystem& Jobs()
{
    static JobSystem system;
    return system;
}

plat::EventPair* Pair(int index)
{
    return index >= 0 && index < kEventPairs ? &Events().pairs[index] : nullptr;
}

void SetSignal(int index)
{
    if (plat::EventPair* pair = Pair(index))
        pair->SetSignal();
}

void SetDone(int index)
{
    if (plat::EventPair* pair = Pair(index))
        pair->SetDone();
}

void ResetDone(int index)
{
    if (plat::EventPair* pair = Pair(index))
        pair->ResetDone();
}

void WaitEither(int index)
{
    if (plat::EventPair* pair = Pair(index))
        pair->WaitEither();
}

// Claims a free pair and creates both events; -1 (and an error) when all
// sixteen are in use.
int AcquireEventPair()
{
    EventPool& pool = Events();
    for (int attempt = 0; attempt < kEventPairs; ++attempt) {
        int index = static_cast<int>((pool.next.fetch_add(1) + 1) % kEventPairs);
        uint32_t expected = 0;
        if (pool.taken[index].compare_exchange_strong(expected, 1)) {
            pool.pairs[index].Create();
            return index;
        }
    }
    VK2_ERROR("event pair pool full (%d pairs)", kEventPairs);
    return -1;
}

void ReleaseEventPair(int& index)
{
    if (plat::EventPair* pair = Pair(index)) {
        pair->Destroy();
        Events().taken[index].store(0);
    }
    index = -1;
}

// Runs a taken slot's job, then reports it done: `done` first, `state`
// last, so a new submission to the slot cannot be confused with this one.
void RunSlot(JobSlot& slot)
{
    slot.function(slot.argument1, slot.argument2);
    SetDone(slot.events);
    slot.state.store(kJobFree);
}

void WorkerThreadMain(void* raw)
{
    JobSystem& jobs = Jobs();
    int number = static_cast<int>(reinterpret_cast<uintptr_t>(raw));
    (void)number;
    while (jobs.mode.load() != kModeStopping) {
        uint32_t t = jobs.takeTicket.fetch_add(1) + 1;
        if (static_cast<int32_t>(t - jobs.submitTicket.load()) > 0) {
            // Nothing queued: give the ticket back and sleep.
            jobs.takeTicket.fetch_sub(1);
            WaitEither(jobs.wakeEvents);
            continue;
        }
        JobSlot& slot = jobs.ring[(t - 1) % kRingSlots];
        uint32_t expected = kJobQueued;
        if (slot.state.compare_exchange_strong(expected, kJobRunning))
            RunSlot(slot);
        // Otherwise a waiter ran it, or the ticket belonged to a busy slot.
    }
}

void BackgroundThreadMain(void* raw)
{
    JobSystem& jobs = Jobs();
    BackgroundSlot& slot = jobs.background[reinterpret_cast<uintptr_t>(raw)];
    while (jobs.mode.load() != kModeStopping) {
        WaitEither(slot.job.events);
        uint32_t expected = kJobQueued;
        if (slot.job.state.compare_exchange_strong(expected, kJobRunning)) {
            jobs.backgroundBusy.fetch_add(1);
            slot.job.function(slot.job.argument1, slot.job.argument2);
            jobs.backgroundBusy.fetch_sub(1);
            slot.job.state.store(kJobFree);
        }
    }
}

void ApplyTmEnable(bool enabled)
{
    JobSystem& jobs = Jobs();
    uint32_t current = jobs.mode.load();
    if (current == kModeStopping)
        return;
    if (enabled) {
        // Ring jobs queued so far stay with their waiters.
        jobs.takeTicket.exchange(jobs.submitTicket.load());
        jobs.mode.compare_exchange_strong(current, kModeWorkers);
    } else {
        jobs.mode.compare_exchange_strong(current, kModeDirect);
    }
}

int TrySubmitBackgroundLocked(JobFunction function, void* argument1, void* argument2)
{
    JobSystem& jobs = Jobs();
    if (jobs.mode.load() == kModeStopping)
        return -1;
    for (int i = 0; i < kBackgroundSlots; ++i) {
        BackgroundSlot& slot = jobs.background[i];
        if (slot.thread && slot.job.state.load() != kJobFree)
            continue;
        if (!slot.thread) {
            slot.job.events = AcquireEventPair();
            if (slot.job.events < 0)
                return -1;
            char name[32];
            std::snprintf(name, sizeof(name), "backworker_thread#%d", i + 1);
            slot.thread = StartThread(BackgroundThreadMain, reinterpret_cast<void*>(uintptr_t(i)), name);
            if (!slot.thread) {
                ReleaseEventPair(slot.job.events);
                return -1;
            }
            slot.threadId.store(plat::GetThreadSystemId(slot.thread));
        }
        slot.job.function = function;
        slot.job.argument1 = argument1;
        slot.job.argument2 = argument2;
        slot.job.state.store(kJobQueued);
        SetSignal(slot.job.events);
        return i;
    }
    return -1;
}

}  // namespace

void StartWorkerThreads()
{
    StartWorkerThreadsFor(GetCpuCount());
}

void StartWorkerThreadsFor(uint32_t cpuCount)
{
    JobSystem& jobs = Jobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    if (jobs.workerCount > 0)
        return;
    int n = cpuCount == 0 ? kMaxWorkers : static_cast<int>(cpuCount) - 1;
    if (n > kMaxWorkers)
        n = kMaxWorkers;
    if (jobs.mode.load() == kModeStopping)
        jobs.mode.store(kModeDirect);
    if (n <= 0)
        return;
    jobs.wakeEvents = AcquireEventPair();
    for (JobSlot& slot : jobs.ring)
        if (slot.events < 0)
            slot.events = AcquireEventPair();
    ApplyTmEnable(cvars::tm_enable.GetBool());
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "worker_thread#%d", i + 1);
        plat::Thread* thread = StartThread(WorkerThreadMain, reinterpret_cast<void*>(uintptr_t(i + 1)), name);
        if (!thread)
            break;
        jobs.workers[jobs.workerCount] = thread;
        jobs.workerIds[jobs.workerCount].store(plat::GetThreadSystemId(thread));
        ++jobs.workerCount;
    }
}

void StopWorkerThreads()
{
    JobSystem& jobs = Jobs();
    plat::Thread* threads[kMaxWorkers + kBackgroundSlots] = {};
    int threadCount = 0;
    {
        std::lock_guard<std::mutex> guard(jobs.lock);
        jobs.mode.exchange(kModeStopping);
        if (jobs.workerCount > 0)
            SetDone(jobs.wakeEvents);  // manual reset: every worker wakes
        for (int i = 0; i < jobs.workerCount; ++i)
            threads[threadCount++] = jobs.workers[i];
        for (BackgroundSlot& slot : jobs.background) {
            if (slot.thread) {
                SetDone(slot.job.events);
                threads[threadCount++] = slot.thread;
            }
        }
    }
    // Joined without the lock: a job that is still running may submit.
    for (int i = 0; i < threadCount; ++i)
        JoinEngineThread(threads[i]);

    std::lock_guard<std::mutex> guard(jobs.lock);
    for (int i = 0; i < jobs.workerCount; ++i) {
        jobs.workers[i] = nullptr;
        jobs.workerIds[i].store(0);
    }
    jobs.workerCount = 0;
    ReleaseEventPair(jobs.wakeEvents);
    for (BackgroundSlot& slot : jobs.background) {
        if (!slot.thread)
            continue;
        slot.thread = nullptr;
        slot.threadId.store(0);
        ReleaseEventPair(slot.job.events);
    }
    for (JobSlot& slot : jobs.ring)
        ReleaseEventPair(slot.events);
    // Stopped: ring jobs still queued run in their waiters, and a later
    // background job starts its thread again.
    jobs.mode.store(kModeDirect);
}

int WorkerThreadCount()
{
    return Jobs().workerCount;
}

uint64_t WorkerThreadId(int index)
{
    return index >= 0 && index < kMaxWorkers ? Jobs().workerIds[index].load() : 0;
}

int SubmitWorkerJob(JobFunction function, void* argument1, void* argument2)
{
    if (!function)
        return -1;
    JobSystem& jobs = Jobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    for (;;) {
        uint32_t ticket = jobs.submitTicket.load();
        int s = static_cast<int>(ticket % kRingSlots);
        JobSlot& slot = jobs.ring[s];
        uint32_t expected = kJobFree;
        if (slot.state.compare_exchange_strong(expected, kJobClaimed)) {
            // The slot is filled before its ticket becomes visible, so a
            // worker never takes a half-written job.
            slot.function = function;
            slot.argument1 = argument1;
            slot.argument2 = argument2;
            ResetDone(slot.events);
            slot.state.store(kJobQueued);
            jobs.submitTicket.fetch_add(1);
            if (jobs.mode.load() == kModeWorkers)
                SetSignal(jobs.wakeEvents);
            return s;
        }
        // Busy: this ticket is used up; with all four busy, wait for one.
        jobs.submitTicket.fetch_add(1);
        if ((ticket + 1) % kRingSlots == 0)
            plat::YieldThread();
    }
}

void WaitWorkerJob(int s)
{
    if (s < 0 || s >= kRingSlots)
        return;
    JobSlot& slot = Jobs().ring[s];
    uint32_t expected = kJobQueued;
    if (slot.state.compare_exchange_strong(expected, kJobRunning)) {
        // Reported done as a worker does, so that another waiter of the
        // slot wakes too.
        RunSlot(slot);
        return;
    }
    if (expected == kJobFree)
        return;
    for (int i = 0; i < 4 && slot.state.load() != kJobFree; ++i)
        plat::SleepMs(1);
    // `done` may be set a moment before `state` is cleared.
    while (slot.state.load() == kJobRunning) {
        if (Pair(slot.events))
            WaitEither(slot.events);
        else
            plat::YieldThread();
        if (slot.state.load() == kJobRunning)
            plat::YieldThread();
    }
}

uint32_t WorkerJobState(int slot)
{
    if (slot < 0 || slot >= kRingSlots)
        return kJobFree;
    uint32_t state = Jobs().ring[slot].state.load();
    return state == kJobClaimed ? kJobQueued : state;
}

int TrySubmitBackgroundJob(JobFunction function, void* argument1, void* argument2)
{
    if (!function)
        return -1;
    JobSystem& jobs = Jobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    return TrySubmitBackgroundLocked(function, argument1, argument2);
}

int SubmitBackgroundJob(JobFunction function, void* argument1, void* argument2)
{
    if (!function)
        return -1;
    for (;;) {
        int slot = TrySubmitBackgroundJob(function, argument1, argument2);
        if (slot >= 0)
            return slot;
        bool allRunning = true;
        {
            std::lock_guard<std::mutex> guard(Jobs().lock);
            if (Jobs().mode.load() == kModeStopping) {
                VK2_ERROR("background job refused: the job threads are stopping");
                return -1;
            }
            for (BackgroundSlot& b : Jobs().background)
                allRunning = allRunning && b.thread;
        }
        // A slot without a thread that is still refused means the system
        // would not start one: waiting would never end.
        if (!allRunning) {
            VK2_ERROR("can't start a background job thread");
            return -1;
        }
        // Every slot busy: wait for one to finish.
        plat::SleepMs(1);
    }
}

uint32_t BackgroundJobState(int slot)
{
    if (slot < 0 || slot >= kBackgroundSlots)
        return kJobFree;
    return Jobs().background[slot].job.state.load();
}

uint32_t BackgroundBusyCount()
{
    return Jobs().backgroundBusy.load();
}

uint64_t BackgroundThreadId(int slot)
{
    return slot >= 0 && slot < kBackgroundSlots ? Jobs().background[slot].threadId.load() : 0;
}

int SleepingWorkerCount()
{
    plat::EventPair* pair = Pair(Jobs().wakeEvents);
    return pair ? pair->WaiterCount() : 0;
}

bool OnTmEnableChanged(CVar* variable, uint32_t)
{
    ApplyTmEnable(variable && variable->GetBool());
    return true;
}

namespace {

double MeasureCpuClockForKernel()
{
    return CpuClockRateOrFallback(MeasureCpuClock());
}

// Joins the kernel: the main thread is named and the processor clock
// measured at once (static initialisation runs on the main thread), the
// workers start and stop with KernelMain.
struct KernelJoin {
    KernelJoin()
    {
        JoinInitMainThread(InitMainThread);
        JoinCpuClock(MeasureCpuClockForKernel);
        KernelHooks().startWorkerThreads = StartWorkerThreads;
        KernelHooks().stopWorkerThreads = StopWorkerThreads;
    }
};

KernelJoin g_kernelJoin;

}  // namespace

}  // namespace vk2
