// Every test process gets a user folder of its own under the build tree
// (XDG_DATA_HOME), so that nothing a test starts writes profiles, saves or
// configuration into the real user's folder. Forked and spawned children
// inherit it; the folder goes when the process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchUserFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::filesystem::path(VK2_TEST_USER_ROOT) / ("home_" + std::to_string(getpid()));
        std::error_code ec;
        std::filesystem::create_directories(m_folder, ec);
        setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        m_owner = getpid();
    }
    void TearDown() override
    {
        if (getpid() != m_owner) return;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::filesystem::path m_folder;
    pid_t m_owner = 0;
};

const ::testing::Environment* const g_userFolder = ::testing::AddGlobalTestEnvironment(new ScratchUserFolder);

}  // namespace
