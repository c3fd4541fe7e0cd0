#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

#include "core/kernel/startup_services.h"
#include "platform/os/executable_path.h"
#include "platform/os/run_child.h"

namespace vk2 {
namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

TEST(StartupServices, ProductNameAndUserFolders)
{
    // Before start-up: the placeholders.
    EXPECT_STREQ(GetProductName(), "UNKNOWN_GAME");
    EXPECT_STREQ(GetSystemFolders().userFolder, "./");
    EXPECT_STREQ(GetSystemFolders().cacheFolder, "./");
    EXPECT_STREQ(GetSystemFolders().commonUserFolder, "./");
    EXPECT_FALSE(SystemFoldersSet());

    ScopedEnv data("XDG_DATA_HOME", "/tmp/vk2-data/");
    ScopedEnv cache("XDG_CACHE_HOME", "/tmp/vk2-cache");
    ScopedEnv dirs("XDG_DATA_DIRS", "/srv/share:/usr/share");
    SetProductName();
    InitSystemFolders();
    EXPECT_STREQ(GetProductName(), "Vandrel Demo");
    const SystemFolders& f = GetSystemFolders();
    EXPECT_TRUE(SystemFoldersSet());
    EXPECT_STREQ(f.documentsFolder, "/tmp/vk2-data");
    EXPECT_STREQ(f.userFolder, "/tmp/vk2-data/My Games/Vandrel Demo");
    EXPECT_STREQ(f.cacheFolder, "/tmp/vk2-cache/Quenor/Vandrel Demo");
    EXPECT_STREQ(f.commonUserFolder, "/srv/share/My Games/Vandrel Demo");
    char exe[253];
    plat::ReadExecutablePath(exe, sizeof(exe));
    EXPECT_STREQ(f.exePath, exe);
    EXPECT_EQ(f.exePath[0], '/');
    EXPECT_NE(GetSystemUserName()[0], 0);
    EXPECT_NE(GetSystemVersionText()[0], 0);
}

// A second copy of this program, started by the test below: with
// VK2_SECOND_COPY set it only tries the guard and exits (2: refused, 1: got it).
const bool g_secondCopyProbe = [] {
    if (!getenv("VK2_SECOND_COPY"))
        return false;
    _exit(AcquireSingleInstance("Vandrel Demo") ? 1 : 2);
}();

int RunSecondCopy()
{
    os_test::ChildResult r = os_test::RunInChild([] {
        setenv("VK2_SECOND_COPY", "1", 1);
        execl("/proc/self/exe", "core_tests", static_cast<char*>(nullptr));
        _exit(99);
    });
    return r.exited ? r.exitCode : -1;
}

TEST(StartupServices, SingleInstancePerUser)
{
    char pattern[] = "/tmp/vk2_instance_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", pattern);
    ASSERT_TRUE(AcquireSingleInstance("Vandrel Demo"));
    EXPECT_TRUE(AcquireSingleInstance("Vandrel Demo"));  // already ours
    EXPECT_EQ(RunSecondCopy(), 2);
    ReleaseSingleInstance();
    EXPECT_EQ(RunSecondCopy(), 1);
}

TEST(StartupServices, DesktopServicesAreAbsent)
{
    EXPECT_FALSE(RelaunchMediaCenter());
    SaveAccessibilityKeys();
    DisableAccessibilityKeys();
    RestoreAccessibilityKeys();
    // The Windows keys always pass on.
    EXPECT_EQ(WindowsKeyHook(0, 0x100, 0x5B), 0);
    EXPECT_EQ(WindowsKeyHook(0, 0x101, 0x5C), 0);
}

}  // namespace
}  // namespace vk2
