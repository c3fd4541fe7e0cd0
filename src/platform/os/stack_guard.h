#pragma once
// The stack-overflow guard of the main thread: a SIGSEGV handler on an
// alternate signal stack that acts only when the faulting address lies in
// the guarded thread's stack guard region. Every other fault goes on to the
// handler that was installed before the guard (the crash handler) or, when
// there was none, to the system's default action.
#include <cstdint>

namespace vk2::plat {

// Called on the alternate stack after a stack overflow. It should report
// and end the process; when it returns the process ends with exit code 1.
using StackOverflowHandler = void (*)();

// Guards the calling thread. Returns false when the signal stack or the
// handler cannot be installed.
bool InstallStackOverflowGuard(StackOverflowHandler handler);
// Puts the previous SIGSEGV action back.
void RemoveStackOverflowGuard();
// Whether `address` lies in the guarded thread's stack guard region (for
// the handler; false before InstallStackOverflowGuard).
bool IsInStackGuardRegion(uintptr_t address);

}  // namespace vk2::plat
