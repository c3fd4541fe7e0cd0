// The passes the physics-step hooks run: in the order they were added, each
// once, a full list refused with an error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/logger.h"
#include "entity/physics_shared.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

using vk2::test::LogCapture;

// Each pass appends its own letter to one shared string, so the string shows which passes ran and
// in what order. Tests add passes to the pre-step list (true) or the post-step list (false), run
// the hooks and compare the string. The string and both lists outlive a test, so the fixture
// clears them around each one.
std::string& Trace() {
    static std::string trace;
    return trace;
}
void A() { Trace() += "a"; }
void B() { Trace() += "b"; }
void C() { Trace() += "c"; }
void D() { Trace() += "d"; }
void E() { Trace() += "e"; }

class PhysicsStepPassesTest : public ::testing::Test {
protected:
    void SetUp() override { Trace().clear(); }
    void TearDown() override {
        // Removes all five from both lists, whether or not the test added them.
        for (PhysicsStepPass p : {&A, &B, &C, &D, &E}) {
            RemovePhysicsStepPass(true, p);
            RemovePhysicsStepPass(false, p);
        }
    }
};

TEST_F(PhysicsStepPassesTest, RunInOrderOnceEachAndSeparatelyBeforeAndAfter) {
    EXPECT_TRUE(AddPhysicsStepPass(true, &B));
    EXPECT_TRUE(AddPhysicsStepPass(true, &A));
    EXPECT_TRUE(AddPhysicsStepPass(true, &B));  // already listed
    EXPECT_TRUE(AddPhysicsStepPass(false, &C));
    EXPECT_FALSE(AddPhysicsStepPass(true, nullptr));
    PhysicsPreStep();
    // Adding B again reported success but neither ran it twice nor moved it behind A.
    EXPECT_EQ(Trace(), "ba");
    PhysicsPostStep();
    EXPECT_EQ(Trace(), "bac");
    RemovePhysicsStepPass(true, &B);
    Trace().clear();
    PhysicsPreStep();
    EXPECT_EQ(Trace(), "a");
}

TEST_F(PhysicsStepPassesTest, AFullListRefusesWithAnError) {
    for (PhysicsStepPass p : {&A, &B, &C, &D}) EXPECT_TRUE(AddPhysicsStepPass(false, p));
    LogCapture log;
    // Four passes fill the list, so the fifth is refused and the first four still run in order.
    EXPECT_FALSE(AddPhysicsStepPass(false, &E));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Too many physics post-step passes"), 1) << log.All();
    PhysicsPostStep();
    EXPECT_EQ(Trace(), "abcd");
}

}  // namespace
}  // namespace vk2::ai
