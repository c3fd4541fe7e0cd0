/*
 * Tests the services set up once at program start: product name, user folders, the single-instance
 * guard and the desktop calls. State that cannot be undone within a process is set in a child,
 * which reports back as key=value lines or through its exit code. The guard test goes further and
 * executes this program again, where a static initialiser does the probing before main.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <string>

#include "core/kernel/startup_services.h"
#include "platform/os/executable_path.h"
#include "platform/os/run_child.h"

namespace vk2 {
namespace {

// Sets an environment variable for the length of a scope and puts the former state back at its
// end, also when an ASSERT leaves the test early.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        had_ = old != nullptr;
        // The old text is copied before setenv runs, since setenv may invalidate the pointer that
        // getenv returned.
        if (had_)
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again rather than left as an empty string; had_
        // keeps the two cases apart.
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

// The product name and the folders are set once per process with no way
// back, so the test sets them in a child of its own: a repeated run starts
// from the placeholders again. The child writes what it saw, one line each.
TEST(StartupServices, ProductNameAndUserFolders)
{
    os_test::ChildResult r = os_test::RunInChild([] {
        auto line = [](const char* key, const char* value) { printf("%s=%s\n", key, value); };
        line("before.product", GetProductName());
        line("before.user", GetSystemFolders().userFolder);
        line("before.cache", GetSystemFolders().cacheFolder);
        line("before.common", GetSystemFolders().commonUserFolder);
        line("before.set", SystemFoldersSet() ? "yes" : "no");
        // The trailing slash is deliberate input: the documents folder is expected without it.
        // XDG_DATA_DIRS lists two folders, and the common folder is expected under the first,
        // /srv/share.
        setenv("XDG_DATA_HOME", "/tmp/vk2-data/", 1);
        setenv("XDG_CACHE_HOME", "/tmp/vk2-cache", 1);
        setenv("XDG_DATA_DIRS", "/srv/share:/usr/share", 1);
        // The name comes first because the folder paths checked below end in it.
        SetProductName();
        InitSystemFolders();
        const SystemFolders& f = GetSystemFolders();
        line("product", GetProductName());
        line("set", SystemFoldersSet() ? "yes" : "no");
        line("documents", f.documentsFolder);
        line("user", f.userFolder);
        line("cache", f.cacheFolder);
        line("common", f.commonUserFolder);
        line("exe", f.exePath);
        // User name and system version differ between machines, so the child reports only whether
        // they are non-empty.
        line("userName", GetSystemUserName()[0] ? "some" : "");
        line("version", GetSystemVersionText()[0] ? "some" : "");
    });
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.output;
    std::map<std::string, std::string> seen;
    // Cuts the output into lines and each line at its first '=', so a value may itself contain
    // '='. A last line without a newline gives end == npos: substr then stops at the end of the
    // text, and `at` jumps to the size to finish the loop.
    for (size_t at = 0; at < r.output.size();) {
        size_t end = r.output.find('\n', at);
        std::string text = r.output.substr(at, end - at);
        size_t eq = text.find('=');
        if (eq != std::string::npos)
            seen[text.substr(0, eq)] = text.substr(eq + 1);
        at = end == std::string::npos ? r.output.size() : end + 1;
    }
    // Before start-up: the placeholders.
    EXPECT_EQ(seen["before.product"], "UNKNOWN_GAME");
    EXPECT_EQ(seen["before.user"], "./");
    EXPECT_EQ(seen["before.cache"], "./");
    EXPECT_EQ(seen["before.common"], "./");
    EXPECT_EQ(seen["before.set"], "no");

    EXPECT_EQ(seen["product"], "Vandrel Demo");
    EXPECT_EQ(seen["set"], "yes");
    EXPECT_EQ(seen["documents"], "/tmp/vk2-data");
    EXPECT_EQ(seen["user"], "/tmp/vk2-data/My Games/Vandrel Demo");
    EXPECT_EQ(seen["cache"], "/tmp/vk2-cache/Quenor/Vandrel Demo");
    EXPECT_EQ(seen["common"], "/srv/share/My Games/Vandrel Demo");
    char exe[253];
    // The child is the same program, so the path read here is the one it must have reported.
    plat::ReadExecutablePath(exe, sizeof(exe));
    EXPECT_EQ(seen["exe"], exe);
    EXPECT_EQ(seen["exe"].substr(0, 1), "/");
    EXPECT_EQ(seen["userName"], "some");
    EXPECT_EQ(seen["version"], "some");
}

// A second copy of this program, started by the test below: with
// VK2_SECOND_COPY set it only tries the guard and exits (2: refused, 1: got it).
const bool g_secondCopyProbe = [] {
    if (!getenv("VK2_SECOND_COPY"))
        return false;
    // _exit ends the copy during static initialisation, so main and the tests never run in it, and
    // exit handlers and static destructors are skipped.
    _exit(AcquireSingleInstance("Vandrel Demo") ? 1 : 2);
}();

// Returns the copy's exit code: 2 when the guard refused it, 1 when it got the guard, 99 when
// execl failed, and -1 when the child did not exit normally.
int RunSecondCopy()
{
    os_test::ChildResult r = os_test::RunInChild([] {
        setenv("VK2_SECOND_COPY", "1", 1);
        // A new program image starts without the guard state that a plain fork would inherit from
        // the parent's memory. /proc/self/exe names the running executable, and the variable set
        // above passes through execl.
        execl("/proc/self/exe", "core_tests", static_cast<char*>(nullptr));
        _exit(99);
    });
    return r.exited ? r.exitCode : -1;
}

TEST(StartupServices, SingleInstancePerUser)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/vk2_instance_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", pattern);
    ASSERT_TRUE(AcquireSingleInstance("Vandrel Demo"));
    EXPECT_TRUE(AcquireSingleInstance("Vandrel Demo"));  // already ours
    EXPECT_EQ(RunSecondCopy(), 2);
    ReleaseSingleInstance();
    // The same call now succeeds, which shows that the refusal came from the guard held here.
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
