/*
 * Crashes a child process on purpose and judges it by its exit state and output. A stack overflow
 * has to end in the crash text and exit code 1, while another SIGSEGV must still kill the process
 * by signal. Both run in a child because the fault ends the process it happens in.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "core/kernel/kernel_hooks.h"
#include "core/kernel/stack_overflow_report.h"
#include "platform/os/overflow_stack.h"
#include "platform/os/run_child.h"

namespace vk2 {
namespace {

TEST(StackOverflowReport, ShowsTheMessageAndExitsWithOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns SIGSEGV";
#endif
    for (bool withNames : {false, true}) {
        os_test::ChildResult r = os_test::RunInChild([withNames] {
            // Selects SDL's offscreen video driver, so the message needs no display.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            KernelHooks().exceptionCodeName = nullptr;
            if (withNames)
                KernelHooks().exceptionCodeName = [](uint32_t code) {
                    return code == kStackOverflowCode ? "Stack overflow" : "?";
                };
            ASSERT_TRUE(InstallStackOverflowReport());
            os_test::OverflowStack(0);
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("Application error.\nApplication just crashed!\n\nApplication:\t\t/"),
                  std::string::npos)
            << r.output;
        // Without the name hook the report falls back to the code in hexadecimal; with it, the
        // hook's text takes that place.
        const char* details = withNames ? "Exception Details:\t\tStack overflow\n"
                                        : "Exception Details:\t\t0xC00000FD\n";
        EXPECT_NE(r.output.find(details), std::string::npos) << r.output;
    }
}

TEST(StackOverflowReport, OtherFaultsAreNotReported)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns SIGSEGV";
#endif
    os_test::ChildResult r = os_test::RunInChild([] {
        ASSERT_TRUE(InstallStackOverflowReport());
        // raise delivers the same signal with the stack intact, so the signal number alone must
        // not trigger the report.
        raise(SIGSEGV);
    });
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_EQ(r.output.find("Application just crashed!"), std::string::npos);
}

}  // namespace
}  // namespace vk2
