/*
 * Tests the small operating-system services against the running Linux system: the clock, debugger
 * detection, thread names, the program's path, user folders and the single-instance lock. Where it
 * can, a test compares the answer with a second source, such as the thread name under /proc or a
 * lock attempt from a child process. Tests that change process-wide state undo it: EnvScope
 * restores environment variables, and locks and registered thread names are given back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/counter.h"
#include "platform/os/debugger.h"
#include "platform/os/desktop_services.h"
#include "platform/os/executable_path.h"
#include "platform/os/single_instance.h"
#include "platform/os/thread_name.h"
#include "platform/os/user_folders.h"
#include "platform/os/run_child.h"

namespace vk2::plat {
namespace {

TEST(PerformanceCounter, IsMonotonicNanoseconds)
{
    EXPECT_EQ(PerformanceFrequency(), 1000000000ull);
    uint64_t a = ReadPerformanceCounter();
    uint64_t b = ReadPerformanceCounter();
    // Two reads may fall on the same tick, so equal values are allowed.
    EXPECT_LE(a, b);
}

TEST(Debugger, TracerPidFromStatusText)
{
    // Covers the field in the middle, at the end and without a final newline. A missing field,
    // empty text and null all count as no tracer, 0.
    struct Case {
        const char* text;
        int pid;
    } cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t1\n", 0},
        {"Name:\tx\nTracerPid:\t4711\n", 4711},
        {"TracerPid:\t12", 12},
        {"Name:\tx\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTracerPid(c.text), c.pid) << (c.text ? c.text : "(null)");
}

// Asks the kernel for the name, past the program's own registry. The entry exists only while the
// thread lives, so call it before the thread ends; if the file cannot be opened the result is
// empty.
std::string SystemThreadName(uint64_t id)
{
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TEST(ThreadName, RegistryKeepsFullNameSystemGetsFifteen)
{
    const char* longName = "backworker_thread#12_with_more";
    std::string kept;
    std::string shown;
    // All of this runs inside the worker, because its /proc entry disappears when it ends. The
    // results are copied out and compared after the join.
    std::thread worker([&] {
        uint64_t id = CurrentThreadId();
        EXPECT_TRUE(SetCurrentThreadName(longName));
        char out[kThreadNameCapacity];
        EXPECT_TRUE(GetThreadName(id, out, sizeof(out)));
        kept = out;
        shown = SystemThreadName(id);
        char small[8];
        EXPECT_TRUE(GetThreadName(id, small, sizeof(small)));
        // Eight bytes hold seven characters and the terminator, and a cut name still counts as
        // found.
        EXPECT_STREQ(small, "backwor");
        ForgetThreadName(id);
        // After forgetting, the lookup fails and also empties the buffer, which still held the
        // name.
        EXPECT_FALSE(GetThreadName(id, out, sizeof(out)));
        EXPECT_STREQ(out, "");
    });
    worker.join();
    EXPECT_EQ(kept, longName);
    // Linux keeps 16 bytes for a thread name including the terminator, so the kernel shows only
    // the first 15 characters.
    EXPECT_EQ(shown, std::string(longName, 15));
}

TEST(ThreadName, NamesAnotherThreadById)
{
    uint64_t workerId = 0;
    std::string shown;
    bool ready = false, named = false;
    std::mutex m;
    std::condition_variable cv;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        workerId = CurrentThreadId();
        ready = true;
        cv.notify_all();
        // Waiting releases the mutex, and the worker stays alive so that it can be named from
        // outside. The flag guards against a wake-up before the name is set.
        cv.wait(lock, [&] { return named; });
        shown = SystemThreadName(CurrentThreadId());
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready; });
        SetThreadName(workerId, "worker_thread#1");
        named = true;
        cv.notify_all();
    }
    worker.join();
    EXPECT_EQ(shown, "worker_thread#1");
    // The system may give the id to a later thread, which should not find this name.
    ForgetThreadName(workerId);
}

TEST(ExecutablePath, NamesThisProgramAndCutsToCapacity)
{
    char path[4096];
    size_t n = ReadExecutablePath(path, sizeof(path));
    ASSERT_GT(n, 0u);
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::string(path).find("platform_tests"), std::string::npos);
    char small[6];
    // Room for 6 gives 5 characters and a terminator; the returned length leaves the terminator
    // out.
    EXPECT_EQ(ReadExecutablePath(small, sizeof(small)), 5u);
    EXPECT_EQ(std::string(small), std::string(path, 5));
    EXPECT_EQ(ReadExecutablePath(nullptr, 10), 0u);
}

// Sets environment variables for one test and puts the old values back.
class EnvScope {
public:
    // Remembers the current value before changing it. A null value removes the variable.
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse, so a variable set twice ends with its oldest value: going from A to B
    // to C saves A, then B, and puts back B, then A.
    ~EnvScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        // Tells a variable that was unset from one that was set but empty, since both are saved
        // with an empty value.
        bool had;
    };
    std::vector<Saved> saved_;
};

TEST(UserFolders, FollowXdgRulesWithDefaults)
{
    {
        EnvScope env;
        env.Set("HOME", "/home/tester/");
        env.Set("XDG_DATA_HOME", nullptr);
        // An empty variable counts as unset, so the default under HOME is used.
        env.Set("XDG_CACHE_HOME", "");
        env.Set("XDG_DATA_DIRS", nullptr);
        UserFolders f = GetUserFolders();
        EXPECT_EQ(f.home, "/home/tester");
        EXPECT_EQ(f.dataHome, "/home/tester/.local/share");
        EXPECT_EQ(f.cacheHome, "/home/tester/.cache");
        EXPECT_EQ(f.commonData, "/usr/local/share");
    }
    {
        EnvScope env;
        env.Set("HOME", "/home/tester");
        env.Set("XDG_DATA_HOME", "/data/");
        env.Set("XDG_CACHE_HOME", "relative/cache");  // relative: ignored
        // Only the first folder of the list is taken.
        env.Set("XDG_DATA_DIRS", "/opt/share:/usr/share");
        UserFolders f = GetUserFolders();
        EXPECT_EQ(f.dataHome, "/data");
        EXPECT_EQ(f.cacheHome, "/home/tester/.cache");
        EXPECT_EQ(f.commonData, "/opt/share");
        EXPECT_FALSE(f.programFiles.empty());
    }
    EXPECT_FALSE(GetUserName().empty());
}

std::string MakeTempFolder()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a literal.
    char pattern[] = "/tmp/vk2_os_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

TEST(SingleInstance, LockFileNamePerUserAndSafe)
{
    EXPECT_EQ(InstanceLockFileName("Vandrel Demo", "anna"), "Vandrel Demo_anna.lock");
    EXPECT_NE(InstanceLockFileName("Vandrel Demo", "anna"), InstanceLockFileName("Vandrel Demo", "bert"));
    // The slash and the newline become underscores while dots stay, so the name cannot lead into
    // another folder.
    EXPECT_EQ(InstanceLockFileName("a/../b", "u\n"), "a_.._b_u_.lock");
}

TEST(SingleInstance, SecondHolderIsRefusedUntilRelease)
{
    // The nested folders do not exist yet; taking the lock has to create them.
    std::string folder = MakeTempFolder() + "/nested/dir";
    int first = AcquireInstanceLock(folder, "game_user.lock");
    ASSERT_GE(first, 0);
    EXPECT_EQ(AcquireInstanceLock(folder, "game_user.lock"), -1);
    // Another process of the same user is refused too.
    os_test::ChildResult child = os_test::RunInChild([&] {
        // The exit code carries the answer: 7 for refused, 8 for granted. _exit ends the child
        // without running the exit handlers it inherited from the test program.
        _exit(AcquireInstanceLock(folder, "game_user.lock") < 0 ? 7 : 8);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 7);
    // A differently named lock (another user) is independent.
    int other = AcquireInstanceLock(folder, "game_other.lock");
    EXPECT_GE(other, 0);
    ReleaseInstanceLock(other);
    ReleaseInstanceLock(first);
    // The lock can be taken again once its holder has released it.
    int again = AcquireInstanceLock(folder, "game_user.lock");
    EXPECT_GE(again, 0);
    ReleaseInstanceLock(again);
    EXPECT_EQ(AcquireInstanceLock("", "x.lock"), -1);
}

TEST(DesktopServices, AnswerAsAbsent)
{
    EXPECT_FALSE(RelaunchMediaCenter());
    SaveAccessibilityKeys();
    DisableAccessibilityKeys();
    // Still false right after the disable call, and the key filter below lets its key through:
    // these services answer without having done anything.
    EXPECT_FALSE(AccessibilityKeysDisabled());
    RestoreAccessibilityKeys();
    EXPECT_FALSE(FilterSystemKey(0, 0x100, 0x5B));
}

}  // namespace
}  // namespace vk2::plat
