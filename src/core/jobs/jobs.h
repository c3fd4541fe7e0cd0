#pragma once
// Job threads: a ring of four job slots served by up to three worker threads,
// and up to four background threads with one slot each. A job is a plain
// call {function, two arguments}; completion shows in the slot's state.
// The setting tm_enable chooses between handing ring jobs to the workers and
// running them in the thread that waits for them.
#include <cstdint>

namespace vk2 {

using JobFunction = void (*)(void* argument1, void* argument2);

enum JobState : uint32_t {
    kJobFree = 0,
    kJobQueued = 1,
    kJobRunning = 2,
};

constexpr int kRingSlots = 4;
constexpr int kBackgroundSlots = 4;
constexpr int kMaxWorkers = 3;

namespace plat {
struct Thread;
}

// Starts an engine thread: 128 KB stack, the given name, and a thread index
// for as long as `function` runs. Null when the system refuses the thread.
plat::Thread* StartThread(void (*function)(void* argument), void* argument, const char* name);
// Waits for a thread of StartThread to end and frees its handle.
void JoinEngineThread(plat::Thread* thread);
// Names a thread (by system id) for the debugger and the thread list.
void SetDebuggerThreadName(uint64_t threadId, const char* name);

// Thread index: 0 for the main thread, 1 to 9 (10 when all are taken) for
// threads started through StartThread while they run, -1 for other threads.
int GetThreadIndex();
// Records the calling thread as the main thread: index 0, named "main_thread".
void InitMainThread();
// True on the thread that called InitMainThread.
bool IsMainThread();

// Starts min(processors - 1, 3) workers ("worker_thread#1" ...); a count of 0
// gives 3, one processor none.
void StartWorkerThreads();
void StartWorkerThreadsFor(uint32_t cpuCount);
// Stops every job thread: running jobs finish, queued ring jobs are dropped.
void StopWorkerThreads();
int WorkerThreadCount();
// Workers asleep, waiting for a job (tests, statistics).
int SleepingWorkerCount();
// The system id of worker i (0-based), or 0.
uint64_t WorkerThreadId(int index);

// Queues {function, argument1, argument2} on the ring and returns its slot
// (0..3); with all four slots busy it waits until one is freed.
int SubmitWorkerJob(JobFunction function, void* argument1, void* argument2 = nullptr);
// Returns once the slot's job has finished, running it here if no worker
// took it; any number of threads may wait for the same job. A slot outside
// 0..3 (-1: no job) returns at once.
void WaitWorkerJob(int slot);
uint32_t WorkerJobState(int slot);

// Hands the job to a background thread (created on first use of the slot)
// and returns the slot (0..3). With all four slots busy it waits for one to
// become free. Poll BackgroundJobState(slot) for kJobFree to see it finished.
// -1 (with an error) only while the job threads are stopping or when no
// thread can be started: the job was not run.
int SubmitBackgroundJob(JobFunction function, void* argument1, void* argument2 = nullptr);
// As SubmitBackgroundJob, but -1 at once when every slot is busy.
int TrySubmitBackgroundJob(JobFunction function, void* argument1, void* argument2 = nullptr);
uint32_t BackgroundJobState(int slot);
// Number of background jobs running now.
uint32_t BackgroundBusyCount();
// The system id of background slot i's thread, or 0 when it has none.
uint64_t BackgroundThreadId(int slot);

// Change callback of tm_enable: resynchronises the ring and switches mode.
class CVar;
bool OnTmEnableChanged(CVar* variable, uint32_t userData);

// Number of set bits.
uint32_t CountBits(uint32_t value);
// Processors in the process's affinity mask (0 when it cannot be read).
uint32_t GetCpuCount();

}  // namespace vk2
