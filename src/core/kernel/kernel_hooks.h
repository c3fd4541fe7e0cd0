#pragma once
// The kernel's joins with the subsystems it starts and stops but does not
// own. Each owner fills its entry (from its own static initialiser or at its
// start-up); the kernel runs an entry only when it is set.
#include <cstdint>

namespace vk2 {

class OptionList;

struct KernelHookTable {
    // Static initialisation (run at once by the Join functions below when
    // the kernel has already passed the step).
    void (*initMainThread)();
    double (*measureCpuClock)();  // processor cycles per second
    void (*installCrashHandlers)();
    void (*removeCrashHandlers)();
    // Kernel start, in this order.
    void (*startWorkerThreads)();
    void (*resetClassRegistry)();
    void (*createLexerPools)();
    void (*registerStaticCVars)();
    // The application's main function; its result is the process's.
    int (*runApplication)(OptionList& options);
    // Kernel stop, in this order.
    void (*freeCVarTexts)();
    void (*destroyLexerPools)();
    void (*stopWorkerThreads)();
    // Describes a fault code for the stack-overflow report.
    const char* (*exceptionCodeName)(uint32_t code);
};

KernelHookTable& KernelHooks();

// Set the entries used during static initialisation; when the kernel is
// already initialised the step runs at once.
void JoinInitMainThread(void (*initMainThread)());
void JoinCpuClock(double (*measureCpuClock)());
void JoinCrashHandlers(void (*install)(), void (*remove)());

}  // namespace vk2
