// The GL thread check: a GL call from a thread that does not hold the
// context fails loudly, naming the call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gpu/gl_fixture.h"

namespace vk2::plat::test {
namespace {

// Guards g_failures, since failures can be recorded on a worker thread while the test body runs on
// another.
std::mutex g_lock;
std::vector<std::string> g_failures;

void Record(const char* call, const char* message) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_failures.push_back(std::string(call) + ": " + message);
}

// Empties the list as it returns it, so each call yields only what was reported since the previous
// one.
std::vector<std::string> TakeFailures() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_failures, {});
}

class GlThreadCheck : public GlDeviceTest {
protected:
    // The order matters: m_wasOn is read before the check is forced on, and Record is installed
    // before the base class sets up the device, so a failure during setup is collected. The final
    // TakeFailures drops those, and the test body starts with an empty list.
    void SetUp() override {
        m_wasOn = GlThreadCheckEnabled();
        SetGlThreadCheck(true);
        m_previous = SetGlThreadFailureHandler(Record);
        GlDeviceTest::SetUp();
        TakeFailures();
    }
    // The base class tears down while Record is still installed; only then are the old handler and
    // setting put back.
    void TearDown() override {
        GlDeviceTest::TearDown();
        SetGlThreadFailureHandler(m_previous);
        SetGlThreadCheck(m_wasOn);
        TakeFailures();
    }
    bool m_wasOn = false;
    GlThreadFailureHandler m_previous = nullptr;
};

TEST_F(GlThreadCheck, TheTestsRunWithTheCheckOn) {
    const char* value = std::getenv("VK2_GL_THREAD_CHECK");
    if (value && std::strcmp(value, "0") == 0) GTEST_SKIP() << "turned off by VK2_GL_THREAD_CHECK=0";
    // Looks at the saved value, because SetUp has already switched the check on by now.
    EXPECT_TRUE(m_wasOn);
}

TEST_F(GlThreadCheck, ACallFromAThreadWithoutTheContextIsReported) {
    // The owner's own calls pass.
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    EXPECT_TRUE(IsColour(ReadTarget()[0], 0, 0, 0xFF));
    EXPECT_TRUE(TakeFailures().empty());
    // The join comes before TakeFailures, so the report is complete when it is read.
    std::thread other([&] { m_device->Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0); });
    other.join();
    std::vector<std::string> failures = TakeFailures();
    ASSERT_FALSE(failures.empty());
    // rfind with position 0 matches only at the start, where Record puts the call's name.
    EXPECT_EQ(failures[0].rfind("gl", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find("holds no GL context"), std::string::npos) << failures[0];
}

TEST_F(GlThreadCheck, HandedOverOnlyTheHolderMayCall) {
    ASSERT_EQ(m_device->ReleaseFromThisThread(), GPU_OK);
    std::mutex step;
    // Locked before the holder starts, so the holder stops at its own lock on this mutex with the
    // context still current, until held.unlock() below.
    std::unique_lock<std::mutex> held(step);
    std::atomic<bool> claimed{false};
    std::thread holder([&] {
        ASSERT_EQ(m_device->MakeCurrentOnThisThread(), GPU_OK);
        m_device->Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        claimed = true;
        std::lock_guard<std::mutex> wait(step);  // until the main thread has tried
        ASSERT_EQ(m_device->ReleaseFromThisThread(), GPU_OK);
    });
    while (!claimed) std::this_thread::yield();
    EXPECT_TRUE(TakeFailures().empty());
    // The main thread gave the context away: its call is reported, and its
    // claim is refused while the holder has it.
    m_device->Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(m_device->MakeCurrentOnThisThread(), GPUERR_INVALIDCALL);
    std::vector<std::string> failures = TakeFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures[0].find("holds no GL context"), std::string::npos) << failures[0];
    held.unlock();
    holder.join();
    ASSERT_EQ(m_device->MakeCurrentOnThisThread(), GPU_OK);
    // Green is the holder's clear; the red clear made here without the context left no trace.
    EXPECT_TRUE(IsColour(ReadTarget()[0], 0, 0xFF, 0));
    EXPECT_TRUE(TakeFailures().empty());
}

TEST_F(GlThreadCheck, OffNothingIsReported) {
    SetGlThreadCheck(false);
    std::thread other([&] { m_device->Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0); });
    other.join();
    EXPECT_TRUE(TakeFailures().empty());
    SetGlThreadCheck(true);
}

using GlThreadCheckDeathTest = GlThreadCheck;

TEST_F(GlThreadCheckDeathTest, WithoutAHandlerTheProcessAborts) {
    // The threadsafe style runs the test binary afresh for the death statement instead of only
    // forking, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetGlThreadFailureHandler(nullptr);
    EXPECT_DEATH(
        {
            std::thread other([&] { m_device->Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0); });
            other.join();
        },
        "GL thread check: gl[A-Za-z]+ called on thread .*holds no GL context");
    // Only the child process dies, so this one goes on and needs its handler again for TearDown.
    SetGlThreadFailureHandler(Record);
}

}  // namespace
}  // namespace vk2::plat::test
