#pragma once
// Fault signals of the process: handlers on an alternate signal stack that
// describe the fault (signal, the exception code the crash report uses, the
// faulting address, the registers) and hand it to the engine's crash
// handler. When the handler returns, the default action of the signal
// follows and ends the process.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

// The general registers at the fault, 64-bit on this machine.
struct CrashRegisters {
    uint64_t ip, sp, bp;
    uint64_t ax, bx, cx, dx, si, di;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t flags;
    uint16_t cs, ss, ds, es, fs, gs;
};

struct CrashInfo {
    int signal;
    int signalCode;          // si_code
    uint32_t exceptionCode;  // in the report's numbering (0xC0000005 access violation, ...)
    uintptr_t faultAddress;  // the address that could not be accessed (SIGSEGV, SIGBUS)
    bool writeAccess;        // the faulting access was a write
    uintptr_t address;       // the instruction that faulted
    bool hasRegisters;
    CrashRegisters registers;
};

using CrashHandler = void (*)(const CrashInfo& info);

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP on
// an alternate stack of the calling thread. False when the stack
// or a handler cannot be installed.
bool InstallCrashSignalHandlers(CrashHandler handler);
// Puts the previous actions back.
void RemoveCrashSignalHandlers();

// Gives the calling thread an alternate signal stack of its own, so that
// the handler can write its report for a fault of that thread too (also a
// stack overflow). Returns the stack for ReleaseThreadSignalStack, or none
// when the thread has one already or it could not be made. Every thread
// the platform starts calls it.
void* PrepareThreadSignalStack();
// Takes the thread's alternate stack away and frees it; before the thread
// ends.
void ReleaseThreadSignalStack(void* stack);

// The process's fault-message mode: when suppressed, the crash handler
// writes its text to stderr and leaves no files. Also set by the
// environment variable VK2_CRASH_QUIET=1.
void SetFaultMessagesSuppressed(bool suppressed);
bool AreFaultMessagesSuppressed();

// Maps a signal and its si_code onto the report's exception codes.
uint32_t ExceptionCodeForSignal(int signal, int code, uintptr_t faultAddress, uintptr_t stackPointer);

// "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGTRAP", "SIGABRT"; "signal"
// for any other.
const char* SignalName(int signal);

// Writes the whole text to a descriptor (retrying short writes).
void WriteAll(int fd, const char* text, size_t length);

}  // namespace vk2::plat
