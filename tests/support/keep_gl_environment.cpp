// Sanitizer builds: every test process keeps the GL driver loaded from its
// start, so the blocks the driver keeps for the process are never taken for
// leaks once a window or device of a test is gone (see gl_library.h).
#include <gtest/gtest.h>

#include "support/gl_library.h"

namespace {

class KeepGlLoaded : public ::testing::Environment {
public:
    void SetUp() override { vk2::test::KeepGlLibraryLoaded(); }
};

const ::testing::Environment* const g_keepGl = ::testing::AddGlobalTestEnvironment(new KeepGlLoaded);

}  // namespace
