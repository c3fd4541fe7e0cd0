#pragma once
// Thread names. Linux keeps at most 15 characters of a thread's name; the
// full name is kept in a registry of our own, which the debugger-facing
// name (the first 15 characters) is taken from.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

constexpr size_t kThreadNameCapacity = 64;   // characters kept, terminator included
constexpr int kMaxNamedThreads = 64;

// The calling thread's system id (gettid).
uint64_t CurrentThreadId();
// Names a thread of this process by its system id. Returns false when the
// registry is full (the system name is still set).
bool SetThreadName(uint64_t threadId, const char* name);
bool SetCurrentThreadName(const char* name);
// Copies the registered full name into `out` (cut to capacity); false and
// an empty text when the thread has none.
bool GetThreadName(uint64_t threadId, char* out, size_t capacity);
// Forgets a thread's name (when it ends).
void ForgetThreadName(uint64_t threadId);

}  // namespace vk2::plat
