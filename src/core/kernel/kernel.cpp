#include "core/kernel/kernel.h"

#include <cstdlib>
#include <new>

#include "core/kernel/heap.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/logger.h"
#include "core/kernel/main_loop.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/static_init.h"
#include "platform/threads/fork_handlers.h"

namespace vk2 {

namespace {

KernelStage g_stage = KernelStage::NotStarted;
KernelHookTable g_hooks = {};

}  // namespace

MemHeap& GlobalHeap()
{
    // Built on first use, which may come from a library's static initialiser
    // before the kernel's own; never destroyed, since the C++ runtime's
    // static destructors still release blocks after the last of ours.
    alignas(MemHeap) static unsigned char storage[sizeof(MemHeap)];
    static MemHeap* heap = new (storage) MemHeap("Global", MemHeap::kGlobalSizeHint);
    return *heap;
}

namespace {

// The logger's lock is taken before the heap's (a sink may allocate), so the
// same order is used around fork().
void PrepareFork()
{
    if (Logger* logger = GetLogger())
        logger->LockForFork();
    GlobalHeap().LockForFork();
}

void AfterFork()
{
    GlobalHeap().UnlockAfterFork();
    if (Logger* logger = GetLogger())
        logger->UnlockAfterFork();
}

}  // namespace

KernelHookTable& KernelHooks()
{
    return g_hooks;
}

KernelStage GetKernelStage()
{
    return g_stage;
}

void JoinInitMainThread(void (*initMainThread)())
{
    g_hooks.initMainThread = initMainThread;
    if (initMainThread && g_stage != KernelStage::NotStarted)
        initMainThread();
}

void JoinCpuClock(double (*measureCpuClock)())
{
    g_hooks.measureCpuClock = measureCpuClock;
    if (measureCpuClock && g_stage != KernelStage::NotStarted)
        SetCpuClock(measureCpuClock());
}

void JoinCrashHandlers(void (*install)(), void (*remove)())
{
    g_hooks.installCrashHandlers = install;
    g_hooks.removeCrashHandlers = remove;
    if (install && g_stage != KernelStage::NotStarted && g_stage != KernelStage::ShutDown)
        install();
}

void KernelInit()
{
    if (g_stage != KernelStage::NotStarted)
        return;
    SetEventSource(nullptr);
    SetMainLoopPaused(false);
    KernelQuitListener().quitRequested = false;
    ResetMemoryRegistries();
    if (g_hooks.initMainThread)
        g_hooks.initMainThread();
    GlobalHeap();
    CreateLogger();
    if (g_hooks.installCrashHandlers)
        g_hooks.installCrashHandlers();
    CreateMessageBus();
    plat::AddForkHandlers(PrepareFork, AfterFork, AfterFork);
    g_stage = KernelStage::Initialised;
    atexit(KernelShutdown);
}

void KernelShutdown()
{
    if (g_stage == KernelStage::NotStarted || g_stage == KernelStage::ShutDown)
        return;
    DestroyMessageBus();
    DestroyLogger();
    if (g_hooks.removeCrashHandlers)
        g_hooks.removeCrashHandlers();
    // The "Global" heap stays: blocks of the C++ runtime's own statics are
    // still released into it after this, and the process's end returns its
    // pages.
    g_stage = KernelStage::ShutDown;
}

namespace {

// The kernel first, before every other static initialiser of the program;
// then the frame clock.
__attribute__((constructor(VK2_INIT_PRIORITY_KERNEL))) void RunKernelInit()
{
    KernelInit();
}

__attribute__((constructor(VK2_INIT_PRIORITY_TIMER))) void RunInitTimer()
{
    InitTimer();
}

}  // namespace

}  // namespace vk2
