#pragma once
// Threads with a chosen stack size and a name, sleeping and yielding.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

constexpr size_t kDefaultThreadStackBytes = 0x20000;  // 128 KB

using ThreadFunction = void (*)(void* argument);

struct Thread;

// Starts `function(argument)` on a new thread with the given stack size and
// name (kept in full by the thread-name registry; the system shows the first
// 15 characters). Returns once the thread runs and is named, so the name is
// readable at once. Null when the system refuses the thread.
Thread* CreateThread(ThreadFunction function, void* argument, const char* name,
                     size_t stackBytes = kDefaultThreadStackBytes);
// Waits for the thread to end and frees the handle (null is ignored).
void JoinThread(Thread* thread);
// The thread's system id (as CurrentThreadId reads it on that thread).
uint64_t GetThreadSystemId(const Thread* thread);

void SleepMs(uint32_t milliseconds);
void YieldThread();

}  // namespace vk2::plat
