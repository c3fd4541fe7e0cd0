#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <string>

#include "core/kernel/heap.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "platform/os/run_child.h"

namespace vk2 {
namespace {

// What an ordinary static initialiser of the program finds.
struct InitWitness {
    InitWitness()
        : stage(GetKernelStage()),
          logger(GetLogger() != nullptr),
          bus(GetMessageBus() != nullptr),
          clockStarted(GetKernelClock().counterFrequency != 0)
    {
    }
    KernelStage stage;
    bool logger;
    bool bus;
    bool clockStarted;
};
const InitWitness g_witness;

TEST(StaticInit, KernelAndClockComeBeforeOtherInitialisers)
{
    EXPECT_EQ(g_witness.stage, KernelStage::Initialised);
    EXPECT_TRUE(g_witness.logger);
    EXPECT_TRUE(g_witness.bus);
    EXPECT_TRUE(g_witness.clockStarted);
    // The kernel's bus holds the quit listener, subscribed to 101.
    EXPECT_GE(GetMessageBus()->ListenerCount(), 1u);
}

int g_reportFd = -1;

void Report(const char* text)
{
    ssize_t n = write(g_reportFd, text, strlen(text));
    (void)n;
}

// A static object created after the kernel: its destructor runs before the
// kernel shuts down, with the bus and the logger still there.
struct LateStatic {
    ~LateStatic()
    {
        Report(GetMessageBus() && GetLogger() && GetKernelStage() == KernelStage::Initialised ? "late:alive "
                                                                                            : "late:gone ");
        void* p = GlobalHeap().Alloc(40);
        GlobalHeap().Free(p);
    }
};

// A fresh copy of this program, started by the test below with
// VK2_SHUTDOWN_PROBE set: it makes a late static object and exits at once,
// reporting the order of the exit steps on stdout.
const bool g_shutdownProbe = [] {
    if (!getenv("VK2_SHUTDOWN_PROBE"))
        return false;
    g_reportFd = STDOUT_FILENO;
    KernelHooks().removeCrashHandlers = [] {
        Report(GetMessageBus() == nullptr && GetLogger() == nullptr ? "shutdown:done " : "shutdown:early ");
    };
    static LateStatic late;
    exit(0);
}();

TEST(StaticInit, KernelShutdownRunsLast)
{
    os_test::ChildResult r = os_test::RunInChild([] {
        setenv("VK2_SHUTDOWN_PROBE", "1", 1);
        execl("/proc/self/exe", "core_tests", static_cast<char*>(nullptr));
        _exit(99);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("late:alive shutdown:done"), std::string::npos) << r.output;
}

TEST(KernelHooks, JoinsRunStepsTheKernelAlreadyPassed)
{
    KernelHookTable saved = KernelHooks();
    // Counted by captureless hooks, so kept in statics: reset for each run.
    static int mainThreadRuns;
    static int installs;
    mainThreadRuns = 0;
    installs = 0;
    JoinInitMainThread([] { ++mainThreadRuns; });
    JoinCrashHandlers([] { ++installs; }, nullptr);
    EXPECT_EQ(mainThreadRuns, 1);
    EXPECT_EQ(installs, 1);
    KernelClock before = GetKernelClock();
    JoinCpuClock([] { return 4.0e9; });
    EXPECT_DOUBLE_EQ(GetKernelClock().usPerCpuTick, 2.5e-4);
    GetKernelClock() = before;
    KernelHooks() = saved;
}

}  // namespace
}  // namespace vk2
