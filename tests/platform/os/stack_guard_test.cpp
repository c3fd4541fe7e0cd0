/*
 * Makes forked children fault on purpose and tells from their exit status and output who dealt
 * with the fault. Each child installs the guard, then overflows its stack or writes through a null
 * address, while the parent only examines the ChildResult. The exit codes keep the cases apart: 3
 * comes from ReportOverflow, 5 from CrashHandler, and 1 is expected when the guard's handler
 * returns.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "platform/os/overflow_stack.h"
#include "platform/os/run_child.h"
#include "platform/os/stack_guard.h"

namespace vk2::plat {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "the sanitizer owns SIGSEGV"
#else
// Still an expression, so that the semicolon after the macro completes a statement.
#define SKIP_UNDER_ASAN() (void)0
#endif

// Runs while a fault is being handled, so it keeps to write and _exit, which are
// async-signal-safe; printf or exit would not be.
void ReportOverflow()
{
    static const char kText[] = "guard: stack overflow\n";
    ssize_t n = write(STDERR_FILENO, kText, sizeof(kText) - 1);
    (void)n;
    _exit(3);
}

__attribute__((noinline)) void WriteThroughNull()
{
    // Read through a volatile so that the compiler cannot see the null.
    static volatile uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
}

TEST(StackGuard, ReportsStackOverflow)
{
    SKIP_UNDER_ASAN();
    os_test::ChildResult r = os_test::RunInChild([] {
        // A failed ASSERT only leaves the lambda; the child then exits with 0, which the parent's
        // check for 3 catches.
        ASSERT_TRUE(InstallStackOverflowGuard(ReportOverflow));
        os_test::OverflowStack(0);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.output.find("guard: stack overflow"), std::string::npos) << r.output;
}

TEST(StackGuard, ExitsWithOneWhenHandlerReturns)
{
    SKIP_UNDER_ASAN();
    os_test::ChildResult r = os_test::RunInChild([] {
        ASSERT_TRUE(InstallStackOverflowGuard([] {}));
        os_test::OverflowStack(0);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
}

TEST(StackGuard, NullDereferenceIsNotClaimed)
{
    SKIP_UNDER_ASAN();
#if defined(__SANITIZE_THREAD__)
    // The fault passes to the handler before the guard's, here the thread
    // sanitizer's own, which ends the process with its exit code instead.
    GTEST_SKIP() << "the sanitizer's fault handler comes before the guard";
#endif
    os_test::ChildResult r = os_test::RunInChild([] {
        ASSERT_TRUE(InstallStackOverflowGuard(ReportOverflow));
        EXPECT_FALSE(IsInStackGuardRegion(0));
        WriteThroughNull();
    });
    // The child must die of the signal itself, so that a null write still looks like an ordinary
    // crash to its parent.
    EXPECT_TRUE(r.signaled) << r.output;
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_EQ(r.output.find("guard: stack overflow"), std::string::npos) << r.output;
}

void CrashHandler(int, siginfo_t*, void*)
{
    static const char kText[] = "crash handler\n";
    ssize_t n = write(STDERR_FILENO, kText, sizeof(kText) - 1);
    (void)n;
    _exit(5);
}

TEST(StackGuard, OtherFaultsGoToTheEarlierHandler)
{
    SKIP_UNDER_ASAN();
    os_test::ChildResult r = os_test::RunInChild([] {
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_sigaction = CrashHandler;
        // SA_SIGINFO selects the three-argument sa_sigaction form.
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        // The guard goes in after CrashHandler, since it can pass a fault on only to a handler
        // that was there before it.
        ASSERT_TRUE(InstallStackOverflowGuard(ReportOverflow));
        WriteThroughNull();
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.output.find("crash handler"), std::string::npos);
    EXPECT_EQ(r.output.find("guard:"), std::string::npos);
}

}  // namespace
}  // namespace vk2::plat
