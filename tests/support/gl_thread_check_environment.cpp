// Every test process runs with the GL thread check on: a GL call from a
// thread that does not hold the context aborts the test with the call's
// name ("VK2_GL_THREAD_CHECK=0" in the environment turns it off).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gpu/gpu_device.h"

namespace {

class GlThreadCheckOn : public ::testing::Environment {
public:
    void SetUp() override {
        const char* value = std::getenv("VK2_GL_THREAD_CHECK");
        if (!value || std::strcmp(value, "0") != 0) {
            // Forked and spawned children of the tests keep it on too.
            setenv("VK2_GL_THREAD_CHECK", "1", 0);
            vk2::plat::SetGlThreadCheck(true);
        }
    }
};

const ::testing::Environment* const g_glThreadCheck = ::testing::AddGlobalTestEnvironment(new GlThreadCheckOn);

}  // namespace
