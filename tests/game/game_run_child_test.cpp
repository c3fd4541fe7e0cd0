// How a run's child ended, as a failing run's message says it: its exit
// code, the signal that killed it, or its time limit (the three all read
// exit code -1 but the first).
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "game_run.h"

namespace vk2::game_test {
namespace {

TEST(GameRunChild, TellsAnExitASignalAndTheTimeLimitApart)
{
    const ChildResult exited = RunInChild([] { return 3; }, 5);
    EXPECT_EQ(exited.exitCode, 3);
    EXPECT_EQ(exited.signal, 0);
    EXPECT_NE(exited.Ending().find("exited with 3"), std::string::npos) << exited.Ending();

    const ChildResult crashed = RunInChild(
        [] {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
            return 0;
        },
        5);
    EXPECT_EQ(crashed.exitCode, -1);
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_FALSE(crashed.timedOut);
    EXPECT_NE(crashed.Ending().find("signal 11"), std::string::npos) << crashed.Ending();

    const ChildResult stuck = RunInChild(
        [] {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return 0;
        },
        1);
    EXPECT_EQ(stuck.exitCode, -1);
    EXPECT_TRUE(stuck.timedOut);
    EXPECT_LT(stuck.seconds, 20.0);
    EXPECT_NE(OutputTail(stuck).find("time limit"), std::string::npos) << OutputTail(stuck);
}

}  // namespace
}  // namespace vk2::game_test
