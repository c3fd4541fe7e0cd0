#include "core/jobs/profiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "core/jobs/cpu_clock.h"
#include "core/jobs/jobs.h"
#include "core/kernel/kernel_clock.h"
#include "platform/os/counter.h"

namespace vk2 {
namespace {

uint64_t g_ticks = 0;
uint64_t FakeTicks()
{
    return g_ticks;
}

class Profiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nodes are never removed from the process's table: each run of a
        // test (--gtest_repeat) names fresh ones.
        ++runs_;
        g_ticks = 1000;
        SetProfileTickSource(FakeTicks);
    }
    void TearDown() override { SetProfileTickSource(nullptr); }
    // A node of a name unique to this test.
    ProfileNode* Node(const char* suffix)
    {
        names_.push_back(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
                         std::to_string(runs_) + "." + suffix);
        return ProfileGetNode(InternedName(names_.back()));
    }
    static const char* InternedName(const std::string& name)
    {
        // Section names are kept by pointer: keep them for the process, in a
        // list that never moves its texts and stays reachable to the end.
        static auto* interned = new std::deque<std::string>;
        interned->push_back(name);
        return interned->back().c_str();
    }
    std::vector<std::string> names_;
    static inline int runs_ = 0;
};

TEST_F(Profiler, RecursiveEntriesCountCallsButTimeOnce)
{
    ProfileNode* outer = Node("outer");
    ProfileNode* a = Node("a");
    ProfileEnter(outer);
    ProfileEnter(a);
    g_ticks += 10;
    ProfileEnter(a);
    g_ticks += 5;
    ProfileLeave();
    g_ticks += 5;
    ProfileLeave();
    ProfileLeave();
    EXPECT_EQ(a->calls.load(), 2u);
    EXPECT_EQ(a->ticks.load(), 20u);
    EXPECT_EQ(a->depth.load(), 0u);
    EXPECT_EQ(outer->childTicks.load(), 20u);
    EXPECT_EQ(ProfileCurrentNode(), nullptr);
    EXPECT_EQ(ProfileGetNode(a->name), a);
}

bool IsChildOf(ProfileNode* node, ProfileNode* parent)
{
    for (ProfileNode* c = parent->firstChild; c; c = c->nextSibling)
        if (c == node)
            return true;
    return false;
}

TEST_F(Profiler, ReenteringUnderAnotherParentMovesTheNode)
{
    ProfileNode* p1 = Node("p1");
    ProfileNode* p2 = Node("p2");
    ProfileNode* a = Node("a");
    ProfileNode* b = Node("b");
    ProfileNode* c = Node("c");
    for (ProfileNode* child : {b, a, c}) {
        ProfileEnter(p1);
        ProfileEnter(child);
        ProfileLeave();
        ProfileLeave();
    }
    ASSERT_TRUE(IsChildOf(a, p1));
    EXPECT_EQ(p1->firstChild, c);  // the newest child comes first
    ProfileEnter(p2);
    ProfileEnter(a);
    ProfileLeave();
    ProfileLeave();
    EXPECT_EQ(a->parent.load(), p2);
    EXPECT_TRUE(IsChildOf(a, p2));
    EXPECT_FALSE(IsChildOf(a, p1));
    // p1 keeps its other children, linked both ways.
    EXPECT_EQ(p1->firstChild, c);
    EXPECT_EQ(c->nextSibling, b);
    EXPECT_EQ(b->previousSibling, c);
    EXPECT_EQ(b->nextSibling, nullptr);
}

TEST_F(Profiler, AttachingUnderItsOwnSubtreeIsRefused)
{
    ProfileNode* a = Node("a");
    ProfileNode* b = Node("b");
    ProfileEnter(a);
    ProfileEnter(b);
    ProfileEnter(a);  // a inside b inside a: the tree keeps b under a
    g_ticks += 7;
    ProfileLeave();
    ProfileLeave();
    ProfileLeave();
    EXPECT_EQ(b->parent.load(), a);
    EXPECT_NE(a->parent.load(), b);
    EXPECT_EQ(a->calls.load(), 2u);
    EXPECT_EQ(a->ticks.load(), 7u);
}

TEST_F(Profiler, NestingPastTheStackStaysBalanced)
{
    ProfileNode* nodes[kMaxProfileNesting + 3];
    for (int i = 0; i < kMaxProfileNesting + 3; ++i)
        nodes[i] = Node(std::to_string(i).c_str());
    for (ProfileNode* node : nodes)
        ProfileEnter(node);
    EXPECT_EQ(ProfileCurrentNode(), nodes[kMaxProfileNesting - 1]);
    for (int i = 0; i < kMaxProfileNesting + 3; ++i)
        ProfileLeave();
    EXPECT_EQ(ProfileCurrentNode(), nullptr);
    EXPECT_EQ(nodes[kMaxProfileNesting]->calls.load(), 0u);
    ProfileLeave();  // one too many: ignored
    EXPECT_EQ(ProfileCurrentNode(), nullptr);
}

TEST_F(Profiler, ThreadsOutsideTheEngineAreNotMeasured)
{
    ProfileNode* node = Node("foreign");
    std::thread foreign([node] {
        ProfileEnter(node);
        ProfileLeave();
    });
    foreign.join();
    EXPECT_EQ(node->calls.load(), 0u);
}

TEST(ProfilerTable, FullTableGivesTheOverflowNode)
{
    // In a child process: the table stays full for the rest of the process.
    EXPECT_EXIT(
        {
            for (int i = ProfileNodeCount(); i < kMaxProfileNodes; ++i)
                ProfileGetNode((new std::string("fill" + std::to_string(i)))->c_str());
            ProfileNode* overflow = ProfileGetNode("one too many");
            ProfileNode* again = ProfileGetNode("and another");
            bool ok = ProfileNodeCount() == kMaxProfileNodes && overflow == again &&
                      overflow != ProfileNodeAt(kMaxProfileNodes - 1);
            ProfileEnter(overflow);
            ProfileLeave();
            ok = ok && ProfileCurrentNode() == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The frame clock read from a counter the test moves.
uint64_t g_counter = 0;
uint64_t FakeCounter()
{
    return g_counter;
}
uint64_t FakeFrequency()
{
    return 1000000000ull;
}

class StartupMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Continue from the real counter so the clock does not jump.
        g_counter = plat::ReadPerformanceCounter();
        SetCounterSource(CounterSource{FakeCounter, FakeFrequency});
    }
    void TearDown() override { ResetCounterSource(); }
    static void Advance(int seconds) { g_counter += static_cast<uint64_t>(seconds) * 1000000000ull; }
};

TEST_F(StartupMarks, InnerMarksAddToTheEnclosingMark)
{
    ASSERT_EQ(ProfileMarkDepth(), 0);
    ProfileBegin("outer");
    Advance(1);
    ProfileBegin("inner");
    EXPECT_EQ(ProfileMarkAt(1)->start - ProfileMarkAt(0)->start, 1.0f);
    Advance(2);
    ProfileEnd();
    EXPECT_EQ(ProfileMarkDepth(), 1);
    EXPECT_EQ(ProfileMarkAt(0)->childTime, 2.0f);
    EXPECT_STREQ(ProfileMarkAt(0)->name, "outer");
    Advance(1);
    ProfileEnd();
    EXPECT_EQ(ProfileMarkDepth(), 0);

    // A single mark adds child time nowhere; an extra end is ignored.
    ProfileBegin("alone");
    Advance(1);
    ProfileEnd();
    ProfileEnd();
    EXPECT_EQ(ProfileMarkDepth(), 0);
}

TEST_F(StartupMarks, MarksPastTheStackAreCountedNotStored)
{
    for (int i = 0; i < kMaxProfileMarks + 2; ++i)
        ProfileBegin("deep");
    EXPECT_EQ(ProfileMarkDepth(), kMaxProfileMarks + 2);
    EXPECT_EQ(ProfileMarkAt(kMaxProfileMarks), nullptr);
    for (int i = 0; i < kMaxProfileMarks + 2; ++i)
        ProfileEnd();
    EXPECT_EQ(ProfileMarkDepth(), 0);
}

// Clock sources for the measurement.
uint64_t g_stamp = 0;
uint64_t g_count = 0;
bool Yes()
{
    return true;
}
bool No()
{
    return false;
}
uint64_t Stamp()
{
    return g_stamp;
}
uint64_t Count()
{
    return g_count;
}
uint64_t Frequency()
{
    return 1000000;
}
uint64_t NoFrequency()
{
    return 0;
}
void FakeSleep(uint32_t ms)
{
    g_count += ms * 1000ull;         // the counter runs at 1 MHz
    g_stamp += ms * 3000000ull;      // the time-stamp counter at 3 GHz
}

TEST(CpuClock, MeasuresTheTimeStampRateAgainstTheCounter)
{
    g_stamp = 5;
    g_count = 7;
    EXPECT_EQ(MeasureCpuClock(CpuClockSource{Yes, Stamp, Count, Frequency, FakeSleep}), 3000000000ull);
    EXPECT_EQ(MeasureCpuClock(CpuClockSource{No, Stamp, Count, Frequency, FakeSleep}), 0u);
    EXPECT_EQ(MeasureCpuClock(CpuClockSource{Yes, Stamp, Count, NoFrequency, FakeSleep}), 0u);
}

TEST(CpuClock, WithoutACounterTheClockFactorsStayFinite)
{
    double rate = CpuClockRateOrFallback(0);
    EXPECT_GT(rate, 0.0);
    KernelClock saved = GetKernelClock();
    SetCpuClock(rate);
    EXPECT_TRUE(std::isfinite(GetKernelClock().msPerCpuTick));
    EXPECT_GT(GetKernelClock().usPerCpuTick, 0.0);
    GetKernelClock() = saved;
    EXPECT_EQ(CpuClockRateOrFallback(2500000000ull), 2500000000.0);
}

TEST(CpuClock, ThisMachine)
{
    // The real measurement gives a plausible processor rate.
    uint64_t rate = MeasureCpuClock();
    if (rate == 0)
        GTEST_SKIP() << "no time-stamp counter";
    EXPECT_GT(rate, 100000000ull);
    EXPECT_LT(rate, 100000000000ull);
}

}  // namespace
}  // namespace vk2
