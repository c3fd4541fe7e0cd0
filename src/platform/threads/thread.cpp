/*
 * Starts and joins pthreads, and wraps sleeping and yielding. CreateThread keeps a StartRecord on
 * its own stack and blocks on the semaphore inside it until ThreadEntry has stored the system id
 * and set the name. After that the new thread works from its own copies. The Thread handle lives
 * until JoinThread frees it, so a handle must be joined once and not used afterwards.
 */
#include "platform/threads/thread.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <new>

#include "platform/crash/crash_signals.h"
#include "platform/os/thread_name.h"

namespace vk2::plat {

struct Thread {
    pthread_t handle;
    uint64_t systemId;
};

namespace {

struct StartRecord {
    ThreadFunction function;
    void* argument;
    const char* name;
    Thread* thread;
    sem_t started;
};

void* ThreadEntry(void* raw)
{
    auto* record = static_cast<StartRecord*>(raw);
    ThreadFunction function = record->function;
    void* argument = record->argument;
    uint64_t id = CurrentThreadId();
    record->thread->systemId = id;
    SetCurrentThreadName(record->name ? record->name : "");
    // The creator owns the record: after this post it may be gone.
    sem_post(&record->started);
    // A fault of this thread gets its crash report too.
    void* signalStack = PrepareThreadSignalStack();
    function(argument);
    ReleaseThreadSignalStack(signalStack);
    ForgetThreadName(id);
    return nullptr;
}

}  // namespace

Thread* CreateThread(ThreadFunction function, void* argument, const char* name, size_t stackBytes)
{
    if (!function)
        return nullptr;
    auto* thread = new (std::nothrow) Thread{};
    if (!thread)
        return nullptr;
    StartRecord record{function, argument, name, thread, {}};
    sem_init(&record.started, 0, 0);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread_attr_setstacksize refuses sizes below this minimum, so smaller requests are raised
    // to it.
    if (stackBytes < static_cast<size_t>(PTHREAD_STACK_MIN))
        stackBytes = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, stackBytes);
    int result = pthread_create(&thread->handle, &attributes, ThreadEntry, &record);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        sem_destroy(&record.started);
        delete thread;
        return nullptr;
    }
    // A signal can interrupt the wait. Returning then would end the record while the new thread
    // still uses it.
    while (sem_wait(&record.started) != 0 && errno == EINTR) {
    }
    sem_destroy(&record.started);
    return thread;
}

void JoinThread(Thread* thread)
{
    if (!thread)
        return;
    pthread_join(thread->handle, nullptr);
    delete thread;
}

uint64_t GetThreadSystemId(const Thread* thread)
{
    return thread ? thread->systemId : 0;
}

void SleepMs(uint32_t milliseconds)
{
    // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanoseconds below one second as
    // nanosleep requires.
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back into request, so an interrupted sleep continues with the
    // remainder.
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

void YieldThread()
{
    sched_yield();
}

}  // namespace vk2::plat
