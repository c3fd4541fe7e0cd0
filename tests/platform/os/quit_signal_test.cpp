// The quit signals' deadline: a process that does not end by itself soon
// after the first signal is ended by the watch thread, with status 0 once
// it has saved its data; one that ends in time, or forgets the signal,
// ends as it chooses.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/os/quit_signal.h"
#include "run_child.h"

namespace vk2::os_test {
namespace {

using Clock = std::chrono::steady_clock;

enum class After { kHang, kSaveThenHang, kEndAtOnce, kForgetThenEnd, kSignalAgain };

struct Outcome {
    ChildResult result;
    double seconds = 0;
};

Outcome SignalAndThen(After after)
{
    const auto start = Clock::now();
    Outcome outcome;
    outcome.result = RunInChild([after] {
        if (!plat::InstallQuitSignalHandlers())
            _exit(90);
        if (after == After::kSaveThenHang)
            plat::MarkQuitDataSaved();
        raise(SIGTERM);
        if (plat::QuitSignalReceived() != SIGTERM)
            _exit(91);
        switch (after) {
        case After::kEndAtOnce:
            plat::RemoveQuitSignalHandlers();
            _exit(7);
        case After::kForgetThenEnd:
            plat::ClearQuitSignal();
            sleep(plat::kQuitGraceMilliseconds / 1000 + 1);  // past the deadline
            plat::RemoveQuitSignalHandlers();
            _exit(5);
        case After::kSignalAgain:
            raise(SIGTERM);
            _exit(92);
        default:
            for (;;)
                pause();
        }
    });
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return outcome;
}

TEST(QuitSignal, TheFirstSignalEndsAStuckProcessAfterTheGrace)
{
    const double grace = plat::kQuitGraceMilliseconds / 1000.0;
    ASSERT_LT(plat::kQuitGraceBaseMilliseconds, 2000);

    Outcome hung = SignalAndThen(After::kHang);
    EXPECT_TRUE(hung.result.signaled) << hung.result.output;
    EXPECT_EQ(hung.result.signal, SIGTERM);
    EXPECT_NE(hung.result.output.find("did not end in time"), std::string::npos) << hung.result.output;
    EXPECT_GE(hung.seconds, grace - 0.05);
    EXPECT_LT(hung.seconds, grace + 8.0);  // a loaded machine may be slow to schedule the watch

    Outcome saved = SignalAndThen(After::kSaveThenHang);
    EXPECT_TRUE(saved.result.exited) << saved.result.output;
    EXPECT_EQ(saved.result.exitCode, 0);
    EXPECT_NE(saved.result.output.find("tear-down took too long"), std::string::npos) << saved.result.output;
}

TEST(QuitSignal, AProcessThatEndsOrForgetsTheSignalEndsAsItChooses)
{
    Outcome quick = SignalAndThen(After::kEndAtOnce);
    EXPECT_TRUE(quick.result.exited);
    EXPECT_EQ(quick.result.exitCode, 7) << quick.result.output;

    Outcome forgot = SignalAndThen(After::kForgetThenEnd);
    EXPECT_TRUE(forgot.result.exited);
    EXPECT_EQ(forgot.result.exitCode, 5) << forgot.result.output;
    EXPECT_EQ(forgot.result.output, "");

    // A second signal still takes the default action at once.
    Outcome twice = SignalAndThen(After::kSignalAgain);
    EXPECT_TRUE(twice.result.signaled);
    EXPECT_EQ(twice.result.signal, SIGTERM);
    EXPECT_EQ(twice.result.output, "");  // not the watch's doing
}

}  // namespace
}  // namespace vk2::os_test
