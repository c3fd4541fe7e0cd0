// Engine threads and their indices.
#include <mutex>

#include "core/jobs/jobs.h"
#include "core/kernel/logger.h"
#include "platform/os/thread_name.h"
#include "platform/threads/cpu_count.h"
#include "platform/threads/thread.h"

namespace vk2 {

namespace {

constexpr int kMaxThreadIndex = 10;

thread_local int t_threadIndex = -1;

// Built on the first call, so a thread started during static initialisation finds the lock ready.
std::mutex& IndexLock()
{
    static std::mutex lock;
    return lock;
}

uint32_t g_takenIndices = 0;  // bit i: index i in use (bit 0: the main thread)
uint64_t g_mainThreadId = 0;

int TakeIndex()
{
    std::lock_guard<std::mutex> guard(IndexLock());
    for (int i = 1; i < kMaxThreadIndex; ++i) {
        if (!(g_takenIndices & (1u << i))) {
            g_takenIndices |= 1u << i;
            return i;
        }
    }
    // Index 10 has no bit and may be held by several threads at once, so FreeIndex leaves it
    // alone.
    return kMaxThreadIndex;
}

void FreeIndex(int index)
{
    if (index <= 0 || index >= kMaxThreadIndex)
        return;
    std::lock_guard<std::mutex> guard(IndexLock());
    g_takenIndices &= ~(1u << index);
}

struct EngineThreadStart {
    void (*function)(void*);
    void* argument;
};

void EngineThreadEntry(void* raw)
{
    // Copied first, so the record is released before the function runs, however long that takes.
    EngineThreadStart start = *static_cast<EngineThreadStart*>(raw);
    delete static_cast<EngineThreadStart*>(raw);
    // Taken on the new thread, because t_threadIndex is thread-local. It goes back only when the
    // function returns, after which a later thread may get the same number.
    t_threadIndex = TakeIndex();
    start.function(start.argument);
    FreeIndex(t_threadIndex);
    t_threadIndex = -1;
}

}  // namespace

int GetThreadIndex()
{
    return t_threadIndex;
}

void InitMainThread()
{
    g_mainThreadId = plat::CurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(IndexLock());
        g_takenIndices |= 1u;
    }
    t_threadIndex = 0;
    SetDebuggerThreadName(g_mainThreadId, "main_thread");
}

bool IsMainThread()
{
    // An id of 0 means InitMainThread has not run yet; until then no thread counts as the main
    // one.
    return g_mainThreadId != 0 && plat::CurrentThreadId() == g_mainThreadId;
}

void SetDebuggerThreadName(uint64_t threadId, const char* name)
{
    plat::SetThreadName(threadId, name);
}

plat::Thread* StartThread(void (*function)(void*), void* argument, const char* name)
{
    if (!function)
        return nullptr;
    // Each start has a record of its own, so any number of threads may be
    // starting at once.
    auto* start = new EngineThreadStart{function, argument};
    plat::Thread* thread =
        plat::CreateThread(EngineThreadEntry, start, name, plat::kDefaultThreadStackBytes);
    // Once the thread exists, EngineThreadEntry owns the record and may already have deleted it;
    // only on failure is it still ours.
    if (!thread) {
        delete start;
        VK2_ERROR("can't start thread '%s'", name ? name : "");
    }
    return thread;
}

void JoinEngineThread(plat::Thread* thread)
{
    plat::JoinThread(thread);
}

uint32_t GetCpuCount()
{
    return plat::GetCpuCount();
}

uint32_t CountBits(uint32_t value)
{
    // For example, 0xB has three bits set and gives 3.
    return static_cast<uint32_t>(__builtin_popcount(value));
}

}  // namespace vk2
