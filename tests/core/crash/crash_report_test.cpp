#include "core/crash/crash_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/files/files_test_support.h"
#include "platform/crash/crash_signals.h"
#include "platform/fs/file_system.h"
#include "platform/threads/thread.h"

namespace vk2 {

// A call through a pure virtual function: the base's constructor runs while
// the object is still a PureBase. The types are not local to this file, so
// the optimiser cannot rule the pure function out as the call's target.
struct PureBase;
__attribute__((noinline)) void CallPureRun(PureBase* base);
struct PureBase {
    PureBase()
    {
        PureBase* volatile self = this;
        CallPureRun(self);
    }
    virtual ~PureBase() = default;
    virtual void Run() = 0;
};
struct PureDerived : PureBase {
    void Run() override {}
};
void CallPureRun(PureBase* base)
{
    base->Run();
}

namespace {

// Volatile, so that the compiler cannot see through the faults below.
volatile int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;

// Runs in the forked child of a death test: no core file, handlers on.
void PrepareToCrash(const std::string& userFolder, bool quiet)
{
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    SetCrashUserFolder(userFolder.c_str());
    plat::SetFaultMessagesSuppressed(quiet);
    InstallCrashHandlers();
}

__attribute__((noinline)) void WriteThroughNull()
{
    *g_null = 1;
}

__attribute__((noinline)) void ReadThroughNull()
{
    g_sink = *g_null;
}

__attribute__((noinline)) void DivideByZero()
{
    g_sink = 10 / g_zero;
}

std::vector<std::string> ReportFolders(const std::string& user)
{
    std::vector<std::string> names;
    plat::ListDirectory((user + "/Exceptions").c_str(), "*", false,
                        [](void* out, const char* name, bool isDirectory) {
                            if (isDirectory)
                                static_cast<std::vector<std::string>*>(out)->push_back(name);
                            return true;
                        },
                        &names);
    return names;
}

// The text of the report file in folder whose name ends with suffix.
std::string ReadReport(files_test::TempDir& user, const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    plat::ListDirectory(user.Path(folder).c_str(), "*.txt", false,
                        [](void* out, const char* name, bool) {
                            static_cast<std::vector<std::string>*>(out)->push_back(name);
                            return true;
                        },
                        &names);
    for (const std::string& name : names)
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return user.Read(folder + name);
    return "";
}

// The text through "c++filt" (binutils), as a developer reads a report.
std::string CxxFilt(const std::string& text)
{
    files_test::TempDir dir;
    dir.Write("in.txt", text);
    std::string command = "c++filt < '" + dir.Path("in.txt") + "' > '" + dir.Path("out.txt") + "'";
    if (std::system(command.c_str()) != 0)
        return "(c++filt failed)";
    return dir.Read("out.txt");
}

// The thread sanitizer's complaint about a call that is not safe inside a
// signal handler: the child's output must never hold it.
const auto kNoUnsafeCall = ::testing::Not(::testing::HasSubstr("signal-unsafe call"));

// The child's output holds text, and no such complaint.
auto OutputHas(const char* text)
{
    return ::testing::AllOf(::testing::HasSubstr(text), kNoUnsafeCall);
}

TEST(CrashReportDeathTest, AFaultLeavesAReportFolderAndEndsTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    user.Write("game.log", "the game's log");
    user.Write("other.txt", "not a log");
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), false);
            WriteThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), kNoUnsafeCall);
    std::vector<std::string> folders = ReportFolders(user.Path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].size(), 19u);  // "yyyy.mm.dd hh.mm.ss"
    std::string folder = "Exceptions/" + folders[0] + "/";
    EXPECT_EQ(user.Read(folder + "game.log"), "the game's log");
    EXPECT_FALSE(user.Exists(folder + "other.txt"));
    std::string stack = ReadReport(user, folder, ".stack.txt");
    std::string report = ReadReport(user, folder, ".report.txt");
    ASSERT_FALSE(stack.empty());
    EXPECT_NE(stack.find("-== Log category   : Unhandled exception info\r\n"), std::string::npos);
    EXPECT_NE(stack.find("-== Exception      : 0xC0000005 at address 0x"), std::string::npos);
    EXPECT_NE(stack.find("-== Exception type : Access violation Write to inaccessible address 0x0000000000000000\r\n"),
              std::string::npos)
        << stack;
    EXPECT_NE(stack.find("Registers:\r\n\tCS:EIP 0x"), std::string::npos);
    EXPECT_NE(stack.find("Callstack:\r\n"), std::string::npos);
    // The first frame is the faulting function, by its mangled name and the
    // offset into it; "c++filt" makes C++ text of it.
    size_t calls = stack.find("Callstack:\r\n");
    size_t first = calls + 12;
    std::string firstLine = stack.substr(first, stack.find("\r\n", first) - first);
    EXPECT_NE(firstLine.find("core_tests): (filename not available): _ZN"), std::string::npos) << stack;
    EXPECT_NE(firstLine.find("16WriteThroughNullEv+0x"), std::string::npos) << stack;
    EXPECT_NE(stack.find("TestBody", calls), std::string::npos) << stack;
    EXPECT_NE(CxxFilt(stack).find("vk2::(anonymous namespace)::WriteThroughNull()+0x"), std::string::npos);
    ASSERT_FALSE(report.empty());
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Memory map:"), std::string::npos);
}

// A fault while the C library's heap lock is held: malloc_stats() prints to
// stderr with the arena locked, and stderr is made a stream whose writes
// fault. A thread has run, so the heap takes its lock on every call. A
// handler that allocated would wait for that lock for ever; the alarm turns
// such a hang into a failure.
ssize_t FaultingWrite(void*, const char*, size_t)
{
    WriteThroughNull();
    return 0;
}

__attribute__((noinline)) void FaultInsideTheHeap()
{
    std::thread([] {}).join();
    cookie_io_functions_t io = {nullptr, FaultingWrite, nullptr, nullptr};
    FILE* faulting = fopencookie(nullptr, "w", io);
    setvbuf(faulting, nullptr, _IONBF, 0);
    stderr = faulting;
    malloc_stats();
}

TEST(CrashReportDeathTest, AFaultHoldingTheHeapLockIsStillReported)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    user.Write("game.log", "the game's log");
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), false);
            alarm(20);
            FaultInsideTheHeap();
        },
        ::testing::KilledBySignal(SIGSEGV), kNoUnsafeCall);
    std::vector<std::string> folders = ReportFolders(user.Path());
    ASSERT_EQ(folders.size(), 1u);
    std::string folder = "Exceptions/" + folders[0] + "/";
    EXPECT_EQ(user.Read(folder + "game.log"), "the game's log");
    std::string stack = ReadReport(user, folder, ".stack.txt");
    EXPECT_NE(stack.find("-== Exception type : Access violation Write to inaccessible address"), std::string::npos)
        << stack;
    EXPECT_NE(stack.find("FaultingWrite"), std::string::npos) << stack;
    EXPECT_NE(ReadReport(user, folder, ".report.txt").find("Signal: 11 (SIGSEGV)"), std::string::npos);
}

__attribute__((noinline)) int Recurse(int depth)
{
    volatile char pad[512];
    pad[0] = char(depth);
    return Recurse(depth + 1) + pad[0];
}

void OverflowThread(void*)
{
    g_sink = Recurse(0);
}

void FaultThread(void*)
{
    WriteThroughNull();
}

// Faults of other threads than the main one: a stack overflow of a thread
// the platform started is reported from that thread's own signal stack,
// and two threads faulting at once leave one whole report.
TEST(CrashReportDeathTest, FaultsOfOtherThreadsAreReported)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            alarm(20);
            plat::JoinThread(plat::CreateThread(OverflowThread, nullptr, "overflow", 64 * 1024));
        },
        ::testing::KilledBySignal(SIGSEGV), OutputHas("Exception type : Stack overflow"));
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), false);
            alarm(20);
            plat::Thread* first = plat::CreateThread(FaultThread, nullptr, "fault a", 256 * 1024);
            plat::Thread* second = plat::CreateThread(FaultThread, nullptr, "fault b", 256 * 1024);
            plat::JoinThread(first);
            plat::JoinThread(second);
        },
        ::testing::KilledBySignal(SIGSEGV), kNoUnsafeCall);
    std::vector<std::string> folders = ReportFolders(user.Path());
    ASSERT_EQ(folders.size(), 1u);
    std::string folder = "Exceptions/" + folders[0] + "/";
    EXPECT_NE(ReadReport(user, folder, ".stack.txt").find("WriteThroughNull"), std::string::npos);
    EXPECT_NE(ReadReport(user, folder, ".report.txt").find("Memory map:"), std::string::npos);
}

TEST(CrashReportDeathTest, WithMessagesSuppressedTheStackGoesToStderrOnly)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            WriteThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), OutputHas("Access violation Write to inaccessible address"));
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            ReadThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), OutputHas("Read from inaccessible address 0x0000000000000000"));
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            DivideByZero();
        },
        ::testing::KilledBySignal(SIGFPE), OutputHas("Exception type : Int divide by zero None"));
    EXPECT_FALSE(user.Exists("Exceptions"));
}

TEST(CrashReportDeathTest, APureVirtualCallIsReportedAndFails)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT({ PureDerived d; }, ::testing::ExitedWithCode(3), "Error: Pure virtual call!");
}

TEST(CrashReport, CodesAndDetailsFollowTheSignal)
{
    struct Case {
        int signal, code;
        uintptr_t fault, sp;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x7fff0000, "Access violation"},
        {SIGSEGV, SEGV_MAPERR, 0x7ffefff8, 0x7fff0000, "Stack overflow"},
        {SIGBUS, BUS_ADRALN, 0x10, 0, "Datatype misalignment"},
        {SIGBUS, BUS_ADRERR, 0x10, 0, "In page error"},
        {SIGFPE, FPE_INTDIV, 0, 0, "Int divide by zero"},
        {SIGFPE, FPE_FLTDIV, 0, 0, "Floating-point divide by zero"},
        {SIGFPE, FPE_FLTOVF, 0, 0, "Floating-point overflow"},
        {SIGILL, ILL_ILLOPC, 0, 0, "Illegal instruction"},
        {SIGILL, ILL_PRVOPC, 0, 0, "Priv instruction"},
        {SIGTRAP, TRAP_BRKPT, 0, 0, "Breakpoint"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ExceptionCodeName(plat::ExceptionCodeForSignal(c.signal, c.code, c.fault, c.sp)), c.name) << c.name;
    EXPECT_STREQ(ExceptionCodeName(0x12345678u), "!UNDEFINED!");

    plat::CrashInfo info{};
    info.exceptionCode = 0xC0000005u;
    info.writeAccess = false;
    info.faultAddress = 0x1234;
    char text[128];
    AccessViolationDetail(info, text, sizeof text);
    EXPECT_STREQ(text, "Read from inaccessible address 0x0000000000001234");
    info.exceptionCode = 0xC0000094u;
    AccessViolationDetail(info, text, sizeof text);
    EXPECT_STREQ(text, "None");
}

}  // namespace
}  // namespace vk2
